/*
 * Runs the chosen segmentation and then describes the regions it made. segmentImage() has to come
 * first, because it leaves the number of regions in `params.result`, from which regionStatistics()
 * sizes its output. The statistics take one pass over the pixels to add up whole-number sums for
 * each label, and a second over the regions to turn those sums into means and relative positions.
 */
#include "vision/saliency/Superpixel.h"

#include <algorithm>
#include <array>
#include <vector>

#include "base/core/Logger.h"
#include "base/math/scalar.h"
#include "vision/saliency/clustering.h"
#include "vision/saliency/graphSegmentation.h"

namespace vopa {
namespace {

constexpr float kBorderShare = 0.05f;

int32_t segmentByMethod(const SuperpixelParams& params, const PackedImage& image, Labels& labels) {
  switch (params.method) {
    case SegmentationMethod::kGraph:
      return graphSegmentation({.minSize = params.minSize, .count = params.count, .k = params.k},
                               image, labels);
    case SegmentationMethod::kGrid:
      return gridClustering(params, image, labels);
    case SegmentationMethod::kUnavailable:
      VOPA_LOG_ERROR_AT("Superpixel.cpp", 114, "slicvlSegmentation", "VLFeat lib missed\n");
      return -1;
    default:
      return geodesicClustering(params, image, labels);
  }
}

/// The two ends of the rows, or of the columns.
class BorderBand {
 public:
  // A side of 100 gives a width of 5, so positions 0 to 4 and 95 to 99 are in the band. A side of
  // 9 gives 0.45, which rounds to 0, and then no position is.
  explicit BorderBand(int side)
      : mSide(side), mWidth(roundHalfUp(static_cast<float>(side) * kBorderShare)) {}

  bool contains(int position) const { return position < mWidth || position >= mSide - mWidth; }

 private:
  int mSide;
  int mWidth;
};

struct RegionSums {
  std::array<uint64_t, kColourBytes> colour{};
  uint64_t x = 0;
  uint64_t y = 0;
  uint32_t borderPixels = 0;
  uint32_t pixels = 0;
};

std::vector<RegionSums> sumRegions(const PackedImage& image, const Labels& labels, int count) {
  const BorderBand borderRows(image.rows());
  const BorderBand borderColumns(image.cols());
  const int rows = std::min(image.rows(), labels.rows());
  const int cols = std::min(image.cols(), labels.cols());

  std::vector<RegionSums> regions(count);
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < cols; ++x) {
      const int32_t label = labels(y, x);
      // Labels index `regions` directly, so one that is negative or too large must be dropped
      // before the access.
      if (label < 0 || label >= count) continue;
      RegionSums& sums = regions[label];
      const uint32_t colour = image(y, x);
      for (int i = 0; i < kColourBytes; ++i) sums.colour[i] += colourByte(colour, i);
      sums.x += x;
      sums.y += y;
      // A pixel in a corner lies in both bands but counts once.
      sums.borderPixels += borderRows.contains(y) || borderColumns.contains(x) ? 1 : 0;
      ++sums.pixels;
    }
  }
  return regions;
}

// Both coordinates are divided by the longer side, so that distances keep their proportions. In an
// image of 200 columns and 100 rows, a mean position of (150, 25) becomes (50 / 200, -25 / 200),
// or about (0.25, -0.125). The lower limits of 1 keep an empty region or image from dividing by
// zero.
SuperpixelRegion describeRegion(const RegionSums& sums, int rows, int cols) {
  const float perPixel = reciprocal(static_cast<float>(std::max(sums.pixels, 1u)));
  const float perSide = reciprocal(static_cast<float>(std::max({rows, cols, 1})));
  const auto mean = [&](uint64_t sum) { return static_cast<float>(sum) * perPixel; };
  const auto centre = [&](uint64_t sum, int middle) {
    return (mean(sum) - static_cast<float>(middle)) * perSide;
  };
  return {.meanColour0 = mean(sums.colour[0]),
          .meanColour1 = mean(sums.colour[1]),
          .meanColour2 = mean(sums.colour[2]),
          .centreX = centre(sums.x, cols / 2),
          .centreY = centre(sums.y, rows / 2),
          .borderPixels = sums.borderPixels,
          .pixels = sums.pixels};
}

}  // namespace

int32_t segmentImage(SuperpixelParams& params, const PackedImage& image, Labels& labels) {
  params.result = 0;  // Stays if memory runs out.
  params.result = segmentByMethod(params, image, labels);
  return params.result;
}

void regionStatistics(const SuperpixelParams& params, const PackedImage& image,
                      const Labels& labels, Vector<SuperpixelRegion>& out) {
  out = Vector<SuperpixelRegion>(params.result);
  // The count comes from `out`, not from `params.result`: if there was no memory for the records
  // it is 0, and then all labels are skipped.
  const std::vector<RegionSums> sums = sumRegions(image, labels, out.size());
  for (int i = 0; i < out.size(); ++i) out[i] = describeRegion(sums[i], image.rows(), image.cols());
}

}  // namespace vopa
