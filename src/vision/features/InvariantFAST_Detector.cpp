/*
 * Finds FAST corners in a stack of layers, each smaller than the one before by sqrt(2), and
 * reports them in pixels of the input image. A frame is detected in one reduced level, in layers
 * that share out the wanted number, or by a search for peaks across scales; detectInImage instead
 * follows the finest layer's corners through the others. Apart from the one-level route, these
 * paths start from buildLayers and rely on its order, finest first. The threshold, the score cut
 * and the region of interest are kept between calls, so the order in which they are set and read
 * matters.
 */
#include "vision/features/InvariantFAST_Detector.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "base/math/scalar.h"
#include "vision/features/ContourDrawing.h"
#include "vision/features/QuotaGridSelector.h"
#include "vision/features/RankedGridSelector.h"
#include "vision/features/scaleSpace.h"

namespace vopa {
namespace {

constexpr uint16_t kMinTopWidth = 13;
// Limits the stack to 2 * 4 + 1 = 9 layers, two for each octave and the last one.
constexpr int kMaxOctaves = 4;

/// How often `image` must be halved to have no more pixels than a square of that side.
int levelWithin(const Image& image, int side) {
  // Multiplied in 64 bits and then saturated, since a side of 65535 has a square of 4294836225,
  // too large for an int.
  return image.pyramidLevelsForArea(saturateCast<int>(int64_t{side} * side));
}

/// The bounding box, in pixels of the layer, of its first closed contour if that is a large one.
std::optional<Rect> dominantContourBox(const Image& layer) {
  constexpr uint16_t kScanInterval = 8;
  constexpr uint16_t kGradientThreshold = 15;
  constexpr uint16_t kAnchorThreshold = 8;
  ContourDrawing tracer;
  tracer.start(&layer, kScanInterval, kGradientThreshold, kAnchorThreshold);
  const ContourBuffer* contour = tracer.getNextContour();
  if (!contour) return std::nullopt;

  Rect box;
  for (const Point point : *contour) box.extend(point);
  // Both sides must reach a quarter, rounded down: in a layer of 90 x 60 a box of 22 x 15 is large
  // enough.
  const bool large = box.width() >= layer.width() / 4 && box.height() >= layer.height() / 4;
  return large ? std::optional(box) : std::nullopt;
}

/// Where keypoints are kept, in pixels of the input image. Deliberately the first contour decides,
/// whatever it encloses: a stored object is expected to be the one outline in its picture.
Polygon detectionArea(const PyramidLayer& coarsest) {
  // Without a large contour the box is the whole layer.
  const Rect box =
      dominantContourBox(*coarsest.image).value_or(Rect::fromSize(coarsest.image->size()));
  Polygon area;
  // The corners go round the box in order, so that the outline does not cross itself.
  for (const Point corner : {box.topLeft(), box.topRight(), box.bottomRight(), box.bottomLeft()}) {
    area.addPoint(coarsest.factor * static_cast<float>(corner.x),
                  coarsest.factor * static_cast<float>(corner.y));
  }
  return area;
}

void dropBelow(FastCandidates& candidates, int minScore) {
  std::erase_if(candidates,
                [minScore](const FastCandidate& candidate) { return candidate.score < minScore; });
}

/// Admits the first seven points that fall into each cell of a 7 x 7 grid.
class CellLimiter {
 public:
  explicit CellLimiter(Size imageSize)
      : mCellSize(imageSize.width / kCellsPerSide, imageSize.height / kCellsPerSide) {}

  bool admit(Point point) {
    const auto cellAlong = [](int position, int side) {
      // The last cell also takes the remainder: at a width of 100 the cells are 14 wide, and
      // position 99 gives 7, which is cut to 6. An image side below 7 makes the cell side 0, and
      // everything then goes to cell 0 instead of being divided by zero.
      return side > 0 ? std::min(position / side, kCellsPerSide - 1) : 0;
    };
    // The count rises whether or not the point is admitted, and the first to come win, so callers
    // must offer their best points first.
    return mCounts[cellAlong(point.y, mCellSize.height)][cellAlong(point.x, mCellSize.width)]++ <
           kPointsPerCell;
  }

 private:
  static constexpr int kCellsPerSide = 7;
  static constexpr int kPointsPerCell = 7;

