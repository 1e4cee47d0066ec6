#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "vision/search/kd/KdForest.h"
#include "vision/search/kd/KdSplitHelper.h"
#include "vision/search/kd/NodeWord.h"

namespace vopa {

/// A kd-tree over bytes that needs no links: node i has its children at 2i (lower) and 2i + 1. Only
/// the root can be empty, and the deepest level holds only leaves. Words that the root does not
/// lead to mean nothing. What lies behind a pooled leaf is the forest's business.
class ImplicitTree {
 public:
  static constexpr uint32_t kRoot = 1;
  static constexpr uint8_t kMaxDepth = 29;

  /// What a build works with.
  struct Builder {
    const DescriptorStore& store;
    KdSplitHelper& splitHelper;
    uint8_t length;
    /// Moves two or more ids that the tree cannot part into the pool, and returns their leaf.
    std::function<NodeWord(std::span<uint32_t>)> makeLeaf;
  };

  /// An empty tree of `depth` levels.
  explicit ImplicitTree(uint8_t depth = 1);

  /// The least depth whose deepest level has a node for each of `count` ids.
  static uint8_t depthForCount(size_t count);
  /// The root is on level 1.
  static uint8_t levelOf(uint32_t node) { return static_cast<uint8_t>(std::bit_width(node)); }
  static uint32_t childOf(uint32_t node, bool upper) { return 2 * node + (upper ? 1 : 0); }

  uint8_t depth() const { return mDepth; }
  bool isEmpty() const { return mNodes[kRoot].isEmpty(); }
  NodeWord operator[](uint32_t node) const { return mNodes[node]; }
  NodeWord& operator[](uint32_t node) { return mNodes[node]; }

  /// The leaf that a descriptor falls into.
  uint32_t findLeaf(const uint8_t* descriptor) const;
  /// From the lowest side to the uppermost.
  std::vector<uint32_t> pooledLeaves() const;

  /// Replaces a node by a subtree over `ids` (at least one), which it reorders.
  void buildNode(uint32_t node, std::span<uint32_t> ids, const Builder& builder);
  /// Removes the ids in `range` and the splits that they leave pointless. `thinPooled` does so for
  /// a pooled leaf and returns what becomes of it.
  void removeFromNode(uint32_t node, IdRange range,
                      const std::function<NodeWord(NodeWord)>& thinPooled);
  /// Adds a level.
  void deepen();

  /// A counted array of trees, each its depth as a byte and its 2^depth words. Word 0 is unused; a
  /// tree of depth 0 has no other, and is empty.
  static void writeAll(StreamWriter& writer, std::span<const ImplicitTree> trees);
  /// False also when a tree is shallower than `minDepth` or is not sound for the length of its
  /// component. Pooled leaves are not followed.
  [[nodiscard]] static bool readAll(StreamReader& reader, std::span<const uint8_t> lengths,
                                    uint8_t minDepth, std::vector<ImplicitTree>& trees);

 private:
  size_t wordCount() const { return size_t{1} << mDepth; }
  bool canSplit(uint32_t node) const { return levelOf(node) < mDepth; }

  void markRootEmpty() { mNodes[kRoot] = NodeWord::empty(); }
  void collectPooledLeaves(uint32_t node, std::vector<uint32_t>& leaves) const;
  void moveSubtree(uint32_t from, uint32_t to);
  [[nodiscard]] bool read(StreamReader& reader);
  bool isSound(uint32_t node, uint8_t length) const;

  uint8_t mDepth;
  /// Has a root even at depth 0.
  std::vector<NodeWord> mNodes;
};

}  // namespace vopa
