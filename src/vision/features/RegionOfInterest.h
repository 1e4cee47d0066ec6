#pragma once

#include <memory>

#include "base/geometry/Rect.h"
#include "vision/pose/RobustModel.h"

namespace vopa {

/// The rectangle, half open and in image pixels, to which a detector keeps while it is enabled.
struct RegionOfInterest : Rect {
  bool enabled = false;
  /// Room for the estimator with which a tracker moves the region from frame to frame.
  std::unique_ptr<RobustModel> owned;

  void clear() { *this = {}; }
  void release() { owned.reset(); }

  /// Cuts the region to an image of that size, and disables it if nothing is left.
  void clamp(int imageWidth, int imageHeight);
};

}  // namespace vopa
