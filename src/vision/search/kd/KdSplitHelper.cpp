/*
 * Picks the dimension and threshold at which a set of byte descriptors is cut in two, and reorders
 * ids to match. Smaller sets try dimensions by falling variance and stop at the first cut that is
 * even enough; larger ones count the byte values and compare the cuts of all dimensions. Both
 * reduce a dimension to a census around its median, from which MedianCut takes the gap to cut in.
 * chooseSplit() fills mDescriptors, which both then read.
 */
#include "vision/search/kd/KdSplitHelper.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <utility>

#include "vision/search/kd/MedianCut.h"

namespace vopa {
namespace {

// medianOf() counts in 16 bits, so this must stay below 65536.
constexpr size_t kMaxItemsByVariance = 1000;
constexpr size_t kByteValues = 256;
constexpr size_t kMaxLength = 256;

using ByteCensus = MedianCensus<uint8_t>;
using ByteCut = MedianCut<uint8_t>;

// The half is rounded down: between 10 and 11 the threshold is 10, so the split parts them only if
// a value equal to the threshold counts as lower.
ByteSplit splitBetween(size_t dimension, int a, int b) {
  return {static_cast<uint16_t>(dimension), static_cast<uint8_t>((a + b) / 2)};
}

/// The dimensions of a set of descriptors, to be taken in order of falling variance.
class DimensionsBySpread {
 public:
  DimensionsBySpread(std::span<const uint8_t* const> descriptors, size_t length) : mCount(length) {
    std::array<uint32_t, kMaxLength> sums;
    std::array<uint32_t, kMaxLength> squares;
    std::fill_n(sums.begin(), length, 0);
    std::fill_n(squares.begin(), length, 0);
    for (const uint8_t* descriptor : descriptors) {
      for (size_t d = 0; d < length; ++d) {
        sums[d] += descriptor[d];
        squares[d] += static_cast<uint16_t>(descriptor[d] * descriptor[d]);
      }
    }
    for (size_t d = 0; d < length; ++d) {
      // The variance times the squared count, in whole numbers, so it is 0 exactly for a constant
      // dimension. The values 1 and 3 give 2 * 10 - 4 * 4 = 4.
      mSpreads[d] = uint64_t{descriptors.size()} * squares[d] - uint64_t{sums[d]} * sums[d];
      mDimensions[d] = static_cast<uint8_t>(d);
    }
  }

  /// Nothing once only constant dimensions are left.
  std::optional<uint8_t> takeWidest() {
    size_t widest = 0;
    uint64_t largest = 0;
    for (size_t i = 0; i < mCount; ++i) {
      widest = mSpreads[i] > largest ? i : widest;
      largest = std::max(largest, mSpreads[i]);
    }
    if (largest == 0) return std::nullopt;
    --mCount;
    // The last entry fills the hole, so later ties need not go to the lowest dimension.
    mSpreads[widest] = mSpreads[mCount];
    return std::exchange(mDimensions[widest], mDimensions[mCount]);
  }

