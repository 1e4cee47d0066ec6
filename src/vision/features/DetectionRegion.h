#pragma once

#include <cstddef>

#include "base/geometry/Point.h"
#include "base/geometry/Size.h"
#include "vision/features/FastKernel.h"

namespace vopa {

/// The part of a gray image that is scanned for corners. It borrows the image's pixels.
struct DetectionRegion {
  GrayRegion pixels;
  /// Where it starts in the image.
  Point origin;
  CircleOffsets circle = {};

  Size size() const { return {pixels.width, pixels.height}; }
  Point positionOf(const FastCandidate& candidate) const {
    return {origin.x + candidate.x, origin.y + candidate.y};
  }
  /// See fastOrientation().
  float orientationOf(const FastCandidate& candidate) const {
    return fastOrientation(pixels.origin + ptrdiff_t{candidate.y} * pixels.stride + candidate.x,
                           circle);
  }
};

}  // namespace vopa
