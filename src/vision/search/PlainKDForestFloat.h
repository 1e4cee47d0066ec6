#pragma once

#include <cstdint>
#include <span>

#include "vision/search/kd/FloatSplitHelper.h"
#include "vision/search/kd/PlainKDForest.h"

namespace vopa {

extern template class PlainKDForest<FloatSplitHelper>;

/// The plain kd-forest for descriptors of floats.
class PlainKDForestFloat final : public PlainKDForest<FloatSplitHelper> {
 public:
  /// One component for each length, in floats.
  PlainKDForestFloat(const DescriptorStore& owner, std::span<const uint8_t> componentLengths)
      : PlainKDForest(owner, componentLengths) {}

  const char* name() const override { return "PlainKDForestFloat"; }
  ElementType elementType() const override { return ElementType::kFloat; }

  /// The radius is a squared distance divided by 10^8.
  void nearest(DescriptorRef query, uint32_t component, uint32_t firstGroup, uint32_t groupCount,
               int32_t maxChecks, uint32_t& bestId, float& radius) const override;
  /// In plain squared distances.
  void nearestK(DescriptorRef query, uint32_t component, uint32_t firstGroup, uint32_t groupCount,
                int32_t maxChecks, KnnHeap& heap) const override;
};

}  // namespace vopa
