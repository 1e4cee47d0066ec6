/*
 * Searches the plain kd-forest for float descriptors, converting the caller's radius to the scale
 * of the search and back.
 */
#include "vision/search/PlainKDForestFloat.h"

#include <limits>

#include "vision/search/kd/KdSearch.h"

namespace vopa {
namespace {

constexpr float kRadiusScale = 1e8f;
/// From here on, the scaled radius is the largest float.
constexpr float kUnlimitedRadius = 3.4028233e30f;

}  // namespace

void PlainKDForestFloat::nearest(DescriptorRef query, uint32_t component, uint32_t firstGroup,
                                 uint32_t groupCount, int32_t maxChecks, uint32_t& bestId,
                                 float& radius) const {
  // A radius of 2.5e-7 is searched as 25. The largest float would overflow to infinity when
  // multiplied, so it is capped, and comes back as about 3.4e30 if nothing is found.
  float scaled =
      radius >= kUnlimitedRadius ? std::numeric_limits<float>::max() : radius * kRadiusScale;
  KdSearch(trees(), prepare(query, component, firstGroup, groupCount), maxChecks)
      .nearest(EmptyTrees::kSkipped, bestId, scaled);
  radius = scaled / kRadiusScale;
}

void PlainKDForestFloat::nearestK(DescriptorRef query, uint32_t component, uint32_t firstGroup,
                                  uint32_t groupCount, int32_t maxChecks, KnnHeap& heap) const {
  heap.reset();
  KdSearch(trees(), prepare(query, component, firstGroup, groupCount), maxChecks)
      .nearestK(EmptyTrees::kSkipped, Budget::kLeaves, heap);
}

}  // namespace vopa
