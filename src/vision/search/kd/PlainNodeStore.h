#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "vision/search/kd/KdForest.h"
#include "vision/search/kd/elements.h"

namespace vopa {

/// Four words, read in one of two ways:
///
///   inner node:  dimension and kInnerMarker (16 bits each), threshold, lower child, upper child
///   leaf:        next node of the leaf's chain or kNoId, three ids, of which kNoId ends the used
struct PlainKDNode {
  static constexpr uint32_t kInnerMarker = 0xFFFE;

  uint32_t next = kNoId;
  std::array<uint32_t, 3> ids{kNoId, 0, 0};

  template <class Element>
  static PlainKDNode inner(KdSplit<Element> split) {
    PlainKDNode node{kInnerMarker << 16 | split.dimension, {0, kNoId, kNoId}};
    std::memcpy(node.ids.data(), &split.threshold, sizeof(Element));
    return node;
  }

  bool isInner() const { return next >> 16 == kInnerMarker; }
  bool isEmptyLeaf() const { return next == kNoId && ids[0] == kNoId; }

  uint16_t dimension() const { return static_cast<uint16_t>(next); }
  template <class Element>
  KdSplit<Element> split() const {
    return {dimension(), elementAt<Element>(reinterpret_cast<const uint8_t*>(ids.data()), 0)};
  }
  uint32_t child(bool upper) const { return ids[upper ? 2 : 1]; }
  void setChild(bool upper, uint32_t node) { ids[upper ? 2 : 1] = node; }

  size_t idCount() const {
    return ids[0] == kNoId ? 0 : ids[1] == kNoId ? 1 : ids[2] == kNoId ? 2 : 3;
  }
};

/// The nodes of all trees of a plain kd-forest. It grows on demand, so a reference to a node does
/// not outlast an operation that may allocate one.
class PlainNodeStore {
 public:
  /// No tree has more splits on a path, which bounds every recursion.
  static constexpr int kMaxSplits = 255;

  size_t size() const { return mNodes.size(); }
  void reserve(size_t nodeCount) { mNodes.reserve(nodeCount); }
  void clear();

  const PlainKDNode& operator[](uint32_t node) const { return mNodes[node]; }
  PlainKDNode& operator[](uint32_t node) { return mNodes[node]; }

  /// An empty leaf; the node released last is used first.
  uint32_t allocateNode();
  /// Releases all that hangs from `node` and makes it an empty leaf.
  void emptyNode(uint32_t node);

  /// Calls `visit(id)` for the ids of a leaf's chain, in order.
  template <class Visit>
  void forEachId(uint32_t leaf, const Visit& visit) const {
    for (uint32_t node = leaf; node != kNoId; node = mNodes[node].next) {
      for (const uint32_t id : mNodes[node].ids) {
        if (id == kNoId) break;
        visit(id);
      }
    }
  }
  std::vector<uint32_t> collectLeafItems(uint32_t leaf) const;
  /// Makes `node` a leaf of just `ids`, and releases what hung from it.
  void fillLeaf(uint32_t node, std::span<const uint32_t> ids);
  void appendToLeaf(uint32_t leaf, std::span<const uint32_t> ids);

  /// Removes the ids in `range` and the splits that they leave pointless. Returns how many.
  size_t removeFromSubtree(uint32_t node, IdRange range);

  /// A padded array of the nodes and a counted array of the free ones.
  void write(StreamWriter& writer) const;
  /// False also unless `roots` (kNoId for none) lead to trees that are sound for the lengths of
  /// their components, and no node is used or free twice.
  [[nodiscard]] bool read(StreamReader& reader, std::span<const uint32_t> roots,
                          std::span<const uint8_t> lengths);

 private:
  void freeSubtree(uint32_t node);
  void freeBelow(uint32_t node);
  size_t removeFromLeaf(uint32_t leaf, IdRange range);

  std::vector<PlainKDNode> mNodes;
  std::vector<uint32_t> mFreeNodes;
};

}  // namespace vopa