 private:
  size_t mCount;
  std::array<uint64_t, kMaxLength> mSpreads;
  std::array<uint8_t, kMaxLength> mDimensions;
};

/// Found bit by bit: counting has no branch to mispredict, and vectorises.
uint8_t medianOf(std::span<const uint8_t> values) {
  uint8_t median = 0;
  for (int bit = 0x80; bit != 0; bit >>= 1) {
    const auto trial = static_cast<uint8_t>(median | bit);
    uint16_t less = 0;
    for (const uint8_t value : values) less += value < trial;
    // A bit stays while at most half the values lie below the trial, which ends at the value of
    // rank count / 2. For 3, 5, 9, 9 the trials 8 and 9 pass with 2 below, while 12 and 10 fail
    // with 4.
    median = less <= values.size() / 2 ? trial : median;
  }
  return median;
}

ByteCensus censusOfHistogram(const uint32_t* counters, size_t count) {
  ByteCensus census{0, count};
  // The counters must add up to `count`, at least one; the loop then stops before it runs past
  // value 255.
  for (; census.less + counters[census.median] <= count / 2; ++census.median) {
    if (counters[census.median] != 0) census.below = census.median;
    census.less += counters[census.median];
  }
  census.greater = count - census.less - counters[census.median];
  if (census.greater != 0) {
    census.above = census.median + 1;
    while (counters[census.above] == 0) ++census.above;
  }
  return census;
}

/// Smaller is better: the more even cut, then the wider gap, then the median on the lower side.
auto rankOf(const ByteCut& cut) {
  // The bytes are subtracted as int, so a wider gap gives a more negative number and ranks first.
  return std::tuple(cut.imbalance, cut.low - cut.high, cut.medianIsUpper);
}

}  // namespace

std::optional<ByteSplit> KdSplitHelper::chooseSplit(const DescriptorStore& owner,
                                                    std::span<const uint32_t> ids, uint8_t length) {
  if (ids.size() < 2) return std::nullopt;
  if (ids.size() == 2) return splitPair(owner, ids[0], ids[1], length);

  mDescriptors.resize(ids.size());
  for (size_t i = 0; i < ids.size(); ++i) {
    mDescriptors[i] = *owner.descriptorAt(ids[i]);
    if (!mDescriptors[i]) return std::nullopt;
  }
  return ids.size() <= kMaxItemsByVariance ? splitByVariance(length) : splitByHistogram(length);
}

std::optional<ByteSplit> KdSplitHelper::splitPair(const DescriptorStore& owner, uint32_t first,
                                                  uint32_t second, uint8_t length) {
  const uint8_t* a = *owner.descriptorAt(first);
  const uint8_t* b = *owner.descriptorAt(second);
  if (!a || !b) return std::nullopt;
  size_t widest = 0;
  int largest = 0;
  for (size_t d = 0; d < length; ++d) {
    const int difference = std::abs(a[d] - b[d]);
    widest = difference > largest ? d : widest;
    largest = std::max(largest, difference);
  }
  if (largest == 0) return std::nullopt;
  return splitBetween(widest, a[widest], b[widest]);
}

std::optional<ByteSplit> KdSplitHelper::splitByVariance(uint8_t length) {
  const size_t count = mDescriptors.size();
  // The larger side has (count + imbalance) / 2 values, so an imbalance up to the slack keeps it
  // within half the next power of two. Six values have a slack of 2: 4 and 2 pass, 5 and 1 do not.
  const size_t slack = std::bit_ceil(count) - count;
  mValues.resize(count);

  std::optional<ByteSplit> fallback;
  DimensionsBySpread dimensions(mDescriptors, length);
  while (const std::optional<uint8_t> dimension = dimensions.takeWidest()) {
    std::transform(mDescriptors.begin(), mDescriptors.end(), mValues.begin(),
                   [d = *dimension](const uint8_t* descriptor) { return descriptor[d]; });
    const ByteCut cut = ByteCut::of(ByteCensus::of(mValues, medianOf(mValues)));
    const ByteSplit split = splitBetween(*dimension, cut.low, cut.high);
    if (cut.imbalance <= slack) return split;
    // The first dimension tried has the largest variance. With constant dimensions only, the loop
    // never runs and this stays empty.
    if (!fallback) fallback = split;
  }
  return fallback;
}

std::optional<ByteSplit> KdSplitHelper::splitByHistogram(uint8_t length) {
  const size_t count = mDescriptors.size();
  mHistogram.assign(length * kByteValues, 0);
  for (const uint8_t* descriptor : mDescriptors) {
    for (size_t d = 0; d < length; ++d) ++mHistogram[d * kByteValues + descriptor[d]];
  }

  std::optional<ByteSplit> split;
  // Ranks the same as the cut of a constant dimension, which therefore never wins; any other cut
  // has a smaller imbalance.
  ByteCut best{0, 0, false, count};
  for (size_t d = 0; d < length; ++d) {
    const ByteCut cut = ByteCut::of(censusOfHistogram(&mHistogram[d * kByteValues], count));
    if (rankOf(cut) < rankOf(best)) {
      best = cut;
      split = splitBetween(d, cut.low, cut.high);
    }
  }
  return split;
}

// Not std::partition: the order within the sides, which the leaf lists keep, must be our own.
size_t KdSplitHelper::partition(const DescriptorStore& owner, std::span<uint32_t> ids,
                                ByteSplit split) {
  const auto isUpper = [&](size_t i) { return split.isUpper(*owner.descriptorAt(ids[i])); };
  size_t lowerEnd = 0;
  size_t upperBegin = ids.size();
  while (true) {
    while (lowerEnd < upperBegin && !isUpper(lowerEnd)) ++lowerEnd;
    while (lowerEnd < upperBegin && isUpper(upperBegin - 1)) --upperBegin;
    if (lowerEnd == upperBegin) return lowerEnd;
    // Here ids[lowerEnd] is upper and ids[upperBegin - 1] is lower, so one swap settles both. An
    // upper u followed by the lower a and b becomes b, a, u.
    std::swap(ids[lowerEnd++], ids[--upperBegin]);
  }
}

bool KdSplitHelper::hasDistinctDescriptors(const DescriptorStore& owner,
                                           std::span<const uint32_t> ids, uint8_t length) {
  // Comparing with the first id is enough, as descriptors that all equal it equal each other.
  // Without ids the lambda never runs, so ids[0] is not read.
  return owner.hasDescriptors(ids) && std::any_of(ids.begin(), ids.end(), [&](uint32_t id) {
           return std::memcmp(*owner.descriptorAt(id), *owner.descriptorAt(ids[0]), length) != 0;
         });
}

}  // namespace vopa
