#pragma once

#include <cstdint>
#include <limits>

#include "vision/search/BoundedHeap.h"

namespace vopa {

/// What Forest::nearestK() fills: the nearest ids met so far. Distances, `radius` and `worst` are
/// in the unit of the forest that is searched.
struct KnnHeap {
  struct Entry {
    float distance;
    uint32_t id;
  };

  /// How many neighbours are wanted, and below which distance.
  int32_t requested;
  float radius;
  /// The most entries that the heap takes; none when it is 0 or less.
  int32_t capacity;
  /// A candidate enters only below this: the radius until the heap is full, then its largest entry.
  float worst;
  /// In heap order, not sorted.
  BoundedHeap<Entry> entries;

  explicit KnnHeap(int32_t k, float maxDistance = std::numeric_limits<float>::max())
      : requested(k), radius(maxDistance), capacity(k), worst(maxDistance) {}

  int32_t count() const { return static_cast<int32_t>(entries.size()); }

  /// Starts afresh from `requested` and `radius`.
  void reset() {
    entries.clear();
    capacity = requested;
    worst = radius;
  }

  /// Whether the candidate entered.
  bool push(float distance, uint32_t id) {
    if (capacity <= 0 || !(distance < worst)) return false;
    entries.push({distance, id}, static_cast<size_t>(capacity));
    if (count() == capacity) worst = entries.largest().distance;
    return true;
  }
};

}  // namespace vopa
