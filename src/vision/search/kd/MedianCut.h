#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <span>

namespace vopa {

/// How the values of one dimension lie around their median, the value of rank `count / 2`.
template <class Element>
struct MedianCensus {
  Element median;
  size_t count;
  size_t less = 0;
  size_t greater = 0;
  /// The median's neighbours among the values, where it has any.
  Element below = std::numeric_limits<Element>::lowest();
  Element above = std::numeric_limits<Element>::max();

  static MedianCensus of(std::span<const Element> values, Element median) {
    MedianCensus census{median, values.size()};
    for (const Element value : values) {
      census.less += value < median;
      census.greater += value > median;
      census.below = std::max(census.below, value < median ? value : census.below);
      census.above = std::min(census.above, value > median ? value : census.above);
    }
    return census;
  }
};

/// The gap beside the median that divides the values most evenly; of two such, the wider.
template <class Element>
struct MedianCut {
  /// The values on either side of the gap; equal when all values are.
  Element low;
  Element high;
  bool medianIsUpper;
  /// How many more values one side has than the other.
  size_t imbalance;

  static MedianCut of(const MedianCensus<Element>& census) {
    const auto& [median, count, less, greater, below, above] = census;
    if (less + greater == 0) return {median, median, false, count};
    const bool upper = less == greater ? median - below > above - median : less > greater;
    if (upper) return {below, median, true, count - 2 * less};
    return {median, above, false, count - 2 * greater};
  }
};

}  // namespace vopa
