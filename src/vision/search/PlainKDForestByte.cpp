/*
 * Searches the plain kd-forest for byte descriptors: prepare() selects the trees, and KdSearch
 * walks them within `maxChecks`, skipping empty ones.
 */
#include "vision/search/PlainKDForestByte.h"

#include "vision/search/kd/KdSearch.h"

namespace vopa {

void PlainKDForestByte::nearest(DescriptorRef query, uint32_t component, uint32_t firstGroup,
                                uint32_t groupCount, int32_t maxChecks, uint32_t& bestId,
                                float& radius) const {
  KdSearch(trees(), prepare(query, component, firstGroup, groupCount), maxChecks)
      .nearest(EmptyTrees::kSkipped, bestId, radius);
}

void PlainKDForestByte::nearestK(DescriptorRef query, uint32_t component, uint32_t firstGroup,
                                 uint32_t groupCount, int32_t maxChecks, KnnHeap& heap) const {
  // Drops earlier entries, so the heap ends up with this search's ids alone.
  heap.reset();
  KdSearch(trees(), prepare(query, component, firstGroup, groupCount), maxChecks)
      .nearestK(EmptyTrees::kSkipped, Budget::kIds, heap);
}

}  // namespace vopa
