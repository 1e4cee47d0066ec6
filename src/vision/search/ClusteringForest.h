#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "vision/search/MetricForest.h"

namespace vopa {

/// Hierarchical clustering around centres drawn with randomBelow(). A search descends each tree
/// once, always to the child with the nearest centre, and never backtracks. With several trees per
/// pair, nearestK() can report an id more than once.
///
/// The first add() with ids builds a pair's trees; later ones are ignored until it is cleared.
class ClusteringForest final : public MetricForest {
 public:
  static constexpr uint32_t kIdLimit = 1u << 30;

  /// Sets of at least `leafSize` ids are split into `branching` clusters, if they have that many.
  /// A `branching` or `treeCount` of 0 counts as 1.
  ClusteringForest(const DescriptorStore& owner,
                   std::span<const DistanceFunction> distanceFunctions, uint32_t branching,
                   uint32_t leafSize, uint32_t treeCount);

  const char* name() const override { return "Clustering Forest"; }
  uint32_t size() const override { return static_cast<uint32_t>(mTrees.size() / mTreeCount); }

  [[nodiscard]] bool add(std::span<uint32_t> ids, uint32_t component, uint32_t group,
                         uint8_t buildDepth, uint8_t length) override;
  void clearGroup(uint32_t group) override;
  void clear() override { mTrees.clear(); }

  void nearest(DescriptorRef query, uint32_t component, uint32_t firstGroup, uint32_t groupCount,
               int32_t maxChecks, uint32_t& bestId, float& radius) const override;
  void nearestK(DescriptorRef query, uint32_t component, uint32_t firstGroup, uint32_t groupCount,
                int32_t maxChecks, KnnHeap& heap) const override;

 private:
  struct Cluster {
    uint32_t centre = kNoId;
    /// The ids nearest to the centre, without the centre. An inner node hands them to its children.
    std::vector<uint32_t> members;
    /// The first of `branching` consecutive children in the tree; 0 for a leaf.
    size_t firstChild = 0;
  };
  /// The root comes first and has no centre. Empty until built.
  using ClusterTree = std::vector<Cluster>;

  /// The groups' trees lie as if each group were `treeCount` groups of one tree.
  uint64_t treeRows(uint32_t groups) const { return uint64_t{groups} * mTreeCount; }

  size_t levelsFor(size_t idCount) const;
  ClusterTree buildTree(std::span<const uint32_t> ids, DistanceFunction distance) const;
  /// The best balanced of a few trials; nothing when each left a cluster empty.
  std::vector<Cluster> cluster(std::span<const uint32_t> ids, DistanceFunction distance) const;
  std::vector<Cluster> drawCentres(std::span<const uint32_t> ids) const;

  /// Both call `visit(id, distance)` for each id that they compare.
  template <class Visit>
  static size_t nearestCentre(std::span<const Cluster> clusters, const Ruler& ruler,
                              const Visit& visit);
  template <class Visit>
  void walk(DescriptorRef query, uint32_t component, uint32_t firstGroup, uint32_t groupCount,
            const Visit& visit) const;

  uint32_t mBranching;
  uint32_t mLeafSize;
  uint32_t mTreeCount;
  std::vector<ClusterTree> mTrees;
};

}  // namespace vopa
