#include "vision/motion/GridPredictor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/core/Logger.h"
#include "base/math/saturate.h"
#include "vision/motion/MutualInfoPredictor.h"
#include "vision/motion/PhaseCorrelator.h"
#include "vision/pose/SimilarityTransformation.h"

namespace vopa {
namespace {

/// Below this confidence the whole image's shift is ignored and the grid starts from no shift.
constexpr float kLeastStartConfidence = 0.6f;
constexpr uint32_t kLargestPhaseWorkingSize = 256;
constexpr uint32_t kLargestMutualInfoWorkingSize = 128;
constexpr uint32_t kMaxTrials = 1500;
constexpr size_t kFewestCells = 3;
/// A cell in the grid's very corner would keep exp(-kEdgeFalloff) of its confidence.
constexpr float kEdgeFalloff = 1.1f;
constexpr float kQualityPerWeight = 1000;
constexpr float kNegligible = 0.001f;

/// The function name on every message of a grid pass, whichever of its steps writes it.
constexpr const char* kGridPass = "gridElaboration";

bool usesPhaseCorrelation(const GridPredictorSettings& settings) {
  return settings.mode == GridPredictorSettings::Mode::kPhaseCorrelation;
}

std::unique_ptr<Predictor> makeSubPredictor(const GridPredictorSettings& settings) {
  if (usesPhaseCorrelation(settings)) return std::make_unique<PhaseCorrelator>(settings.subSize);
  return std::make_unique<MutualInfoPredictor>(saturateCast<uint16_t>(settings.subSize),
                                               settings.subLevel, settings.subSearchRange);
}

std::unique_ptr<Predictor> makeWholePredictor(const GridPredictorSettings& settings) {
  const auto gridSide = saturateCast<uint32_t>(uint64_t{settings.gridSize} * settings.subSize);
  if (usesPhaseCorrelation(settings)) {
    return std::make_unique<PhaseCorrelator>(std::min(gridSide, kLargestPhaseWorkingSize));
  }
  return std::make_unique<MutualInfoPredictor>(std::min(gridSide, kLargestMutualInfoWorkingSize),
                                               settings.mainLevel, settings.mainSearchRange);
}

/// The window of `size` about `centre`; null, with a message, when it cannot be cut.
ImagePtr prepareSubImage(const Image& image, Point centre, Size size) {
  if (image.size().longerSide() == 0) {
    VOPA_LOG_ERROR("Zero long image side\n");
    return nullptr;
  }
  const Point corner(centre.x - size.width / 2, centre.y - size.height / 2);
  ImagePtr window = image.subImage(Rect::fromPointAndSize(corner, size));
  if (!window) VOPA_LOG_ERROR("Error subimage calculating\n");
  return window;
}

}  // namespace

/// Where the cells lie on the part that the two images share.
struct GridPredictor::Layout {
  Point centreInA(int column, int row) const {
    return {std::max(-shift.x, 0) + column * cell.width + cell.width / 2,
            std::max(-shift.y, 0) + row * cell.height + cell.height / 2};
  }

