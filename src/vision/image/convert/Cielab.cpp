/*
 * Converts sRGB bytes to CIE XYZ through a table of linear intensities, and supplies CIELAB's
 * companding curve and colour distance.
 */
#include "vision/image/convert/Cielab.h"

#include <array>
#include <cmath>

namespace vopa {
namespace {

const std::array<float, 256>& linearLevels() {
  // Filled once, on the first call, even when several threads arrive together.
  static const std::array<float, 256> kLevels = [] {
    std::array<float, 256> levels{};
    for (size_t i = 0; i < levels.size(); ++i) {
      levels[i] = srgbToLinear(static_cast<float>(i) / 255);
    }
    return levels;
  }();
  return kLevels;
}

}  // namespace

float srgbToLinear(float encoded) {
  // Byte 10 (0.0392) still falls on the straight line, byte 11 (0.0431) on the power curve.
  return encoded > kSrgbToeEnd ? std::pow((encoded + 0.055f) / 1.055f, 2.4f)
                               : encoded / kSrgbToeSlope;
}

void srgbToXyz(uint8_t red, uint8_t green, uint8_t blue, float* x, float* y, float* z) {
  const auto& linear = linearLevels();
  const Xyz xyz = linearRgbToXyz(linear[red], linear[green], linear[blue]);
  *x = xyz.x;
  *y = xyz.y;
  *z = xyz.z;
}

float cielabF(float t) {
  // A negative t takes the straight line too, where pow() would give NaN.
  return t > kCielabToeEnd ? std::pow(t, 0.33333334f) : kCielabToeSlope * t + kCielabToeOffset;
}

float labDistance(const float a[3], const float b[3]) {
  float squared = 0;
  for (int i = 0; i < 3; ++i) squared += (a[i] - b[i]) * (a[i] - b[i]);
  return std::sqrt(squared);
}

}  // namespace vopa
