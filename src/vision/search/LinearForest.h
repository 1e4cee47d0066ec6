#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "vision/search/MetricForest.h"

namespace vopa {

/// Brute force: compares the query with the ids in the order of their groups and of their arrival.
/// The first of equally near ids wins. add() appends, and ignores `length`.
class LinearForest final : public MetricForest {
 public:
  /// A search ends at the first id nearer than its component's early-accept distance. Those that
  /// are not given are 0, which never ends one.
  LinearForest(const DescriptorStore& owner, std::span<const DistanceFunction> distanceFunctions,
               std::span<const uint32_t> earlyAcceptDistances = {});

  const char* name() const override { return "Linear Forest"; }
  uint32_t size() const override { return static_cast<uint32_t>(mBuckets.size()); }

  [[nodiscard]] bool add(std::span<uint32_t> ids, uint32_t component, uint32_t group,
                         uint8_t buildDepth, uint8_t length) override;
  void clearGroup(uint32_t group) override;
  void clear() override { mBuckets.clear(); }

  void nearest(DescriptorRef query, uint32_t component, uint32_t firstGroup, uint32_t groupCount,
               int32_t maxChecks, uint32_t& bestId, float& radius) const override;
  void nearestK(DescriptorRef query, uint32_t component, uint32_t firstGroup, uint32_t groupCount,
                int32_t maxChecks, KnnHeap& heap) const override;

 private:
  /// Calls `visit(id, distance)`, which says whether that id may end the search.
  template <class Visit>
  void scan(DescriptorRef query, uint32_t component, uint32_t firstGroup, uint32_t groupCount,
            const Visit& visit) const;

  std::vector<std::vector<uint32_t>> mBuckets;
  std::vector<uint32_t> mEarlyAcceptDistances;
};

}  // namespace vopa
