#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "vision/search/kd/ImplicitTree.h"
#include "vision/search/kd/KdForest.h"
#include "vision/search/kd/KdSplitHelper.h"
#include "vision/search/kd/OverflowPool.h"

namespace vopa {

/// A forest for byte descriptors whose trees may keep growing: implicit trees, for ids below 2^24,
/// that continue as linked subtrees where their arrays end. optimize() splits lists that have
/// become divisible and moves crowded subtrees up into deeper arrays.
///
/// add() ignores `buildDepth`, and takes `length` only for a component that has none. In a search,
/// an empty tree spends a check.
///
/// Stream: the component lengths, the trees (ImplicitTree::writeAll), the pool
/// (OverflowPool::write).
class PackedKDForestB final : public KdForest {
 public:
  /// One component for each length, in bytes.
  PackedKDForestB(const DescriptorStore& owner, std::span<const uint8_t> componentLengths)
      : KdForest(owner, componentLengths, NodeWord::kPayloadLimit) {}

  const char* name() const override { return "PackedKDForestB"; }
  ElementType elementType() const override { return ElementType::kByte; }
  uint32_t size() const override { return static_cast<uint32_t>(mTrees.size()); }
  uint32_t capacity() const override { return 0; }
  void clear() override;

  /// The radius is a squared distance. It is rounded up, also when nothing is found.
  void nearest(DescriptorRef query, uint32_t component, uint32_t firstGroup, uint32_t groupCount,
               int32_t maxChecks, uint32_t& bestId, float& radius) const override;
  /// In squared distances divided by 255^2.
  void nearestK(DescriptorRef query, uint32_t component, uint32_t firstGroup, uint32_t groupCount,
                int32_t maxChecks, KnnHeap& heap) const override;
  /// `pruneRadius` is rounded down.
  uint32_t searchCandidates(DescriptorRef query, uint32_t component, uint32_t group,
                            int32_t maxChecks, std::vector<uint32_t>& candidates, uint32_t& bestId,
                            float& radius, float pruneRadius) const override;
  /// The node's index in the implicit tree: 1 for an empty one, kNoId for none.
  uint32_t findLeaf(DescriptorRef query, uint32_t component, uint32_t group) const override;

 private:
  bool addToTree(size_t slot, std::span<uint32_t> ids, uint8_t buildDepth, uint8_t length) override;
  void removeFromTree(size_t slot, IdRange range) override;
  void resetTree(size_t slot) override;
  void optimizeTree(size_t slot) override;
  void writeTrees(StreamWriter& writer) const override;
  bool readTrees(StreamReader& reader, std::span<const uint8_t> lengths) override;

  /// Logs when there is none.
  bool hasRoomFor(size_t idCount) const;
  OverflowPool::Splitter splitterFor(size_t slot);
  bool extendTree(size_t slot, std::span<const uint32_t> ids);
  void buildNode(size_t slot, uint32_t node, std::span<uint32_t> ids);

  /// Rebuild the divisible lists below a pooled leaf, and below an inner overflow node.
  void compactNode(size_t slot, uint32_t leaf);
  void compactOverflow(size_t slot, uint32_t root);
  /// The ids of the list that starts at a node, if they can be split and the pool has room for it.
  std::vector<uint32_t> divisibleList(size_t slot, uint32_t overflowNode) const;
  void deepenTree(ImplicitTree& tree);
  /// The leaf that stands for an overflow node in the tree. A lone id or none needs no such node.
  NodeWord adopt(uint32_t overflowNode);

  std::vector<ImplicitTree> mTrees;
  OverflowPool mOverflow;
  KdSplitHelper mSplitHelper;
};

}  // namespace vopa
