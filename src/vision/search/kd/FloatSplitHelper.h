#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "vision/search/DescriptorStore.h"
#include "vision/search/kd/elements.h"

namespace vopa {

/// What KdSplitHelper is to bytes, for descriptors of `length` floats.
struct FloatSplitHelper {
  using Element = float;

  /// A set that varies most in a later dimension is not split.
  static constexpr uint16_t kLastSplitDimension = 128;

  /// Cuts the dimension of largest variance beside its median, with ids on both sides. Nothing when
  /// no dimension varies or an id has no descriptor.
  static std::optional<KdSplit<float>> chooseSplit(const DescriptorStore& owner,
                                                   std::span<const uint32_t> ids, uint8_t length);

  /// Moves the ids of the lower side to the front and returns their number. Both sides keep their
  /// order. Every id has a descriptor.
  static size_t partition(const DescriptorStore& owner, std::span<uint32_t> ids,
                          KdSplit<float> split);

  /// The middle of the gap beside the median of finite `values` (at least one), which it reorders.
  static float splitThreshold(std::span<float> values);
};

}  // namespace vopa
