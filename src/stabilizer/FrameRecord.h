#pragma once

#include "base/geometry/Quadrangle.h"
#include "base/math/Matrix3x3.h"

namespace vopa {

/// All that the engine remembers of a frame.
struct FrameRecord {
  /// The link: takes points of this frame to the previous one, or from frame 0 to the last one. It
  /// works in frame-normalised coordinates: pixels less the integer half of the frame's size,
  /// divided by its longer side.
  Matrix3x3 H = Matrix3x3::identity;
  /// 1 when the link is known, 0 when it is broken.
  float confidence = 0;
  /// The crop in the frame's pixels, clockwise from the top-left corner.
  Quadrangle quad;

  bool isLinked() const { return confidence > 0.5f; }
};

}  // namespace vopa
