#pragma once

#include <cstdint>

#include "base/geometry/Point.h"
#include "vision/image/Image.h"

namespace vopa {

/// How much of a corner `point` is: the smaller eigenvalue of the structure tensor of the 8 x 8
/// pixels around it, divided by 324. The window is cut short of the image's outermost pixels.
/// `image` begins with a gray or luma plane.
int32_t shiTomasiScore(const Image& image, Point point);

}  // namespace vopa
