#pragma once

#include <cstdint>

namespace vopa {

/// The D65 white point, on the scale of srgbToXyz().
inline constexpr float kWhitePointX = 95.047f;
inline constexpr float kWhitePointY = 100.0f;
inline constexpr float kWhitePointZ = 108.883f;

/// The CIELAB companding function of a coordinate divided by the white point's: the cube root, with
/// a linear toe near black.
float cielabF(float t);

/// CIE XYZ of an sRGB colour, scaled so that white has Y = 100.
void srgbToXyz(uint8_t red, uint8_t green, uint8_t blue, float* x, float* y, float* z);

/// The Euclidean distance of two colours (L, a, b).
float labDistance(const float a[3], const float b[3]);

}  // namespace vopa
