#pragma once

#include <cstdint>

#include "base/math/Vector.h"
#include "vision/saliency/PackedImage.h"
#include "vision/saliency/labels.h"

namespace vopa {

/// Any other value counts as kGeodesic.
enum class SegmentationMethod : uint32_t {
  kGraph = 0,        ///< graphSegmentation()
  kGrid = 1,         ///< gridClustering()
  kGeodesic = 2,     ///< geodesicClustering()
  kUnavailable = 3,  ///< Logs an error and fails.
};

struct SuperpixelParams {
  /// kGraph: see GraphSettings. Clustering: about how many superpixels to make.
  uint32_t count = 0;
  /// kGraph: see GraphSettings. kGeodesic: the cost of a step of one pixel, in colourDistance().
  uint16_t k = 0;
  /// kGraph: see GraphSettings. Clustering: the number of iterations; none from 2^31 on.
  uint32_t minSize = 0;
  SegmentationMethod method = SegmentationMethod::kGraph;
  /// What segmentImage() last returned.
  int32_t result = 0;

  /// Leaves `result` alone.
  void set(uint32_t newCount, uint16_t newK, uint32_t newMinSize, SegmentationMethod newMethod) {
    *this = {newCount, newK, newMinSize, newMethod, result};
  }
};

struct SuperpixelRegion {
  /// The means of the colour bytes, from the lowest up.
  float meanColour0 = 0;
  float meanColour1 = 0;
  float meanColour2 = 0;
  /// The mean position from pixel (cols / 2, rows / 2), in units of the longer image side.
  float centreX = 0;
  float centreY = 0;
  /// How many of the pixels lie in the outer 5 % of the rows or of the columns, on either side.
  uint32_t borderPixels = 0;
  uint32_t pixels = 0;
};

/// Cuts `image` into regions and gives `labels` its shape. Returns the number of regions, which all
/// labels are below, and stores it in `params.result`. That is 0 for an empty image and -1 for a
/// failure, and neither gives labels.
[[nodiscard]] int32_t segmentImage(SuperpixelParams& params, const PackedImage& image,
                                   Labels& labels);

/// One record for each label below `params.result`, or none when memory runs out. Pixels with any
/// other label, or outside `labels`, count nowhere. A region without pixels lies at pixel (0, 0).
void regionStatistics(const SuperpixelParams& params, const PackedImage& image,
                      const Labels& labels, Vector<SuperpixelRegion>& out);

}  // namespace vopa
