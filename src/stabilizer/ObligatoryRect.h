#pragma once

#include <cstdint>

#include "base/geometry/Rect.h"

namespace vopa {

/// The part of a frame that matters, in its pixels. An empty rectangle stands for the whole frame.
struct ObligatoryRect {
  Rect rect;
  /// The point on which the regions of two frames are aligned; not always the rectangle's middle.
  int16_t centreX = 0;
  int16_t centreY = 0;
};

}  // namespace vopa
