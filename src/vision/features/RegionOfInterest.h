#pragma once

#include <memory>

#include "base/geometry/Rect.h"
#include "vision/pose/CameraPoseCalculator.h"

namespace vopa {

/// The rectangle, half open and in image pixels, to which a detector keeps while it is enabled.
struct RegionOfInterest : Rect {
  bool enabled = false;
  /// The estimator with which a tracker moves the region from frame to frame; null unless the
  /// caller gives it one. Its pose must lead from the points to the rays.
  std::unique_ptr<CameraPoseCalculator> owned;

  void clear() { *this = {}; }
  void release() { owned.reset(); }

  /// Cuts the region to an image of that size, and disables it if nothing is left.
  void clamp(int imageWidth, int imageHeight);
};

}  // namespace vopa
