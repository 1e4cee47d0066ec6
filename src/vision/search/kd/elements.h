#pragma once

#include <cstddef>
#include <cstdint>

#include "base/core/memory.h"

namespace vopa {

/// An element of a descriptor, whose bytes need not be aligned.
template <class Element>
Element elementAt(const uint8_t* descriptor, size_t index) {
  return loadUnaligned<Element>(descriptor + index * sizeof(Element));
}

/// The test at an inner node of a kd-tree.
template <class Element>
struct KdSplit {
  uint16_t dimension;
  /// The largest value that goes to the lower child.
  Element threshold;

  bool isUpper(const uint8_t* descriptor) const {
    return elementAt<Element>(descriptor, dimension) > threshold;
  }

  /// The squared distance to the splitting plane: nothing on its far side is nearer.
  float splitDistance(const uint8_t* descriptor) const {
    const auto difference = threshold - elementAt<Element>(descriptor, dimension);
    return static_cast<float>(difference * difference);
  }

  friend bool operator==(const KdSplit&, const KdSplit&) = default;
};

using ByteSplit = KdSplit<uint8_t>;

/// The squared distance of two descriptors. Once it has reached `limit` it may be left incomplete.
template <class Element>
float squaredDistance(const uint8_t* a, const uint8_t* b, size_t length, float limit);

/// Exact: the largest sum, of 255 bytes, is below 2^24.
template <>
inline float squaredDistance<uint8_t>(const uint8_t* a, const uint8_t* b, size_t length, float) {
  constexpr size_t kBlock = 16;
  const auto sumOver = [&](size_t first, size_t count) {
    int32_t sum = 0;
    for (size_t i = 0; i < count; ++i) {
      const auto difference = static_cast<int16_t>(a[first + i] - b[first + i]);
      sum += difference * difference;
    }
    return sum;
  };
  if (length == kBlock) return static_cast<float>(sumOver(0, kBlock));
  return static_cast<float>(sumOver(0, length));
}

template <>
inline float squaredDistance<float>(const uint8_t* a, const uint8_t* b, size_t length,
                                    float limit) {
  float sum = 0;
  for (size_t i = 0; i < length; ++i) {
    const float difference = elementAt<float>(a, i) - elementAt<float>(b, i);
    sum += difference * difference;
    if (!(sum < limit)) break;
  }
  return sum;
}

}  // namespace vopa
