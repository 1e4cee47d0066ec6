#pragma once

#include <cstdint>

#include "base/math/scalar.h"
#include "base/math/smallVectors.h"

namespace vopa {

/// A pixel position. Like all integer geometry it keeps the low 16 bits of what it is given.
struct Point {
  int16_t x = 0;
  int16_t y = 0;

  constexpr Point() = default;
  constexpr Point(int column, int row)
      : x(static_cast<int16_t>(column)), y(static_cast<int16_t>(row)) {}

  constexpr bool operator==(const Point&) const = default;
};

inline constexpr Point zeroPoint;

/// The nearest pixel, halves rounded up; NaN gives 0.
inline Point roundPoint(const Vector2f& p) { return {roundHalfUp(p.x), roundHalfUp(p.y)}; }

}  // namespace vopa
