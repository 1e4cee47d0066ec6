#pragma once

#include <concepts>
#include <limits>
#include <utility>

namespace vopa {

/// `value` truncated towards zero and held within the range of `Int`; NaN gives 0. The way from a
/// float of unknown range to an integer: a plain cast is undefined there and differs between CPUs.
template <std::integral Int, std::floating_point Float>
constexpr Int saturateCast(Float value) {
  using Limits = std::numeric_limits<Int>;
  if (value >= static_cast<Float>(Limits::max())) return Limits::max();
  if (value <= static_cast<Float>(Limits::min())) return Limits::min();
  return value == value ? static_cast<Int>(value) : Int{0};
}

/// `value` held within the range of `Int`.
template <std::integral Int, std::integral From>
constexpr Int saturateCast(From value) {
  using Limits = std::numeric_limits<Int>;
  if (std::cmp_greater(value, Limits::max())) return Limits::max();
  if (std::cmp_less(value, Limits::min())) return Limits::min();
  return static_cast<Int>(value);
}

}  // namespace vopa
