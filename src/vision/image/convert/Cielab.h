#pragma once

#include <cstdint>

namespace vopa {

/// The D65 white point, on the scale of srgbToXyz().
inline constexpr float kWhitePointX = 95.047f;
inline constexpr float kWhitePointY = 100.0f;
inline constexpr float kWhitePointZ = 108.883f;

/// sRGB encodes intensity with a straight line up to this value and with a power curve above it.
inline constexpr float kSrgbToeEnd = 0.04045f;
inline constexpr float kSrgbToeSlope = 12.92f;

/// Likewise cielabF() is a straight line up to this value and the cube root above it.
inline constexpr float kCielabToeEnd = 0.008856452f;
inline constexpr float kCielabToeSlope = 7.787037f;
inline constexpr float kCielabToeOffset = 0.13793103f;

struct Xyz {
  float x;
  float y;
  float z;
};

/// The linear intensity of an sRGB value, both from 0 to 1.
float srgbToLinear(float encoded);

/// CIE XYZ of linear intensities, scaled so that (1, 1, 1) has Y = 100.
constexpr Xyz linearRgbToXyz(float red, float green, float blue) {
  return {41.24f * red + 35.76f * green + 18.05f * blue,
          21.26f * red + 71.52f * green + 7.22f * blue,
          1.93f * red + 11.92f * green + 95.05f * blue};
}

/// CIE XYZ of an sRGB colour, scaled so that white has Y = 100.
void srgbToXyz(uint8_t red, uint8_t green, uint8_t blue, float* x, float* y, float* z);

/// The CIELAB companding function of a coordinate divided by the white point's.
float cielabF(float t);

/// The Euclidean distance of two colours (L, a, b).
float labDistance(const float a[3], const float b[3]);

}  // namespace vopa
