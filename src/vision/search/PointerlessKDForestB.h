#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "vision/search/kd/ImplicitTree.h"
#include "vision/search/kd/KdForest.h"
#include "vision/search/kd/KdSplitHelper.h"
#include "vision/search/kd/LeafPool.h"

namespace vopa {

/// The default forest for byte descriptors: implicit trees of four bytes a node, for ids below
/// 2^24. A tree is as deep as its first ids need and stays so; ids that it cannot part share a
/// list.
///
/// Stream: the component lengths, the trees (ImplicitTree::writeAll) and the lists
/// (LeafPool::write).
class PointerlessKDForestB final : public KdForest {
 public:
  /// One component for each length, in bytes.
  PointerlessKDForestB(const DescriptorStore& owner, std::span<const uint8_t> componentLengths)
      : KdForest(owner, componentLengths, NodeWord::kPayloadLimit) {}

  const char* name() const override { return "PointerlessKDForestB"; }
  ElementType elementType() const override { return ElementType::kByte; }
  uint32_t size() const override { return static_cast<uint32_t>(mTrees.size()); }
  void clear() override;

  /// The radius is a squared distance. It is rounded up, also when nothing is found.
  void nearest(DescriptorRef query, uint32_t component, uint32_t firstGroup, uint32_t groupCount,
               int32_t maxChecks, uint32_t& bestId, float& radius) const override;
  /// In squared distances divided by 255^2. `maxChecks` counts ids, and empty trees take up seeds.
  void nearestK(DescriptorRef query, uint32_t component, uint32_t firstGroup, uint32_t groupCount,
                int32_t maxChecks, KnnHeap& heap) const override;
  /// `pruneRadius` is rounded down.
  uint32_t searchCandidates(DescriptorRef query, uint32_t component, uint32_t group,
                            int32_t maxChecks, std::vector<uint32_t>& candidates, uint32_t& bestId,
                            float& radius, float pruneRadius) const override;
  /// `slot * 2^24 + node`, or `slot * 2^24 - 1` when there is no leaf; both modulo 2^32.
  uint32_t findLeaf(DescriptorRef query, uint32_t component, uint32_t group) const override;

 private:
  bool addToTree(size_t slot, std::span<uint32_t> ids, uint8_t buildDepth, uint8_t length) override;
  void removeFromTree(size_t slot, IdRange range) override;
  void resetTree(size_t slot) override { mTrees[slot] = ImplicitTree(); }
  void writeTrees(StreamWriter& writer) const override;
  bool readTrees(StreamReader& reader, std::span<const uint8_t> lengths) override;

  bool extendTree(size_t slot, std::span<const uint32_t> ids);
  void buildNode(size_t slot, uint32_t node, std::span<uint32_t> ids);

  std::vector<ImplicitTree> mTrees;
  LeafPool mLeafPool;
  KdSplitHelper mSplitHelper;
};

}  // namespace vopa
