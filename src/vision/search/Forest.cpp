/*
 * Keeps the component lengths that the forests share and does the slot arithmetic by which they
 * check additions and find the slots to search or clear.
 */
#include "vision/search/Forest.h"

#include <algorithm>

#include "base/core/Logger.h"

namespace vopa {

Forest::Forest(const DescriptorStore& owner, std::span<const uint8_t> componentLengths)
    : mOwner(owner), mComponentLengths(componentLengths.begin(), componentLengths.end()) {
  if (componentLengths.size() > kMaxComponents) {
    VOPA_LOG_ERROR("Only %u of %zu components are kept\n", kMaxComponents, componentLengths.size());
  }
  // No lengths still give one component, of length 0, so the step in componentSlots() is not 0;
  // 130 lengths are cut to 100.
  mComponentLengths.resize(std::clamp<size_t>(componentLengths.size(), 1, kMaxComponents));
}

bool Forest::canAdd(std::span<const uint32_t> ids, uint32_t component, uint64_t group,
                    uint64_t idLimit) const {
  // The order matters: `group` is known to be below 2^32 before slotOf() multiplies it.
  if (component >= componentCount() || group >= kNoId || slotOf(component, group) >= kNoId) {
    VOPA_LOG_ERROR("%s has no slot for component %u of that group\n", name(), component);
    return false;
  }
  const auto largest = std::max_element(ids.begin(), ids.end());
  if (largest != ids.end() && *largest >= idLimit) {
    VOPA_LOG_ERROR("%s cannot hold the id %u\n", name(), *largest);
    return false;
  }
  return true;
}

// With 2 components and 7 slots, 10 groups from group 2 give slots 4 to 6. A first group past the
// end gives an empty range.
SlotRange Forest::groupSlots(uint64_t firstGroup, uint64_t groupCount, size_t slotCount) const {
  // There are no more groups than slots, and clamping to that keeps the products small.
  const size_t first = std::min<uint64_t>(firstGroup, slotCount);
  const size_t count = std::min<uint64_t>(groupCount, slotCount);
  return {slotOf(0, first), std::min(slotOf(0, first + count), slotCount), 1};
}

SlotRange Forest::componentSlots(uint32_t component, uint64_t firstGroup, uint64_t groupCount,
                                 size_t slotCount) const {
  const SlotRange all = groupSlots(firstGroup, groupCount, slotCount);
  // In that example component 1 starts at 5 and steps by 2, so only slot 5 remains.
  return {all.first + component, all.end, componentCount()};
}

}  // namespace vopa
