#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "base/math/Matrix.h"
#include "vision/image/PixelFormat.h"

namespace vopa {

/// A pixel of four bytes in any channel order. Wrapped pixels may lie at any address, so this is
/// not a uint32_t.
using Pixel32 = std::array<uint8_t, 4>;

/// Borrows one plane of the image at `pixels`. `Sample` has the plane's bytesPerSample, and is
/// const for reading.
template <class Sample>
Matrix<Sample> planeView(
    std::conditional_t<std::is_const_v<Sample>, const uint8_t, uint8_t>* pixels,
    const media::PlaneLayout& plane) {
  static_assert(alignof(Sample) == 1);
  return Matrix<Sample>(reinterpret_cast<Sample*>(pixels + plane.offset), plane.height,
                        plane.width);
}

}  // namespace vopa
