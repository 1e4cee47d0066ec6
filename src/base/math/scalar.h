#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "base/math/saturate.h"

namespace vopa {

inline constexpr float kPi = 3.14159265f;
inline constexpr float kHalfPi = 1.5707964f;

/// The library's own sine of an angle in radians, good to about 1e-6 over the first few turns.
/// Keypoints and transforms depend on its exact bits, which are the same on every CPU.
inline float fastSin(float x) {
  constexpr float kTwoOverPi = 0.63661975f;
  const float magnitude = std::abs(x);
  const int32_t quadrant = saturateCast<int32_t>(magnitude * kTwoOverPi);
  const int32_t odd = quadrant & 1;
  float r = std::fma(-static_cast<float>(quadrant), kHalfPi, magnitude);
  r = std::fma(-static_cast<float>(odd), kHalfPi, r);
  if (((odd ^ (quadrant >> 1) ^ (x < 0 ? 1 : 0)) & 1) != 0) r = -r;

  const float r2 = r * r;
  const float low = std::fma(-0.16664831f * r, r2, 0.9999966f * r);
  const float high = std::fma(-0.00018365f * r, r2, 0.00830636f * r);
  return std::fma(high, r2 * r2, low);
}

/// The cosine to go with fastSin(). fastCos(0) is 0.99999923, not 1.
inline float fastCos(float x) { return fastSin(x + kHalfPi); }

/// 1 / sqrt(x) to within a few units in the last place; large but finite for 0.
inline float fastInvSqrt(float x) {
  const auto halvedBits = static_cast<uint32_t>(std::bit_cast<int32_t>(x) >> 1);
  float y = std::bit_cast<float>(0x5f3759dfu - halvedBits);
  for (int step = 0; step < 3; ++step) y *= 1.5f - 0.5f * x * y * y;
  return y;
}

inline float invSqrt(float x) { return fastInvSqrt(x); }

constexpr float reciprocal(float x) { return 1.0f / x; }

/// The smaller and the larger of two values; `a` when either is NaN.
template <class T>
constexpr T minOf(T a, T b) {
  return a >= b ? b : a;
}
template <class T>
constexpr T maxOf(T a, T b) {
  return a <= b ? b : a;
}

inline float absDiff(float a, float b) { return std::abs(a - b); }

/// The magnitude of the difference after it has wrapped to 32 bits.
constexpr uint32_t absDiff(int32_t a, int32_t b) {
  const uint32_t difference = static_cast<uint32_t>(a) - static_cast<uint32_t>(b);
  return static_cast<int32_t>(difference) < 0 ? 0u - difference : difference;
}

/// floor(x + 0.5), held within the range of `int32_t`; NaN gives 0.
inline int32_t roundHalfUp(float x) { return saturateCast<int32_t>(std::floor(x + 0.5f)); }

/// a * b - c * d without the cancellation of the plain form: exactly 0 for equal products.
inline float differenceOfProducts(float a, float b, float c, float d) {
  const float cd = c * d;
  return std::fma(a, b, -cd) + std::fma(-c, d, cd);
}

/// A draw from the C library's rand(), below `n`. For 0 it is the raw draw.
uint32_t randomBelow(uint32_t n);

}  // namespace vopa
