#pragma once

#include <cstdint>
#include <span>

#include "vision/search/kd/KdSplitHelper.h"
#include "vision/search/kd/PlainKDForest.h"

namespace vopa {

extern template class PlainKDForest<KdSplitHelper>;

/// The plain kd-forest for descriptors of bytes.
class PlainKDForestByte final : public PlainKDForest<KdSplitHelper> {
 public:
  /// One component for each length, in bytes.
  PlainKDForestByte(const DescriptorStore& owner, std::span<const uint8_t> componentLengths)
      : PlainKDForest(owner, componentLengths) {}

  const char* name() const override { return "PlainKDForestByte"; }
  ElementType elementType() const override { return ElementType::kByte; }

  /// The radius is a squared distance, and stays as it is when nothing is found.
  void nearest(DescriptorRef query, uint32_t component, uint32_t firstGroup, uint32_t groupCount,
               int32_t maxChecks, uint32_t& bestId, float& radius) const override;
  /// In squared distances divided by 255^2. `maxChecks` counts ids.
  void nearestK(DescriptorRef query, uint32_t component, uint32_t firstGroup, uint32_t groupCount,
                int32_t maxChecks, KnnHeap& heap) const override;
};

}  // namespace vopa
