#pragma once

#include <cstdint>
#include <cstdlib>

#include "base/math/Matrix.h"

namespace vopa {

/// A view of a picture, one element to a pixel. The three low bytes of a pixel are its colour, in
/// any order; the top byte is ignored.
using PackedImage = Matrix<const uint32_t>;

inline constexpr int kColourBytes = 3;

/// Byte 0 (the lowest), 1 or 2 of a packed colour.
constexpr uint8_t colourByte(uint32_t colour, int index) {
  return static_cast<uint8_t>(colour >> (8 * index));
}

inline constexpr uint32_t kMaxColourDistance = kColourBytes * 255;

/// The sum of the absolute differences of the colour bytes.
inline uint32_t colourDistance(uint32_t a, uint32_t b) {
  const auto difference = [=](int i) { return std::abs(colourByte(a, i) - colourByte(b, i)); };
  return difference(0) + difference(1) + difference(2);
}

inline int64_t pixelCount(const PackedImage& image) { return int64_t{image.rows()} * image.cols(); }

}  // namespace vopa
