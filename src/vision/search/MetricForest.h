#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "vision/search/Forest.h"

namespace vopa {

/// Base of the forests that know descriptors only through a DistanceFunction for each component,
/// and so take any element type. They ignore `maxChecks`, cannot remove single ids and have no
/// stream format: removeIds(), save() and load() do nothing.
///
/// Their nearest() accepts distances below the square root of the radius, rounded up, and returns
/// the square of the best distance (or of that bound). This is deliberate although the functions
/// may already square, so at the same radius they accept far less than a kd-forest. Their
/// nearestK() takes the functions' values as they are.
class MetricForest : public Forest {
 public:
  ElementType elementType() const final { return ElementType::kAny; }
  void removeIds(uint32_t, uint32_t, uint32_t) final {}
  void save(std::ostream&) const final {}
  [[nodiscard]] bool load(std::istream&, const char* = nullptr, uint64_t = 0) final { return true; }

 protected:
  /// Measures stored ids against one descriptor.
  struct Ruler {
    const DescriptorStore& store;
    DistanceFunction function;
    DescriptorRef query;

    bool usable() const { return function && query && *query; }
    /// Nothing for an id without a descriptor.
    std::optional<uint32_t> distanceTo(uint32_t id) const {
      const DescriptorRef stored = store.descriptorAt(id);
      return *stored ? std::optional(function(query, stored)) : std::nullopt;
    }
  };

  /// One component for each function. One with a null function takes no ids.
  MetricForest(const DescriptorStore& owner, std::span<const DistanceFunction> distanceFunctions);

  /// Null for an unknown component.
  DistanceFunction distanceFunction(uint32_t component) const {
    return component < componentCount() ? mDistanceFunctions[component] : nullptr;
  }
  Ruler rulerFor(DescriptorRef query, uint32_t component) const {
    return {owner(), distanceFunction(component), query};
  }

  /// Whether there are no ids or the component has a distance function for them. Logs when not.
  [[nodiscard]] bool canMeasure(std::span<const uint32_t> ids, uint32_t component) const;

  static float radiusOf(uint32_t bound) {
    return static_cast<float>(bound) * static_cast<float>(bound);
  }

 private:
  std::vector<DistanceFunction> mDistanceFunctions;
};

}  // namespace vopa