  /// From a cell in the first image to its twin in the second.
  Point shift;
  Size cell;
  /// The part of a cell that is compared.
  Size window;
  /// Turns a translation of the cells' predictor into units of the longer image side.
  float translationScaleFactor;
};

/// A cell whose shift could be measured.
struct GridPredictor::Cell {
  Point centreA;
  Point centreB;
  /// Beyond the layout's shift, in units of the longer image side.
  Vector3f translation;
  float weight;
};

GridPredictor::GridPredictor(const GridPredictorSettings* settings)
    : mSettings(*settings),
      mWidthNumber(static_cast<uint16_t>(settings->gridSize)),
      mHeightNumber(mWidthNumber),
      mSubPredictor(makeSubPredictor(*settings)),
      mWholePredictor(makeWholePredictor(*settings)),
      mSimilarity(std::make_unique<SimilarityTransformation>(
          SimilarityTransformation::TwoPointsAlgorithm)) {
  mSimilarity->setMaxTrials(kMaxTrials);
  mSimilarity->setThreshold(mSettings.similarityThreshold);
}

GridPredictor::~GridPredictor() = default;

bool GridPredictor::setSize(const Size& size) {
  const int cellWidth = mWidthNumber > 0 ? size.width / mWidthNumber : 0;
  const int cellHeight = mHeightNumber > 0 ? size.height / mHeightNumber : 0;
  // A square as large as the cell allows, unless that would fall short of the working size.
  const int side = std::max(std::min(cellWidth, cellHeight), saturateCast<int>(mSettings.subSize));
  mSubSize = Size(std::min(side, cellWidth), std::min(side, cellHeight));

  if (!mSubPredictor->setSize(mSubSize)) {
    VOPA_LOG_ERROR("failed to set size to subpredictor\n");
    return false;
  }
  if (!mWholePredictor->setSize(size)) {
    VOPA_LOG_ERROR("failed to set size to predictor\n");
    return false;
  }
  return true;
}

bool GridPredictor::predict(const Image* a, const Image* b) {
  mValid = false;
  mConfidence = 0;
  if (!mWholePredictor->predict(a, b)) return false;

  mConfidence = mWholePredictor->confidence();
  mPrediction =
      mConfidence < kLeastStartConfidence ? RigidTransform() : mWholePredictor->prediction();
  if (gridElaboration(*a, *b, mPrediction.translation())) return true;

  return mWholePredictor->secondConfidence() >= mSettings.minRetryConfidence &&
         gridElaboration(*a, *b, mWholePredictor->secondPrediction().translation());
}

bool GridPredictor::gridElaboration(const Image& a, const Image& b, Vector3f start) {
  // A negative start may come out a pixel short. The cells measure what remains, so the result is
  // built on this shift and not on `start`.
  const auto toPixels = [&](float length) {
    return saturateCast<int16_t>(static_cast<float>(b.size().longerSide()) * length + 0.5f);
  };
  const Point shift(toPixels(start.x), toPixels(start.y));
  VOPA_LOG_INFO("Translation: (%i,%i)\n", shift.x, shift.y);

  const std::optional<Layout> layout = layOut(a.size(), shift);
  if (!layout) return false;
  const std::optional<std::vector<Cell>> cells = measureCells(a, b, *layout);
  if (!cells) return false;

  float totalWeight = 0;
  Vector3f weightedSum;
  for (const Cell& cell : *cells) {
    totalWeight += cell.weight;
    weightedSum += cell.weight * cell.translation;
  }
  const float meanWeight = cells->empty() ? 0 : totalWeight / static_cast<float>(cells->size());
  if (meanWeight < mSettings.minReliability) {
    VOPA_LOG_INFO("Reliability of grid translations is too small\n");
    return false;
  }
  const size_t cellCount = size_t{mWidthNumber} * mHeightNumber;
  if (cells->size() < kFewestCells || 4 * cells->size() < cellCount) return false;

  const auto longerSide = static_cast<float>(a.size().longerSide());
  mConfidence = fitSimilarity(*cells, longerSide);
  mValid = mConfidence > mSettings.minInlierRatio;
  if (!mValid) return false;

  Vector3f translation{shift.x / longerSide, shift.y / longerSide, 0};
  if (totalWeight > kNegligible) translation += weightedSum / totalWeight;
  mPrediction.setRotationTranslation(mSimilarity->pose().rotation(), translation);
  return true;
}

std::optional<GridPredictor::Layout> GridPredictor::layOut(Size imageSize, Point shift) const {
  if (mWidthNumber == 0 || mHeightNumber == 0) {
    VOPA_LOG_ERROR_AT(__FILE__, __LINE__, kGridPass,
                      "Incorrect grid size mWidthNumber: %d, mHeightNumber: %d\n", mWidthNumber,
                      mHeightNumber);
    return std::nullopt;
  }
  if (mSubSize.longerSide() == 0) {
    VOPA_LOG_ERROR_AT(__FILE__, __LINE__, kGridPass, "Zero subpredictor size\n");
    return std::nullopt;
  }
  const float translationScaleFactor =
      static_cast<float>(mSubSize.longerSide()) / static_cast<float>(imageSize.longerSide());
  if (translationScaleFactor < kNegligible) {
    VOPA_LOG_ERROR_AT(__FILE__, __LINE__, kGridPass, "Zero translationScaleFactor\n");
    return std::nullopt;
  }

  const Size cell(std::max(imageSize.width - std::abs(shift.x), 0) / mWidthNumber,
                  std::max(imageSize.height - std::abs(shift.y), 0) / mHeightNumber);
  const Size window(std::min(cell.width, mSubSize.width), std::min(cell.height, mSubSize.height));
  return Layout{shift, cell, window, translationScaleFactor};
}

std::optional<std::vector<GridPredictor::Cell>> GridPredictor::measureCells(const Image& a,
                                                                            const Image& b,
                                                                            const Layout& layout) {
  std::vector<Cell> cells;
  for (int row = 0; row < mHeightNumber; ++row) {
    for (int column = 0; column < mWidthNumber; ++column) {
      const Point centreA = layout.centreInA(column, row);
      const Point centreB(centreA.x + layout.shift.x, centreA.y + layout.shift.y);
      const ImagePtr windowA = prepareSubImage(a, centreA, layout.window);
      const ImagePtr windowB = windowA ? prepareSubImage(b, centreB, layout.window) : nullptr;
      if (!windowB) {
        VOPA_LOG_ERROR_AT(__FILE__, __LINE__, kGridPass,
                          "%s subimage cannot be calculated for w: %d, h: %d\n",
                          windowA ? "Second" : "First", column, row);
        return std::nullopt;
      }
      if (!mSubPredictor->predict(windowA.get(), windowB.get())) continue;
      cells.push_back({centreA, centreB,
                       layout.translationScaleFactor * mSubPredictor->prediction().translation(),
                       mSubPredictor->confidence() * centrality(column, row)});
    }
  }
  return cells;
}

/// A Gaussian of the cell's distance from the grid's centre: 1 there, about a half in the corners.
float GridPredictor::centrality(int column, int row) const {
  const Vector2f gridCentre{mWidthNumber / 2.0f, mHeightNumber / 2.0f};
  const Vector2f cellCentre{static_cast<float>(column) + 0.5f, static_cast<float>(row) + 0.5f};
  const float falloff = kEdgeFalloff / gridCentre.squaredNorm();
  return std::exp(-falloff * (cellCentre - gridCentre).squaredNorm());
}

/// Leaves the fit in mSimilarity and returns the share of the reliable cells that agree with it.
float GridPredictor::fitSimilarity(const std::vector<Cell>& cells, float longerSide) {
  // One side is normalised and the other in pixels, deliberately: the estimator measures residuals
  // on the smaller side, which is the unit of its threshold, and only its rotation is used.
  std::vector<Correspondence> records;
  std::vector<int32_t> qualities;
  for (const Cell& cell : cells) {
    if (cell.weight <= mSettings.minReliability) continue;
    const Vector3f inB{cell.centreB.x / longerSide + cell.translation.x,
                       cell.centreB.y / longerSide + cell.translation.y, 1};
    const Vector3f inA{static_cast<float>(cell.centreA.x), static_cast<float>(cell.centreA.y),
                       longerSide};
    records.push_back({inB, inA});
    qualities.push_back(saturateCast<int32_t>(cell.weight * kQualityPerWeight));
  }
  if (records.empty()) return 0;

  std::vector<bool> inlierMask(records.size());
  const uint32_t inliers =
      mSimilarity->estimateFrom(records, inlierMask, qualities, RobustMethod::kExhaustive);
  return static_cast<float>(inliers) / static_cast<float>(records.size());
}

}  // namespace vopa