  Size mCellSize;
  std::array<std::array<int, kCellsPerSide>, kCellsPerSide> mCounts = {};
};

/// The highest score from 254 down to 2 that more than `allowed` keypoints reach.
uint8_t scoreExceeding(std::span<const Keypoint> keypoints, int64_t allowed) {
  constexpr int kHighest = 254;
  constexpr int kLowest = 2;
  // Even an empty set has more keypoints than a negative allowance, so the answer is the top of
  // the range.
  if (allowed < 0) return UINT8_MAX;

  std::array<int64_t, kHighest + 1> histogram = {};
  for (const Keypoint& keypoint : keypoints) {
    if (keypoint.score >= 0 && keypoint.score <= kHighest) ++histogram[keypoint.score];
  }
  int score = kHighest;
  // Adds up the keypoints from the strongest down. With 100 allowed, 40 keypoints at score 50 and
  // 70 at score 30, the sum is 40 at 50 and 110 at 30, so the result is 30. If the sum never
  // exceeds the allowance, the result is 2.
  int64_t reaching = histogram[score];
  while (reaching <= allowed && score > kLowest) reaching += histogram[--score];
  return static_cast<uint8_t>(score);
}

}  // namespace

// The bottom width is compared with the top width after that has been raised to at least 13, which
// works because mTopWidth is declared first. With a top of 80, a bottom of 60 becomes 0 and the
// layers begin with the image itself.
InvariantFAST_Detector::InvariantFAST_Detector(const FastSettings& settings,
                                               const PyramidSettings& pyramid)
    : FastDetector(settings),
      mTopWidth(std::max(pyramid.topWidth, kMinTopWidth)),
      mBottomWidth(pyramid.bottomWidth >= mTopWidth ? pyramid.bottomWidth : 0),
      mScaleSpace(pyramid.scale < 0) {
  // The sign has done its work in choosing the mode; only the magnitude enters the keypoints'
  // scales.
  mScale = std::abs(pyramid.scale);
}

std::string InvariantFAST_Detector::description() const {
  std::string text = FastDetector::description() + ", top layer width " + std::to_string(mTopWidth);
  if (mBottomWidth > 0) text += ", bottom layer width " + std::to_string(mBottomWidth);
  return text;
}

void InvariantFAST_Detector::detectInFrame(Frame& frame, uint32_t maxKeypoints) {
  // Drops whatever an earlier call or updateThresholdFromKeypoints() made of the threshold, so
  // adaptation does not carry over into frames.
  mThreshold = mSettings.initialThreshold;
  const ImagePtr gray = detectable(frame.image().get());
  if (!gray) return;

  // A status other than 0 takes precedence over the search through scale space.
  if (frame.status() != 0) {
    detectInOneLevel(*gray, frame.keypoints, maxKeypoints);
  } else if (mScaleSpace) {
    detectScaleSpace(*gray, frame.keypoints, maxKeypoints);
  } else {
    detectInLayers(*gray, frame.keypoints, maxKeypoints);
  }
}

void InvariantFAST_Detector::detectInOneLevel(const Image& image, std::vector<Keypoint>& keypoints,
                                              uint32_t wanted) {
  constexpr int kSmallestReducedSide = 400;
  constexpr int kDefaultBottomWidth = 800;
  if (mRoi.enabled) mRoi.clamp(image.width(), image.height());
  const int side = mRoi.enabled ? mRoi.size().longerSide() : image.width();
  if (side < kSmallestReducedSide) {
    // The qualified call matters: the override in this class would clear `keypoints` and follow
    // corners through layers instead.
    FastDetector::detectInImage(&image, keypoints, wanted);
    return;
  }

  // Deliberately for good: so large a region saves little, and its owner may enable it again.
  mRoi.enabled = false;
  // One halving more than the limit needs. For 1600 x 1200 pixels and a limit of 800, one halving
  // leaves 480000 pixels, within 640000, so level 2 with 400 x 300 is used. An image already
  // within the limit is still halved once.
  const int level = levelWithin(image, mBottomWidth > 0 ? mBottomWidth : kDefaultBottomWidth) + 1;
  const size_t present = keypoints.size();
  FastDetector::detectInImage(image.level(level).get(), keypoints, wanted);
  // Brings just the new keypoints back to input pixels; earlier ones must not be shifted again. At
  // level 2 an x of 50 becomes 200, and the scale code rises by 2048, which is the same factor of
  // 4.
  for (Keypoint& keypoint : std::span(keypoints).subspan(present)) {
    keypoint.x = static_cast<int16_t>(keypoint.x << level);
    keypoint.y = static_cast<int16_t>(keypoint.y << level);
    keypoint.scaleCode = saturateCast<uint16_t>(keypoint.scaleCode + level * kScaleCodesPerOctave);
  }
}

std::vector<PyramidLayer> InvariantFAST_Detector::buildLayers(const Image* image) {
  const ImagePtr gray = detectable(image);
  if (!gray) return {};
  const int firstLevel = mBottomWidth > 0 ? levelWithin(*gray, mBottomWidth) : 0;
  const ImagePtr base = gray->level(firstLevel);
  // Base and between are a factor of sqrt(2) apart. Halving each of them repeatedly and taking
  // them in turn gives the whole stack, with no layer resampled from a chain of earlier ones.
  const ImagePtr between =
      base ? base->rescaledBy(INTERPOLATION_DEFAULT, kInverseLayerStep) : nullptr;
  if (!between) return {};

  // Two layers per halving and one to finish. A base of 640 x 480 with a top width of 80 needs
  // three halvings to fall to 4800 pixels, within 6400, and so gets 7 layers.
  const int count = 2 * std::min(levelWithin(*base, mTopWidth), kMaxOctaves) + 1;
  // Running products, not powers: keypoint positions depend on how these round.
  float factor = std::ldexp(kInverseLayerStep, firstLevel);
  // Both factors start one step before the first layer, because the loop multiplies before it uses
  // them. With firstLevel 1, factor goes from 1.414 to 2 and scaleFactor from 0.707 to 0.5 for
  // layer 0.
  float scaleFactor = std::ldexp(kLayerStep, -firstLevel);
  std::vector<PyramidLayer> layers;
  for (int i = 0; i < count; ++i) {
    factor *= kLayerStep;
    scaleFactor *= kInverseLayerStep;
    const ImagePtr reduced = (i % 2 == 0 ? base : between)->level(i / 2);
    if (!reduced) return {};  // Out of memory: a thin layer ends the loop before a side is 0.
    const DetectionRegion region = prepareRegion(*reduced);
    // A corner needs kFastRadius pixels on every side of it. Coarser layers would be thinner
    // still, so the loop ends and keeps the finer ones; if the first is already too thin the
    // result is empty.
    if (std::min(region.pixels.width, region.pixels.height) <= 2 * kFastRadius) break;
    layers.push_back({reduced, factor, scaleFactor, region});
  }
  return layers;
}

void InvariantFAST_Detector::detectInLayers(const Image& image, std::vector<Keypoint>& keypoints,
                                            uint32_t wanted) {
  const std::vector<PyramidLayer> layers = buildLayers(&image);
  if (layers.empty()) return;
  const Polygon area = detectionArea(layers.back());
  const bool usesGrid = mSettings.gridCells != 0;

  size_t share = wanted / layers.size();
  // Goes from the coarsest layer to the finest. Inside the loop `finerLayers` is both this layer's
  // index and the number of layers still to come.
  for (size_t finerLayers = layers.size(); finerLayers-- > 0;) {
    const PyramidLayer& layer = layers[finerLayers];
    const auto limit = saturateCast<uint32_t>(share);
    const FastCandidates chosen =
        usesGrid ? selectByGrid(layer, layers.front().factor, limit) : selectByScore(layer, limit);

    const size_t present = keypoints.size();
    for (const FastCandidate& candidate : chosen) {
      addOrientedKeypoint(layer, candidate, area, keypoints);
    }
    const size_t added = keypoints.size() - present;
    // Passes on what a layer left unused, including keypoints rejected by the area. With a share
    // of 100, 60 added and 8 finer layers to come, the share grows by 40 / 8 to 105. The last test
    // prevents a division by zero at the finest layer.
    if (usesGrid && added < share && finerLayers > 0) share += (share - added) / finerLayers;
  }
}

FastCandidates InvariantFAST_Detector::selectByScore(const PyramidLayer& layer, uint32_t wanted) {
  FastCandidates candidates = findCorners(layer.region, mThreshold);
  if (usesShiTomasi()) {
    const size_t best = bestByShiTomasi(*layer.image, candidates, layer.region, wanted).size();
    // Keeps as many candidates from the end of the list as bestByShiTomasi() chose, then drops
    // those that score below 1.
    candidates.erase(candidates.begin(), candidates.end() - static_cast<ptrdiff_t>(best));
    dropBelow(candidates, 1);
  } else {
    keepAboveScoreCut(candidates, wanted);
  }
  return candidates;
}

/// Deliberately stricter than FastDetector, which keeps the scores that equal the cut.
void InvariantFAST_Detector::keepAboveScoreCut(FastCandidates& candidates, uint32_t wanted) {
  // Must come first, since it sets the mScoreCut that the next line reads. detectScaleSpace() also
  // scans its next layer with that value.
  chooseScoreCut(candidates, wanted);
  dropBelow(candidates, mScoreCut + 1);
}

FastCandidates InvariantFAST_Detector::selectByGrid(const PyramidLayer& layer, float finestFactor,
                                                    uint32_t wanted) {
  constexpr float kMinCellSide = 10;
  // The selector is made once, at the first use, and kept for later layers and frames.
  if (!mSelector && mSettings.gridCells > 0) mSelector = std::make_unique<QuotaGridSelector>();
  if (!mSelector) mSelector = std::make_unique<RankedGridSelector>();

  // Cells shrink with the layer and so cover about the same part of the input: a side of 40 in the
  // finest layer is 20 where the factor is twice as large. Small results, and the negative ones of
  // a negative gridCells, are raised to 10.
  const float scaledSide = static_cast<float>(mSettings.gridCells) * (finestFactor / layer.factor);
  const auto side = saturateCast<uint16_t>(std::max(kMinCellSide, scaledSide + 0.5f));
  if (!mSelector->fitsSize(layer.region.size()) || !mSelector->setCellSize({side, side})) return {};

  FastCandidates candidates = findCorners(layer.region, mThreshold);
  // Rescoring has to precede the selector, so that it chooses by the new scores.
  if (usesShiTomasi()) rescoreShiTomasi(*layer.image, candidates, layer.region);
  applySelector(candidates, wanted);
  // Scores equal to the cut stay here, unlike in keepAboveScoreCut().
  dropBelow(candidates, mScoreCut);
  return candidates;
}

// The position uses the layer's own factor, while the scale uses the `factor` passed in, which may
// lie between layers.
Keypoint InvariantFAST_Detector::orientedKeypoint(const PyramidLayer& layer,
                                                  const FastCandidate& candidate,
                                                  float factor) const {
  const Point position = layer.region.positionOf(candidate);
  if (!mSettings.orientationEnabled) {
    return makeKeypoint(candidate, layer.toInput(position), mScale * factor);
  }

  // The test fires inside a corner, so the keypoint deliberately moves a pixel towards the arc,
  // where the tip is.
  const float angle = layer.region.orientationOf(candidate);
  // A unit vector, so the shift is one layer pixel: about 4 input pixels in a layer of factor 4.
  // Only the shift depends on the side of the candidate; the stored angle does not.
  const Vector2f brightward = {fastCos(angle), fastSin(angle)};
  const Point tip = layer.toInput(position, candidate.side != 0 ? brightward : -brightward);
  Keypoint keypoint = makeKeypoint(candidate, tip, mScale * factor);
  keypoint.orientation = orientationCode(angle);
  return keypoint;
}

void InvariantFAST_Detector::addOrientedKeypoint(const PyramidLayer& layer,
                                                 const FastCandidate& candidate,
                                                 const Polygon& area,
                                                 std::vector<Keypoint>& keypoints) const {
  const Keypoint keypoint = orientedKeypoint(layer, candidate, layer.factor);
  // Tests the final position, after the shift, because the area is in input pixels too.
  if (area.contains({static_cast<float>(keypoint.x), static_cast<float>(keypoint.y)})) {
    keypoints.push_back(keypoint);
  }
}

void InvariantFAST_Detector::appendScaledKeypoint(const PyramidLayer& layer,
                                                  const FastCandidate& candidate, float factor,
                                                  std::vector<Keypoint>& keypoints) const {
  keypoints.push_back(orientedKeypoint(layer, candidate, factor));
}

void InvariantFAST_Detector::detectScaleSpace(const Image& image, std::vector<Keypoint>& keypoints,
                                              uint32_t wanted) {
  // The layers' budgets fall linearly, and allow for the candidates that turn out to be no peaks.
  constexpr float kOversupply = 1.2f;
  const std::vector<PyramidLayer> layers = buildLayers(&image);
  // Three layers make 1 + 2 + 3 = 6 shares. For 100 wanted, a share is 120 / 6 = 20 and the
  // budgets are 60, 40 and 20. Without layers this is 0, but then the loop that divides by it does
  // not run. Nothing cuts the result back to `wanted`.
  const size_t shares = layers.size() * (layers.size() + 1) / 2;

  // The first layer has no predecessor, and a cut left from an earlier detection must not decide
  // what it finds.
  mScoreCut = mThreshold;
  for (size_t i = 0; i < layers.size(); ++i) {
    const float share = static_cast<float>(wanted) * kOversupply / static_cast<float>(shares);
    const auto budget = saturateCast<uint32_t>(static_cast<float>(layers.size() - i) * share);
    // Each layer is scanned with the cut of the one before.
    FastCandidates candidates = findCorners(layers[i].region, mScoreCut);
    keepAboveScoreCut(candidates, budget);
    for (const FastCandidate& candidate : candidates) {
      if (const std::optional<float> factor = peakFactor(mKernel, layers, i, candidate)) {
        appendScaledKeypoint(layers[i], candidate, *factor, keypoints);
      }
    }
  }
}

// Uses the threshold as it stands, without a reset, so updateThresholdFromKeypoints() acts on the
// next call.
int32_t InvariantFAST_Detector::detectInImage(const Image* image, std::vector<Keypoint>& keypoints,
                                              uint32_t /*maxKeypoints*/) {
  keypoints.clear();
  const std::vector<PyramidLayer> layers = buildLayers(image);
  if (layers.empty()) return 0;
  const PyramidLayer& finest = layers.front();
  FastCandidates candidates = findCorners(finest.region, mThreshold);
  sortByScore(candidates);

  CellLimiter cells(image->size());
  // Read from the back, the sorted candidates come strongest first, which is what makes the
  // limiter keep the strongest.
  for (auto candidate = candidates.rbegin(); candidate != candidates.rend(); ++candidate) {
    const std::optional<LayerWalk> walk = walkLayers(mKernel, layers, *candidate);
    const Point position = finest.toInput(finest.region.positionOf(*candidate));
    // The walk is tested before the cell, so that a corner lost between layers does not use up one
    // of the cell's seven places.
    if (!walk || !cells.admit(position)) continue;

    Keypoint& keypoint = keypoints.emplace_back(position, 0);
    keypoint.score = static_cast<int16_t>(walk->bestScore);
    keypoint.layer = static_cast<uint8_t>(walk->bestLayer);
    // The scale comes from the best layer, though the position is the finest layer's. With an
    // mScale of 1 and a best layer of factor 2, the code is 6144 + 1024 = 7168.
    keypoint.scaleCode = keypointScaleCode(mScale * layers[walk->bestLayer].factor);
    keypoint.orientation = orientationCode(walk->orientation);
  }
  return static_cast<int32_t>(keypoints.size());
}

void InvariantFAST_Detector::updateThresholdFromKeypoints(std::span<const Keypoint> keypoints,
                                                          uint32_t wanted) {
  constexpr uint32_t kDefaultWanted = 1500;
  constexpr int kHighestRaisedThreshold = 99;
  // Signed 64-bit values let the lower limit fall below zero, where no count can undershoot it,
  // instead of wrapping round.
  const int64_t target = wanted != 0 ? wanted : kDefaultWanted;
  const auto found = static_cast<int64_t>(keypoints.size());
  // Counts within the tolerance change nothing: for 1000 wanted and a tolerance of 100, those from
  // 900 to 1100. The limit of 99 applies to the threshold before it is raised; the new one may be
  // higher.
  if (found > target + mSettings.tolerance && mThreshold <= kHighestRaisedThreshold) {
    mThreshold = scoreExceeding(keypoints, target + mSettings.tolerance);
  } else if (found < target - mSettings.tolerance) {
    lowerThreshold();
  }
}

}  // namespace vopa
