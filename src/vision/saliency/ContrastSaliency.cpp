#include "vision/saliency/ContrastSaliency.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <span>
#include <vector>

#include "base/core/Logger.h"
#include "base/math/UnionFind.h"
#include "vision/image/convert/Cielab.h"
#include "vision/saliency/OctreeColorQuantizer.h"

// The steps of regionContrast() log under its name.
#define LOG_CONTRAST_ERROR(...) VOPA_LOG_ERROR_AT(__FILE__, __LINE__, "regionContrast", __VA_ARGS__)

namespace vopa {
namespace {

constexpr uint32_t kPaletteSize = 128;
constexpr float kNegligible = 1e-6f;

/// One value for each palette entry; those that are unused or merged into another stay 0.
using PerColour = std::array<float, kPaletteSize>;
using Lab = std::array<float, 3>;
using Regions = std::span<const SuperpixelRegion>;

Lab toLab(uint32_t colour, ColourOrder order) {
  const int red = order == ColourOrder::kRedHigh ? 2 : 0;
  Xyz xyz{};
  srgbToXyz(colourByte(colour, red), colourByte(colour, 1), colourByte(colour, 2 - red), &xyz.x,
            &xyz.y, &xyz.z);
  const float fx = cielabF(xyz.x / kWhitePointX);
  const float fy = cielabF(xyz.y / kWhitePointY);
  const float fz = cielabF(xyz.z / kWhitePointZ);
  return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

/// For each colour, the one that stands for all those linked to it by steps too small to see.
std::vector<int> mergeNearColours(std::span<const uint32_t> palette, ColourOrder order) {
  const int count = static_cast<int>(palette.size());
  std::vector<Lab> colours(count);
  for (int i = 0; i < count; ++i) colours[i] = toLab(palette[i], order);

  UnionFind groups(count);
  for (int i = 0; i < count; ++i) {
    for (int j = i + 1; j < count; ++j) {
      const float distance = labDistance(colours[i].data(), colours[j].data());
      if (distance < 0.5f * colorMergeDistance) groups.unite(i, j);
    }
  }
  std::vector<int> representatives(count);
  for (int i = 0; i < count; ++i) representatives[i] = groups.find(i);
  return representatives;
}

using ColourCounts = std::array<uint32_t, kPaletteSize>;

/// How many pixels of each region have each merged colour. Empty when there is no palette.
std::vector<ColourCounts> countColours(const PackedImage& image, const Labels& labels,
                                       size_t regionCount, ColourOrder order) {
  OctreeColorQuantizer quantizer(OctreeColorQuantizer::kMaxDepth);
  if (!quantizer.build(image, kPaletteSize)) {
    LOG_CONTRAST_ERROR("Cannot build palette");
    return {};
  }
  Vector<uint32_t> palette;
  if (!quantizer.getPalette(palette)) {
    LOG_CONTRAST_ERROR("Bad color pallete was calculated.\n");
    return {};
  }
  const std::vector<int> merged =
      mergeNearColours(palette.span().first(quantizer.colorCount()), order);

  std::vector<ColourCounts> counts(regionCount);
  for (int y = 0; y < image.rows(); ++y) {
    for (int x = 0; x < image.cols(); ++x) {
      ++counts[labels(y, x)][merged[quantizer.colorIndex(image(y, x))]];
    }
  }
  return counts;
}

/// The colours of the regions, ready to be compared.
class ColourHistograms {
 public:
  /// False, and logged, when the regions cannot differ in colour.
  [[nodiscard]] bool build(const std::vector<ColourCounts>& counts, float imageArea) {
    return normalise(counts) && weighByRarity(counts, imageArea);
  }

  /// The difference between two regions' shares of each colour, summed with the colour's weight.
  float difference(size_t regionA, size_t regionB) const {
    // Several running sums, which the compiler may keep in one vector.
    constexpr size_t kLanes = 8;
    static_assert(kPaletteSize % kLanes == 0);
    const PerColour& a = mShares[regionA];
    const PerColour& b = mShares[regionB];
    std::array<float, kLanes> sums{};
    for (size_t first = 0; first < kPaletteSize; first += kLanes) {
      for (size_t lane = 0; lane < kLanes; ++lane) {
        sums[lane] += mWeights[first + lane] * std::abs(a[first + lane] - b[first + lane]);
      }
    }
    return std::accumulate(sums.begin(), sums.end(), 0.0f);
  }

 private:
  bool normalise(const std::vector<ColourCounts>& counts) {
    mShares.reserve(counts.size());
    for (const ColourCounts& region : counts) {
      const auto pixels = static_cast<float>(std::accumulate(region.begin(), region.end(), 0u));
      if (pixels == 0) {
        LOG_CONTRAST_ERROR("Zero histogram sum\n");
        return false;
      }
      std::transform(region.begin(), region.end(), mShares.emplace_back().begin(),
                     [&](uint32_t count) { return static_cast<float>(count) / pixels; });
    }
    return true;
  }

  bool weighByRarity(const std::vector<ColourCounts>& counts, float imageArea) {
    for (size_t colour = 0; colour < kPaletteSize; ++colour) {
      uint32_t total = 0;
      for (const ColourCounts& region : counts) total += region[colour];
      if (total == 0) continue;
      mWeights[colour] = -std::log(static_cast<float>(total) / imageArea);
      if (mWeights[colour] <= 0) {
        LOG_CONTRAST_ERROR("Fully homogeneous image was detected.\n");
        return false;
      }
    }
    return true;
  }

  std::vector<PerColour> mShares;
  PerColour mWeights{};
};

float squaredDistance(const SuperpixelRegion& region, float x, float y) {
  const float dx = region.centreX - x;
  const float dy = region.centreY - y;
  return dy * dy + dx * dx;
}

/// Adds to each region's saliency its contrast with every pixel of the others.
bool sumContrasts(Regions regions, const ColourHistograms& histograms, float spatialSigma,
                  std::span<float> saliency) {
  const float falloff = -2 / (spatialSigma * spatialSigma);
  for (size_t i = 0; i < regions.size(); ++i) {
    for (size_t j = i + 1; j < regions.size(); ++j) {
      const float nearness =
          fastExp(falloff * squaredDistance(regions[i], regions[j].centreX, regions[j].centreY));
      const float contrast = nearness * histograms.difference(i, j);
      if (std::isnan(contrast)) {
        LOG_CONTRAST_ERROR("Saliency distance is nan, %f\n", contrast);
        return false;
      }
      saliency[i] += contrast * static_cast<float>(regions[j].pixels);
      saliency[j] += contrast * static_cast<float>(regions[i].pixels);
    }
  }
  return true;
}

void lowerLargeRegions(Regions regions, float imageArea, std::span<float> saliency) {
  for (size_t i = 0; i < regions.size(); ++i) {
    const auto pixels = static_cast<float>(regions[i].pixels);
    saliency[i] = saliency[i] * fastExp(-2 * pixels / imageArea) / imageArea;
  }
}

/// Lowers the regions at the border and, with `centrePrior`, those far from where saliency gathers.
bool applyPriors(Regions regions, bool centrePrior, std::span<float> saliency) {
  float total = 0;
  float sumX = 0;
  float sumY = 0;
  for (size_t i = 0; i < regions.size(); ++i) {
    total += saliency[i];
    sumX += saliency[i] * regions[i].centreX;
    sumY += saliency[i] * regions[i].centreY;
  }
  if (total < kNegligible) {
    LOG_CONTRAST_ERROR("Total image saliency sum is zero\n");
    return false;
  }

  for (size_t i = 0; i < regions.size(); ++i) {
    const SuperpixelRegion& region = regions[i];
    const float borderShare =
        static_cast<float>(region.borderPixels) / static_cast<float>(region.pixels);
    const float offCentre = centrePrior ? squaredDistance(region, sumX / total, sumY / total) : 0;
    saliency[i] *= fastExp(-2 * offCentre - 0.5f * borderShare);
  }
  return true;
}

/// Stretches the values over 0 to 1 and presses the middle ones down. False when all are equal.
bool stretch(std::span<float> values) {
  const float least = *std::min_element(values.begin(), values.end());
  const float most = *std::max_element(values.begin(), values.end());
  if (least + kNegligible > most) return false;
  for (float& value : values) {
    const float share = (value - least) / (most - least);
    value = share * (share + 1) / 2;
  }
  return true;
}

}  // namespace

bool ContrastSaliency::saliency(const PackedImage& image, Matrix<float>& map) const {
  map = {};

  SuperpixelParams segmentation;
  segmentation.set(mParams.segmentCount, mParams.segmentK, mParams.segmentMinSize,
                   SegmentationMethod::kGraph);
  Labels labels;
  if (segmentImage(segmentation, image, labels) < 2) {
    VOPA_LOG_INFO("Cannot build segmentation");
    return false;
  }
  Vector<SuperpixelRegion> regions;
  regionStatistics(segmentation, image, labels, regions);

  Vector<float> regionSaliency;
  if (!regionContrast(image, labels, regions, regionSaliency)) {
    VOPA_LOG_INFO("Region constrast calculation failed");
    return false;
  }
  if (!stretch(regionSaliency.span())) {
    VOPA_LOG_ERROR("Equal max and min value for saliency\n");
    return false;
  }

  map = Matrix<float>(image.rows(), image.cols());
  map.generate([&](int y, int x) { return regionSaliency[labels(y, x)]; });
  return !map.empty();
}

bool ContrastSaliency::regionContrast(const PackedImage& image, const Labels& labels,
                                      const Vector<SuperpixelRegion>& regions,
                                      Vector<float>& regionSaliency) const {
  if (regions.size() < 2) {
    VOPA_LOG_ERROR("No regiong to calculate saliency\n");
    return false;
  }
  const auto area = static_cast<float>(pixelCount(image));
  const std::vector<ColourCounts> counts =
      countColours(image, labels, regions.size(), mParams.colourOrder);
  ColourHistograms histograms;
  if (counts.empty() || !histograms.build(counts, area)) return false;

  regionSaliency = Vector<float>(regions.size());
  if (regionSaliency.empty()) {
    VOPA_LOG_ERROR("Can not resize region saliency");
    return false;
  }
  const std::span<float> values = regionSaliency.span();
  if (!sumContrasts(regions.span(), histograms, mParams.spatialSigma, values)) return false;
  lowerLargeRegions(regions.span(), area, values);
  return applyPriors(regions.span(), mParams.centrePrior, values);
}

float fastExp(float x) {
  float a = std::abs(x);
  if (a > 20) return 0;

  // exp(-a) is exp(-a / 2^n) squared n times, and the polynomial is good up to ln 2.
  int squarings = 0;
  for (; a > 5.52f; a /= 8) squarings += 3;
  for (; a > 2.76f; a /= 4) squarings += 2;
  for (; a > 0.69f; a /= 2) squarings += 1;

  float decay = 0.0001413161f;
  for (const float coefficient :
       {0.001329882f, 0.00830136f, 0.041657347f, 0.1666653f, 0.4999999f, 1.0f, 1.0f}) {
    decay = coefficient - a * decay;
  }
  for (; squarings > 0; --squarings) decay *= decay;
  return x < 0 ? decay : 1 / decay;
}

}  // namespace vopa
