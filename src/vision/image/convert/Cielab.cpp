#include "vision/image/convert/Cielab.h"

#include <array>
#include <cmath>

namespace vopa {
namespace {

/// The linear intensity, 0 to 1, of each 8-bit sRGB level.
const std::array<float, 256>& linearLevels() {
  static const std::array<float, 256> kLevels = [] {
    std::array<float, 256> levels{};
    for (size_t i = 0; i < levels.size(); ++i) {
      const float encoded = static_cast<float>(i) / 255.0f;
      levels[i] =
          encoded > 0.04045f ? std::pow((encoded + 0.055f) / 1.055f, 2.4f) : encoded / 12.92f;
    }
    return levels;
  }();
  return kLevels;
}

}  // namespace

float cielabF(float t) {
  return t > 0.008856452f ? std::pow(t, 0.33333334f) : 7.787037f * t + 0.13793103f;
}

void srgbToXyz(uint8_t red, uint8_t green, uint8_t blue, float* x, float* y, float* z) {
  const auto& linear = linearLevels();
  const float r = linear[red];
  const float g = linear[green];
  const float b = linear[blue];
  *x = 41.24f * r + 35.76f * g + 18.05f * b;
  *y = 21.26f * r + 71.52f * g + 7.22f * b;
  *z = 1.93f * r + 11.92f * g + 95.05f * b;
}

float labDistance(const float a[3], const float b[3]) {
  float squared = 0;
  for (int i = 0; i < 3; ++i) squared += (a[i] - b[i]) * (a[i] - b[i]);
  return std::sqrt(squared);
}

}  // namespace vopa
