// Loads any bytes into each kd-forest. What loads must survive searches and changes, keep track of
// its ids, and save itself as a stream that loads again.

#include <algorithm>
#include <array>
#include <limits>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "Fuzzer.h"
#include "support/Random.h"
#include "vision/search/PackedKDForestB.h"
#include "vision/search/PlainKDForestByte.h"
#include "vision/search/PlainKDForestFloat.h"
#include "vision/search/PointerlessKDForestB.h"

namespace vopa {
namespace {

constexpr uint32_t kIdCount = 48;
constexpr uint32_t kGroups = 2;
constexpr float kAnyDistance = std::numeric_limits<float>::max();
// Two components of four bytes each, which a forest has until a stream names others.
constexpr std::array<uint8_t, 2> kLengths{4, 4};

/// Long enough for any length that a stream can name, as bytes or as floats. Some are alike and
/// some are missing.
struct Descriptors {
  std::vector<std::vector<uint8_t>> values;
  DescriptorStore store{kIdCount, 1};

  Descriptors() {
    test::Random random(1);
    // The ids start at 0, so an id is also an index into values.
    VOPA_FUZZ_CHECK(store.add(0, kIdCount) == 0);
    for (uint32_t id = 0; id < kIdCount; ++id) {
      // Ids 3, 7, 11 and so on repeat their predecessor, which gives searches equal distances. The
      // mask below works on the top byte of each little-endian float. It leaves an exponent of at
      // most 135, so every magnitude stays below 512.
      values.push_back(id % 4 == 3 ? values.back() : random.bytes(255 * sizeof(float)));
      // Keeps the floats' squares finite.
      for (size_t i = 3; i < values[id].size(); i += sizeof(float)) values[id][i] &= 0xC3;
      // Ids 5, 21 and 37 stay without a descriptor. The stored pointers survive the growth of
      // values, because moving an inner vector keeps its buffer.
      if (id % 16 != 5) store.begin(0)[id] = values[id].data();
    }
  }
};

// Built once and kept until the program ends, since every forest refers to it.
const DescriptorStore& store() {
  static const Descriptors descriptors;
  return descriptors.store;
}

std::string saved(const Forest& forest) {
  std::ostringstream out;
  forest.save(out);
  return out.str();
}

/// The first and the last component of the first groups.
template <class Action>
void forSomePairs(const Forest& forest, const Action& action) {
  // With a single component the first is also the last, and the check keeps it from being visited
  // twice.
  for (uint32_t group = 0; group < kGroups; ++group) {
    action(0, group);
    if (forest.componentCount() > 1) action(forest.componentCount() - 1, group);
  }
}

void search(const Forest& forest) {
  forSomePairs(forest, [&](uint32_t component, uint32_t group) {
    // Picks an id from 0 to 4, all of which have descriptors. Id 5 would be the first without one.
    const DescriptorRef query = store().descriptorAt(component % 4 + group);
    for (const int32_t checks : {1, 3, std::numeric_limits<int32_t>::max()}) {
      uint32_t bestId = kNoId;
      float radius = kAnyDistance;
      forest.nearest(query, component, group, kNoId, checks, bestId, radius);
      KnnHeap heap(3);
      forest.nearestK(query, component, group, kNoId, checks, heap);
      VOPA_FUZZ_CHECK(heap.count() <= 3);
      std::vector<uint32_t> setAside;
      // Continues from the best id and radius that nearest left behind.
      forest.searchCandidates(query, component, group, checks, setAside, bestId, radius,
                              kAnyDistance);
      // A search may find nothing, but it must not return an id whose descriptor is missing.
      VOPA_FUZZ_CHECK(bestId == kNoId || *store().descriptorAt(bestId));
    }
    forest.findLeaf(query, component, group);
  });
}

void add(Forest& forest, uint32_t firstId, uint32_t count) {
  forSomePairs(forest, [&](uint32_t component, uint32_t group) {
    std::vector<uint32_t> ids(count);
    std::iota(ids.begin(), ids.end(), firstId);
    const bool complete = forest.add(ids, component, group, Forest::kFullDepth, 0);
    // Adding may fall short only if one of the ids has no descriptor. Ids 0 to 11 include the
    // missing 5, whereas 40 to 43 must all go in.
    VOPA_FUZZ_CHECK(complete || !store().hasDescriptors(ids));
  });
}

void remove(Forest& forest, uint32_t firstId, uint32_t endId) {
  // Removes the half-open range from firstId up to but not including endId.
  for (uint32_t group = 0; group < kGroups; ++group) forest.removeIds(group, firstId, endId);
  forSomePairs(forest, [&](uint32_t component, uint32_t group) {
    // Neither the size of the heap nor the number of checks limits this search, so an id that
    // wrongly stayed behind is not crowded out by nearer ones.
    KnnHeap heap(std::numeric_limits<int32_t>::max());
    forest.nearestK(store().descriptorAt(0), component, group, 1, heap.requested, heap);
    for (const KnnHeap::Entry& entry : heap.entries) {
      VOPA_FUZZ_CHECK(entry.id < firstId || entry.id >= endId);
    }
  });
}

template <class ForestType>
void checkReloads(const ForestType& forest) {
  // Saves, loads and saves again. Both streams must agree byte for byte, and str() returns the
  // whole text however far load has read.
  std::istringstream in(saved(forest));
  ForestType copy(store(), kLengths);
  VOPA_FUZZ_CHECK(copy.load(in));
  VOPA_FUZZ_CHECK(saved(copy) == in.str());
}

template <class ForestType>
void exercise(const std::string& input) {
  ForestType forest(store(), kLengths);
  std::istringstream in(input);
  if (!forest.load(in)) {
    // A refused stream must leave an empty forest with its original two components, not a
    // half-loaded one.
    VOPA_FUZZ_CHECK(in.fail() && forest.size() == 0 && forest.componentCount() == kLengths.size());
    return;
  }
  // Bytes may follow the forest in the input, so only the part that load consumed is compared.
  VOPA_FUZZ_CHECK(saved(forest) == input.substr(0, static_cast<size_t>(in.tellg())));
  search(forest);
  // Ids 2 to 5 go before 0 to 11 are added, so the forest has to take back ids that it has just
  // lost. Later 7 to 29 go and 40 to 43 arrive, again without a reload in between.
  remove(forest, 2, 6);
  checkReloads(forest);
  add(forest, 0, 12);
  forest.optimize();
  checkReloads(forest);
  remove(forest, 7, 30);
  add(forest, 40, 4);
  search(forest);
  forest.clearGroup(0);
  // Removes every id that is left, so the last check saves and loads an emptied forest.
  remove(forest, 0, kNoId);
  checkReloads(forest);
}

}  // namespace
}  // namespace vopa

// Offers the same bytes to each of the four forest types, whether or not another type could load
// them.
int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(data, data + size);
  vopa::exercise<vopa::PointerlessKDForestB>(input);
  vopa::exercise<vopa::PackedKDForestB>(input);
  vopa::exercise<vopa::PlainKDForestByte>(input);
  vopa::exercise<vopa::PlainKDForestFloat>(input);
  return 0;
}
