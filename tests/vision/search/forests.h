/*
 * Supplies the forest tests with descriptors, short calls and results that can be compared and
 * printed. A Table owns the rows while its store holds pointers into them, so the Table must
 * outlive the forests and references that use the store. Tests build a forest on that store, fill
 * it through add or tryAdd and read it back with nearest or idsMet, which search all groups of
 * component 0.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "support/Random.h"
#include "vision/search/PackedKDForestB.h"
#include "vision/search/PlainKDForestByte.h"
#include "vision/search/PlainKDForestFloat.h"
#include "vision/search/PointerlessKDForestB.h"

namespace vopa::test {

using Ids = std::vector<uint32_t>;
using KdForests =
    testing::Types<PointerlessKDForestB, PackedKDForestB, PlainKDForestByte, PlainKDForestFloat>;

inline constexpr float kAnyDistance = std::numeric_limits<float>::max();
inline constexpr int32_t kAllChecks = std::numeric_limits<int32_t>::max();

template <class ForestType>
using ElementOf =
    std::conditional_t<std::is_same_v<ForestType, PlainKDForestFloat>, float, uint8_t>;

/// One value of `Element`s, usable as a query.
template <class Element = uint8_t>
class Value {
 public:
  explicit Value(std::vector<Element> elements) : mElements(std::move(elements)) {}
  // A descriptor reference is a pointer to a pointer, so the inner pointer needs a place in this
  // object. It is set anew at each conversion, which keeps copies correct, and the reference is
  // valid only as long as the Value lives.
  operator DescriptorRef() const {
    return &(mBytes = reinterpret_cast<const uint8_t*>(mElements.data()));
  }

 private:
  std::vector<Element> mElements;
  mutable const uint8_t* mBytes = nullptr;
};

/// A store whose ids are the indices of `rows`.
template <class Element = uint8_t>
struct Table {
  std::vector<std::vector<Element>> rows;
  DescriptorStore store;
  /// Those of a forest with two components, and with one.
  std::array<uint8_t, 2> lengths;
  std::span<const uint8_t> length() const { return std::span(lengths).first(1); }

  explicit Table(std::vector<std::vector<Element>> values)
      : rows(std::move(values)), store(static_cast<uint32_t>(rows.size()), 1) {
    // There must be at least one row, and the length of the first, at most 255, stands for all.
    lengths.fill(static_cast<uint8_t>(rows[0].size()));
    // begin(0) here and in drop() relies on this first block having number 0.
    EXPECT_EQ(store.add(0, store.slotsPerFrame()), 0u);
    for (size_t id = 0; id < rows.size(); ++id) {
      store.begin(0)[id] = reinterpret_cast<const uint8_t*>(rows[id].data());
    }
  }

  /// Whole numbers up to `largest`, so that float distances are exact too.
  static Table random(size_t count, size_t length, int largest = 255) {
    // The fixed seed gives equal arguments equal rows.
    Random random(7);
    std::vector<std::vector<Element>> values(count, std::vector<Element>(length));
    for (auto& row : values) {
      for (Element& element : row) element = static_cast<Element>(random.integer(0, largest));
    }
    return Table(std::move(values));
  }

  DescriptorRef operator[](uint32_t id) const { return store.descriptorAt(id); }
  // The row itself stays, so distance() still works for a dropped id.
  void drop(uint32_t id) { store.begin(0)[id] = nullptr; }

  // The largest sum for bytes, 255 * 65025 = 16581375, is below 2^24, so the cast to float is
  // exact.
  float distance(uint32_t a, uint32_t b) const {
    double sum = 0;
    for (size_t d = 0; d < rows[a].size(); ++d) {
      const double difference = static_cast<double>(rows[a][d]) - rows[b][d];
      sum += difference * difference;
    }
    return static_cast<float>(sum);
  }
};

inline Ids idRange(uint32_t first, uint32_t end) {
  Ids ids(end - first);
  std::iota(ids.begin(), ids.end(), first);
  return ids;
}

inline bool tryAdd(Forest& forest, Ids ids, uint32_t group = 0, uint32_t component = 0,
                   uint8_t buildDepth = Forest::kFullDepth, uint8_t length = 0) {
  // Forest::add takes the component before the group, the reverse of the order here.
  return forest.add(ids, component, group, buildDepth, length);
}

template <class... Arguments>
void add(Forest& forest, const Ids& ids, Arguments... arguments) {
  EXPECT_TRUE(tryAdd(forest, ids, arguments...));
}

struct Found {
  uint32_t id;
  float radius;

  friend bool operator==(const Found&, const Found&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Found& found) {
    return out << "id " << found.id << " at " << found.radius;
  }
};

/// In all groups of component 0.
inline Found nearest(const Forest& forest, DescriptorRef query, float radius = kAnyDistance,
                     int32_t checks = kAllChecks) {
  // Holds the limit before the search and the result after it; without a match the id stays kNoId.
  Found found{kNoId, radius};
  forest.nearest(query, 0, 0, kNoId, checks, found.id, found.radius);
  return found;
}

inline Ids sortedIds(const KnnHeap& heap) {
  Ids ids;
  for (const KnnHeap::Entry& entry : heap.entries) ids.push_back(entry.id);
  std::sort(ids.begin(), ids.end());
  return ids;
}

/// The ids that a search of all groups of component 0 meets, sorted.
inline Ids idsMet(const Forest& forest, DescriptorRef query, int32_t checks = kAllChecks) {
  // So large a heap has no need to push anything out, and an id met twice is listed twice.
  KnnHeap heap(kAllChecks);
  forest.nearestK(query, 0, 0, kNoId, checks, heap);
  return sortedIds(heap);
}

inline std::string saved(const Forest& forest) {
  std::ostringstream out;
  forest.save(out);
  return out.str();
}

inline bool load(Forest& forest, const std::string& bytes) {
  std::istringstream in(bytes);
  return forest.load(in);
}

}  // namespace vopa::test
