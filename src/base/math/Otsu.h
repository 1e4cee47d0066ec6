#pragma once

#include <cstdint>

namespace vopa {

struct OtsuResult {
  /// Halfway between the largest value of the lower class and the smallest of the upper one.
  float threshold = 0;
  /// The square root of the variance between the two classes.
  float betweenClassSigma = 0;
};

/// Otsu's split of `count` values into the two classes that differ most, without binning them.
///
/// Reorders the array: NaNs are logged and overwritten, and the rest is sorted. Up to two values
/// give their mean with a sigma of 0; no values give zeros, and so does null, which is logged.
OtsuResult getOtsuSmoothResult(float* values, uint32_t count);

}  // namespace vopa
