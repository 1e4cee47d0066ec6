/*
 * Finds neighbours by measuring the query against the stored ids one after another, without a
 * tree. The ids lie in buckets numbered by component and group, which add() creates on demand and
 * clearGroup() empties. Both searches go through scan(), which walks the chosen buckets and hands
 * id and distance to a callback that keeps the result.
 */
#include "vision/search/LinearForest.h"

#include <cmath>

#include "base/math/saturate.h"

namespace vopa {
namespace {

// Distances are compared unsquared and strictly: a radius of 10 gives the bound 4, so 0 to 3 pass.
// If none does, nearest() returns 4 squared, 16.
uint32_t boundOf(float radius) {
  return radius > 0x1p32f ? UINT32_MAX : saturateCast<uint32_t>(std::ceil(std::sqrt(radius)));
}

}  // namespace

LinearForest::LinearForest(const DescriptorStore& owner,
                           std::span<const DistanceFunction> distanceFunctions,
                           std::span<const uint32_t> earlyAcceptDistances)
    : MetricForest(owner, distanceFunctions),
      mEarlyAcceptDistances(earlyAcceptDistances.begin(), earlyAcceptDistances.end()) {
  mEarlyAcceptDistances.resize(componentCount());
}

bool LinearForest::add(std::span<uint32_t> ids, uint32_t component, uint32_t group, uint8_t,
                       uint8_t) {
  if (!canAdd(ids, component, group, kNoId) || !canMeasure(ids, component)) return false;
  const size_t slot = slotOf(component, group);
  if (slot >= mBuckets.size()) mBuckets.resize(slot + 1);
  mBuckets[slot].insert(mBuckets[slot].end(), ids.begin(), ids.end());
  return true;
}

void LinearForest::clearGroup(uint32_t group) {
  const SlotRange slots = groupSlots(group, 1, size());
  for (size_t slot = slots.first; slot < slots.end; ++slot) {
    // Assigning a new vector gives the memory back, while the slot stays and the other buckets
    // keep their numbers.
    mBuckets[slot] = std::vector<uint32_t>();
  }
}

template <class Visit>
void LinearForest::scan(DescriptorRef query, uint32_t component, uint32_t firstGroup,
                        uint32_t groupCount, const Visit& visit) const {
  const Ruler ruler = rulerFor(query, component);
  // A usable ruler also means that the component exists, which the index into
  // mEarlyAcceptDistances relies on.
  if (!ruler.usable()) return;
  const SlotRange slots = componentSlots(component, firstGroup, groupCount, size());
  for (size_t slot = slots.first; slot < slots.end; slot += slots.step) {
    for (const uint32_t id : mBuckets[slot]) {
      const std::optional<uint32_t> distance = ruler.distanceTo(id);
      // The return ends the walk through all the buckets. In nearest() only an id that improves
      // the result can cause it; in nearestK() any near enough id does, even if the heap could
      // take more.
      if (distance && visit(id, *distance) && *distance < mEarlyAcceptDistances[component]) return;
    }
  }
}

void LinearForest::nearest(DescriptorRef query, uint32_t component, uint32_t firstGroup,
                           uint32_t groupCount, int32_t, uint32_t& bestId, float& radius) const {
  uint32_t bound = boundOf(radius);
  scan(query, component, firstGroup, groupCount, [&](uint32_t id, uint32_t distance) {
    if (distance >= bound) return false;
    bound = distance;
    bestId = id;
    return true;
  });
  radius = radiusOf(bound);
}

void LinearForest::nearestK(DescriptorRef query, uint32_t component, uint32_t firstGroup,
                            uint32_t groupCount, int32_t, KnnHeap& heap) const {
  scan(query, component, firstGroup, groupCount, [&](uint32_t id, uint32_t distance) {
    heap.push(static_cast<float>(distance), id);
    return true;
  });
}

}  // namespace vopa
