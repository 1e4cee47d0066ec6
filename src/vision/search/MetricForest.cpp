/*
 * Sets up one distance function for each component and refuses ids that could not be measured.
 */
#include "vision/search/MetricForest.h"

#include "base/core/Logger.h"

namespace vopa {

MetricForest::MetricForest(const DescriptorStore& owner,
                           std::span<const DistanceFunction> distanceFunctions)
    : Forest(owner, std::vector<uint8_t>(distanceFunctions.size())),
      mDistanceFunctions(distanceFunctions.begin(), distanceFunctions.end()) {
  // distanceFunction() checks its index against componentCount() alone, so the vector must have
  // exactly that size.
  mDistanceFunctions.resize(componentCount());
}

bool MetricForest::canMeasure(std::span<const uint32_t> ids, uint32_t component) const {
  if (ids.empty() || distanceFunction(component)) return true;
  VOPA_LOG_ERROR("%s has no distance function for component %u\n", name(), component);
  return false;
}

}  // namespace vopa
