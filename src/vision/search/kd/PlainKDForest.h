#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "vision/search/kd/KdForest.h"
#include "vision/search/kd/PlainNodeStore.h"

namespace vopa {

/// The trees of a plain kd-forest as the searches see them.
template <class ElementT>
struct PlainTrees {
  using Element = ElementT;
  using Node = uint32_t;

  std::span<const uint32_t> roots;
  const PlainNodeStore& nodes;

  std::optional<Node> root(size_t slot) const {
    return roots[slot] == kNoId ? std::nullopt : std::optional(roots[slot]);
  }
  bool isEmpty(Node node) const { return nodes[node].isEmptyLeaf(); }
  bool isInner(Node node) const { return nodes[node].isInner(); }
  KdSplit<Element> split(Node node) const { return nodes[node].template split<Element>(); }
  Node child(Node node, bool upper) const { return nodes[node].child(upper); }
  template <class Visit>
  void forEachId(Node leaf, const Visit& visit) const {
    nodes.forEachId(leaf, visit);
  }
};

/// Base of the forests whose trees are linked nodes of 16 bytes. `SplitHelper` brings the element
/// type. Every add() to a pair, even of no ids, splits all its leaves as far as `buildDepth`
/// allows.
///
/// Stream: the component lengths, capacity() as a u32, a counted array of the slots' roots (kNoId
/// for none) and the nodes (PlainNodeStore::write).
template <class SplitHelper>
class PlainKDForest : public KdForest {
 public:
  using Element = typename SplitHelper::Element;

  uint32_t size() const final { return static_cast<uint32_t>(mRoots.size()); }
  void reserve(uint32_t count) final;
  /// Starts as the number of components. reserve() raises it, removeIds() lowers it by the ids
  /// removed and clear() makes it 0.
  uint32_t capacity() const final { return mItemCapacity; }
  void clear() final;

  /// Touches nothing when the pair has no tree.
  uint32_t searchCandidates(DescriptorRef query, uint32_t component, uint32_t group,
                            int32_t maxChecks, std::vector<uint32_t>& candidates, uint32_t& bestId,
                            float& radius, float pruneRadius) const final;
  /// The node's index; kNoId when the pair has no tree.
  uint32_t findLeaf(DescriptorRef query, uint32_t component, uint32_t group) const final;

  /// The index of a pair's root; kNoId when it has no tree.
  uint32_t root(uint32_t component, uint32_t group) const;

  /// For each leaf at or below `node`, lower side first, the mean of the first `length` elements of
  /// its descriptors. Bytes are rounded down. A leaf without any gives zero bytes or NaN floats.
  /// `node` comes from root() or findLeaf(), with no change to the forest since.
  std::vector<std::vector<Element>> collectLeafMeans(uint32_t node, uint8_t length) const;

 protected:
  PlainKDForest(const DescriptorStore& owner, std::span<const uint8_t> componentLengths);

  PlainTrees<Element> trees() const { return {mRoots, mNodes}; }

 private:
  bool addToTree(size_t slot, std::span<uint32_t> ids, uint8_t buildDepth, uint8_t length) final;
  void removeFromTree(size_t slot, IdRange range) final;
  void resetTree(size_t slot) final;
  void writeTrees(StreamWriter& writer) const final;
  bool readTrees(StreamReader& reader, std::span<const uint8_t> lengths) final;

  /// Turns an empty leaf into a subtree of at most `depth` levels of splits.
  void buildNode(uint32_t node, std::span<uint32_t> ids, uint8_t length, int depth);
  /// Builds anew the leaves that hold several ids.
  void refresh(uint32_t node, uint8_t length, int depth);
  std::vector<Element> leafMean(uint32_t leaf, uint8_t length) const;

  std::vector<uint32_t> mRoots;
  PlainNodeStore mNodes;
  uint32_t mItemCapacity;
  SplitHelper mSplitHelper;
};

}  // namespace vopa
