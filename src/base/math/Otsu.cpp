/*
 * Finds the threshold between two classes of floats. NaNs are dropped, up to two values are
 * answered directly, and the rest is sorted so that one pass with a running sum can try each
 * split.
 */
#include "base/math/Otsu.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <span>

#include "base/core/Logger.h"

namespace vopa {
namespace {

/// Overwrites each NaN with the last value and returns what remains.
std::span<float> removeNaNs(std::span<float> values) {
  size_t count = values.size();
  for (size_t i = 0; i < count;) {
    if (std::isnan(values[i])) {
      VOPA_LOG_INFO_AT("Otsu.cpp", 203, "getOtsuSmoothResult", "Not a number encountered\n");
      // The index stays put, because the value moved in from the end may be NaN too.
      values[i] = values[--count];
    } else {
      ++i;
    }
  }
  return values.first(count);
}

OtsuResult bestSplit(std::span<const float> sorted) {
  const uint64_t count = sorted.size();
  const float mean =
      std::accumulate(sorted.begin(), sorted.end(), 0.0f) / static_cast<float>(count);

  float largestVariance = -1;
  size_t split = 0;
  float lowerSum = 0;
  for (size_t lowerCount = 1; lowerCount < count; ++lowerCount) {
    lowerSum += sorted[lowerCount - 1];
    const float excess = lowerSum - static_cast<float>(lowerCount) * mean;
    // For 0, 0, 4, 4 the mean is 2; the split after two values has excess -4 and variance 16 / 4 =
    // 4, so the threshold is 2 and the sigma 2.
    const float variance = excess * excess / static_cast<float>(lowerCount * (count - lowerCount));
    if (variance > largestVariance) {
      largestVariance = variance;
      split = lowerCount;
    }
  }
  // No split is taken when the mean is NaN, as with both infinities present.
  if (split == 0) return {};
  return {(sorted[split - 1] + sorted[split]) * 0.5f, std::sqrt(largestVariance)};
}

}  // namespace

OtsuResult getOtsuSmoothResult(float* values, uint32_t count) {
  if (!values) {
    VOPA_LOG_ERROR_AT("Otsu.cpp", 195, "getOtsuSmoothResult", "Input array is null\n");
    return {};
  }
  const std::span<float> numbers = removeNaNs({values, count});
  if (numbers.empty()) return {};
  if (numbers.size() == 1) return {numbers[0], 0};
  if (numbers.size() == 2) return {(numbers[0] + numbers[1]) * 0.5f, 0};
  if (!std::is_sorted(numbers.begin(), numbers.end())) std::sort(numbers.begin(), numbers.end());
  return bestSplit(numbers);
}

}  // namespace vopa
