/*
 * Builds 8-bit gray test images and matches a predicted translation, stored as a fraction of the
 * longer image side, against a shift in pixels.
 */
#pragma once

#include <gmock/gmock.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "base/math/smallVectors.h"
#include "vision/image/Image.h"

namespace vopa::test {

inline ImagePtr grayImage(const std::vector<uint8_t>& pixels, Size size) {
  return Image::create(pixels.data(), size.width, size.height, media::FORMAT_GRAY8);
}

inline ImagePtr flatImage(Size size, uint8_t value) {
  return grayImage(std::vector<uint8_t>(size_t{size.width} * size.height, value), size);
}

/// Matches a predicted motion by its translation, in pixels of an image of `size`.
MATCHER_P4(ShiftsBy, dx, dy, size, tolerance, "") {
  const Vector3f pixels = arg.translation() * static_cast<float>(size.longerSide());
  *result_listener << "which shifts by " << pixels.x << ", " << pixels.y << ", " << pixels.z;
  // Depth gets no tolerance, since a shift within the image must leave z at exactly zero. A NaN in
  // any component fails the match.
  return std::abs(pixels.x - dx) <= tolerance && std::abs(pixels.y - dy) <= tolerance &&
         pixels.z == 0;
}

}  // namespace vopa::test
