/*
 * Decides where a kd-tree over floats cuts a set of ids, and parts the ids by such a cut.
 * chooseSplit() sums up the dimensions over the whole set, takes the one with the widest spread,
 * copies its values and lets splitThreshold() place the cut beside their median. partition() then
 * applies a split to the ids in place. Nothing is kept between calls. partition() relies on a
 * descriptor behind each id and does not test for it, while chooseSplit() does.
 */
#include "vision/search/kd/FloatSplitHelper.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "vision/search/kd/MedianCut.h"

namespace vopa {
namespace {

struct Moments {
  float sum = 0;
  float squares = 0;
  /// Rounding can give a constant dimension a spread, so this is noted apart.
  bool varies = false;
};

/// A dimension with an infinite or NaN value has a spread of NaN, and is never chosen.
std::optional<uint16_t> chooseSplitDimension(const DescriptorStore& owner,
                                             std::span<const uint32_t> ids, size_t length) {
  std::vector<Moments> moments(length);
  const uint8_t* first = *owner.descriptorAt(ids[0]);
  for (const uint32_t id : ids) {
    const uint8_t* descriptor = *owner.descriptorAt(id);
    for (size_t d = 0; d < length; ++d) {
      const auto value = elementAt<float>(descriptor, d);
      moments[d].sum += value;
      moments[d].squares = std::fma(value, value, moments[d].squares);
      moments[d].varies |= std::bit_cast<uint32_t>(value) != elementAt<uint32_t>(first, d);
    }
  }

  std::optional<uint16_t> widest;
  float largest = 0;
  for (size_t d = 0; d < length; ++d) {
    const auto& [sum, squares, varies] = moments[d];
    // This is the variance times the squared number of ids, which ranks the dimensions alike
    // without a division. For the values 1 and 3 it is 2 * 10 - 4 * 4 = 4.
    const float spread = std::fma(static_cast<float>(ids.size()), squares, -(sum * sum));
    // Being strict, the comparison keeps the first of equally wide dimensions.
    if (varies && spread > largest) {
      largest = spread;
      widest = static_cast<uint16_t>(d);
    }
  }
  return widest;
}

}  // namespace

std::optional<KdSplit<float>> FloatSplitHelper::chooseSplit(const DescriptorStore& owner,
                                                            std::span<const uint32_t> ids,
                                                            uint8_t length) {
  // Must come first, as the reads that follow do not test for a null descriptor.
  if (ids.size() < 2 || !owner.hasDescriptors(ids)) return std::nullopt;
  const std::optional<uint16_t> dimension = chooseSplitDimension(owner, ids, length);
  // The next widest dimension is not tried instead.
  if (!dimension || *dimension > kLastSplitDimension) return std::nullopt;

  std::vector<float> values(ids.size());
  std::transform(ids.begin(), ids.end(), values.begin(), [&, d = *dimension](uint32_t id) {
    return elementAt<float>(*owner.descriptorAt(id), d);
  });
  return KdSplit<float>{*dimension, splitThreshold(values)};
}

size_t FloatSplitHelper::partition(const DescriptorStore& owner, std::span<uint32_t> ids,
                                   KdSplit<float> split) {
  const auto isLower = [&](uint32_t id) { return !split.isUpper(*owner.descriptorAt(id)); };
  return static_cast<size_t>(std::stable_partition(ids.begin(), ids.end(), isLower) - ids.begin());
}

float FloatSplitHelper::splitThreshold(std::span<float> values) {
  const auto median = values.begin() + std::ssize(values) / 2;
  std::nth_element(values.begin(), median, values.end());
  const auto cut = MedianCut<float>::of(MedianCensus<float>::of(values, *median));
  // The middle of neighbouring or huge values can round to the upper one or overflow.
  const float middle = (cut.low + cut.high) * 0.5f;
  // The result is at least low and strictly below high. Between 1 and 2 it is 1.5; where the sum
  // overflows to infinity it is low.
  return cut.low <= middle && middle < cut.high ? middle : cut.low;
}

}  // namespace vopa
