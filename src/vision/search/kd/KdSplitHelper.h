#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "vision/search/DescriptorStore.h"
#include "vision/search/kd/elements.h"

namespace vopa {

/// Chooses the splits of the kd-trees over byte descriptors, of which it reads the first `length`
/// bytes. It keeps its scratch memory between calls, so it serves one build at a time.
class KdSplitHelper {
 public:
  using Element = uint8_t;

  /// A split with ids on both sides. Nothing for fewer than two ids, for descriptors that are all
  /// alike, and when an id has no descriptor.
  ///
  /// Up to 1000 ids are cut at the median of the dimension with the largest variance among those
  /// that leave neither side more than half the next power of two, so that they fit an implicit
  /// tree; failing that, of all dimensions. More ids are cut where they divide most evenly.
  std::optional<ByteSplit> chooseSplit(const DescriptorStore& owner, std::span<const uint32_t> ids,
                                       uint8_t length);

  /// Cuts two descriptors halfway along the first dimension in which they differ most.
  static std::optional<ByteSplit> splitPair(const DescriptorStore& owner, uint32_t first,
                                            uint32_t second, uint8_t length);

  /// Moves the ids of the lower side to the front and returns their number. Every id has a
  /// descriptor.
  static size_t partition(const DescriptorStore& owner, std::span<uint32_t> ids, ByteSplit split);

  /// Whether chooseSplit() would find a split.
  static bool hasDistinctDescriptors(const DescriptorStore& owner, std::span<const uint32_t> ids,
                                     uint8_t length);

 private:
  std::optional<ByteSplit> splitByVariance(uint8_t length);
  std::optional<ByteSplit> splitByHistogram(uint8_t length);

  /// Those of the ids being split.
  std::vector<const uint8_t*> mDescriptors;
  /// Their values in one dimension.
  std::vector<uint8_t> mValues;
  /// 256 counters for each dimension.
  std::vector<uint32_t> mHistogram;
};

}  // namespace vopa
