#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "vision/search/kd/ImplicitTree.h"

namespace vopa {

/// An inner node, whose children are the pair at `link` (lower) and `link + 1`; a single id; or,
/// with a pooled word, an id that is followed by the rest of a list at `link`.
struct OverflowNode {
  NodeWord word;
  uint32_t link = 0;
};

/// The linked subtrees and lists below the pooled leaves of a PackedKDForestB. Nodes are made in
/// pairs that start at an even index, and are used again. No subtree is walked by recursion: they
/// can be as deep as they have ids.
class OverflowPool {
 public:
  /// What a build works with.
  struct Splitter {
    const DescriptorStore& store;
    KdSplitHelper& helper;
    uint8_t length;
  };

  void clear();
  /// Whether a leaf could still address the nodes of subtrees over that many more ids.
  bool hasRoomFor(size_t idCount) const;

  const OverflowNode& operator[](uint32_t node) const { return mNodes[node]; }

  /// Calls `visit(id)` for the ids of a node that is not inner, in order.
  template <class Visit>
  void forEachId(uint32_t node, const Visit& visit) const {
    for (; mNodes[node].word.isPooled(); node = mNodes[node].link) {
      visit(mNodes[node].word.payload());
    }
    visit(mNodes[node].word.payload());
  }
  std::vector<uint32_t> idsOf(uint32_t node) const;
  /// The nodes of a subtree, each after its children, the lower side first. A list is one node.
  std::vector<uint32_t> bottomUp(uint32_t root) const;

  /// Returns the root of a new subtree over `ids` (at least one), which it reorders.
  uint32_t build(std::span<uint32_t> ids, const Splitter& splitter);
  /// The same in place of a node that is not inner.
  void rebuild(uint32_t node, std::span<uint32_t> ids, const Splitter& splitter);
  /// Removes the ids in `range` and the splits that they leave pointless. The root may end empty.
  void removeFromOverflow(uint32_t root, IdRange range);

  /// Gives back one node, which keeps its contents until it is used again.
  void releaseSingle(uint32_t node);
  /// Gives back the nodes that follow `node` if it starts a list.
  void releaseListTail(uint32_t node);
  void releaseSubtree(uint32_t root);

  /// Three padded arrays: the nodes, the first nodes of the free pairs, the free single nodes.
  void write(StreamWriter& writer) const;
  /// False also unless the pooled leaves of `trees` lead to subtrees that are sound for the lengths
  /// of their components, and no node is used or free twice.
  [[nodiscard]] bool read(StreamReader& reader, std::span<const ImplicitTree> trees,
                          std::span<const uint8_t> lengths);

 private:
  /// All three return the index of the first node.
  uint32_t appendOverflowPair();
  uint32_t allocatePair();
  uint32_t allocateSingle();
  void buildOverflow(uint32_t root, std::span<uint32_t> ids, const Splitter& splitter);
  void buildList(uint32_t node, std::span<const uint32_t> ids);
  void collapseEmptyChild(uint32_t node);
  void removeFromList(uint32_t node, IdRange range);

  std::vector<OverflowNode> mNodes;
  std::vector<uint32_t> mFreePairs;
  std::vector<uint32_t> mFreeSingles;
};

}  // namespace vopa
