#pragma once

#include <algorithm>

#include "base/math/Vector.h"

// Tables that sample a curve at x = i / 4094 and repeat the last value in entry 4095, so that
// interpolation needs no special case at x = 1. Each is built on first use, by whichever thread
// comes first. If memory runs out the result is empty, and the next call tries again.

namespace vopa {

/// srgbToLinear() scaled to `maxValue`, which is 255 or 65535. Empty for any other.
const Vector<float>& get_sRGB_LUT_inverse(int maxValue);

/// cielabF().
const Vector<float>& get_Lab_f_LUT();

/// The curve of a table that is not empty, at an `x` from 0 to 1. Beyond that its end values hold.
inline float interpolateLUT(const Vector<float>& table, float x) {
  const auto intervals = static_cast<float>(table.size() - 2);
  const float position = x > 0 ? std::min(x * intervals, intervals) : 0;
  const int index = static_cast<int>(position);
  const float fraction = position - static_cast<float>(index);
  return table[index] * (1 - fraction) + table[index + 1] * fraction;
}

}  // namespace vopa
