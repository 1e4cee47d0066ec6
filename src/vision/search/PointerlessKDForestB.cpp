/*
 * Keeps byte descriptors in one implicit tree for each slot, with ids that share a leaf in lists
 * of a common leaf pool. The first ids given to an empty tree fix its depth; later ones are routed
 * to its leaves, where they join a list or cause a rebuild within the array. Tree words refer to
 * lists in the pool, so both are cleared, written and read together. Searches hand both to
 * KdSearch through PointerlessTrees.
 */
#include "vision/search/PointerlessKDForestB.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "base/core/Logger.h"
#include "vision/search/kd/KdSearch.h"

namespace vopa {
namespace {

/// The depth of a tree that removeIds() has emptied.
constexpr uint8_t kEmptiedDepth = 0;

// Presents the trees to KdSearch. A node is a tree and an index in its array, so children are
// found by arithmetic, and the pool is needed only for the ids of a leaf.
struct PointerlessTrees {
  using Element = uint8_t;
  struct Node {
    uint32_t slot;
    uint32_t index;
  };

  std::span<const ImplicitTree> trees;
  const LeafPool& pool;

  static Node rootOf(size_t slot) { return {static_cast<uint32_t>(slot), ImplicitTree::kRoot}; }
  NodeWord word(Node node) const { return trees[node.slot][node.index]; }

  std::optional<Node> root(size_t slot) const { return rootOf(slot); }
  bool isEmpty(Node node) const { return word(node).isEmpty(); }
  bool isInner(Node node) const { return word(node).isInner(); }
  ByteSplit split(Node node) const { return word(node).split(); }
  Node child(Node node, bool upper) const {
    return {node.slot, ImplicitTree::childOf(node.index, upper)};
  }
  template <class Visit>
  void forEachId(Node leaf, const Visit& visit) const {
    pool.forEachId(word(leaf), visit);
  }
};

using Search = KdSearch<PointerlessTrees>;

}  // namespace

void PointerlessKDForestB::clear() {
  mTrees.clear();
  mLeafPool.clear();
}

bool PointerlessKDForestB::addToTree(size_t slot, std::span<uint32_t> ids, uint8_t buildDepth,
                                     uint8_t length) {
  // Good only until mTrees is resized below, which can move the trees that its span points to.
  const PointerlessTrees trees{mTrees, mLeafPool};
  if (!canTakeLength(trees, siblingSlots(slot), lengthOf(slot), length)) return false;
  setComponentLength(componentOf(slot), length);
  if (slot >= mTrees.size()) mTrees.resize(slot + 1);
  if (ids.empty()) return true;

  // Each id can end in a list, and in a built tree take the id of the leaf that it reaches along.
  const bool isFresh = mTrees[slot].isEmpty();
  // With 10 ids, an empty tree asks for room for 10 and a built one for 20.
  if (!mLeafPool.hasRoomFor(isFresh ? ids.size() : 2 * ids.size())) {
    VOPA_LOG_ERROR("The leaf pool has no room for %zu more ids\n", ids.size());
    return false;
  }
  if (!isFresh) return extendTree(slot, ids);

  // A `buildDepth` of 5 allows at most depth 6, even if the number of ids would call for more. The
  // sum is an int, so 255 does not wrap to 0.
  const int depth = std::min<int>(ImplicitTree::depthForCount(ids.size()), buildDepth + 1);
  mTrees[slot] = ImplicitTree(static_cast<uint8_t>(depth));
  buildNode(slot, ImplicitTree::kRoot, ids);
  return true;
}

// Ids that reach a list are appended at once, which leaves the tree's word as it is. Those that
// reach a single id wait in `pending`, by node, so that routing works on an unchanged tree and
// each such leaf is rebuilt once.
bool PointerlessKDForestB::extendTree(size_t slot, std::span<const uint32_t> ids) {
  const PointerlessTrees trees{mTrees, mLeafPool};
  std::map<uint32_t, std::vector<uint32_t>> pending;
  const auto collect = [&](PointerlessTrees::Node leaf, uint32_t id) {
    const NodeWord word = trees.word(leaf);
    if (word.isPooled()) return mLeafPool.appendToList(word, id);
    std::vector<uint32_t>& arrivals = pending[leaf.index];
    arrivals.push_back(id);
    // The size is 1 only after the first arrival, so the leaf's old id joins exactly once: a leaf
    // with 7 that gets 9 and 12 is rebuilt from 9, 7, 12.
    if (arrivals.size() == 1) arrivals.push_back(word.payload());
  };
  const bool complete = routeIds(trees, PointerlessTrees::rootOf(slot), owner(), ids, collect);
  for (auto& [node, arrivals] : pending) buildNode(slot, node, arrivals);
  return complete;
}

void PointerlessKDForestB::buildNode(size_t slot, uint32_t node, std::span<uint32_t> ids) {
  const auto makeLeaf = [this](std::span<uint32_t> rest) { return mLeafPool.makeLeaf(rest); };
  mTrees[slot].buildNode(node, ids, {owner(), mSplitHelper, lengthOf(slot), makeLeaf});
}

void PointerlessKDForestB::removeFromTree(size_t slot, IdRange range) {
  ImplicitTree& tree = mTrees[slot];
  if (tree.isEmpty()) return;
  // Each word that the callback returns takes the place of the leaf, as the list may have changed
  // its form.
  tree.removeFromNode(ImplicitTree::kRoot, range,
                      [&](NodeWord leaf) { return mLeafPool.removeFromList(leaf, range); });
  // Gives up the array of a tree without ids. The next addition finds it empty and chooses a depth
  // for its own ids.
  if (tree.isEmpty()) tree = ImplicitTree(kEmptiedDepth);
}

void PointerlessKDForestB::nearest(DescriptorRef query, uint32_t component, uint32_t firstGroup,
                                   uint32_t groupCount, int32_t maxChecks, uint32_t& bestId,
                                   float& radius) const {
  // A radius of 10.2 is searched as 11.
  radius = wholeRadius(radius);
  Search({mTrees, mLeafPool}, prepare(query, component, firstGroup, groupCount), maxChecks)
      .nearest(EmptyTrees::kSkipped, bestId, radius);
}

void PointerlessKDForestB::nearestK(DescriptorRef query, uint32_t component, uint32_t firstGroup,
                                    uint32_t groupCount, int32_t maxChecks, KnnHeap& heap) const {
  Search({mTrees, mLeafPool}, prepare(query, component, firstGroup, groupCount), maxChecks)
      .nearestK(EmptyTrees::kChecked, Budget::kIds, heap);
}

uint32_t PointerlessKDForestB::searchCandidates(DescriptorRef query, uint32_t component,
                                                uint32_t group, int32_t maxChecks,
                                                std::vector<uint32_t>& candidates, uint32_t& bestId,
                                                float& radius, float pruneRadius) const {
  return Search({mTrees, mLeafPool}, prepare(query, component, group), maxChecks)
      .searchCandidates(candidates, bestId, radius, std::trunc(pruneRadius));
}

uint32_t PointerlessKDForestB::findLeaf(DescriptorRef query, uint32_t component,
                                        uint32_t group) const {
  const size_t slot = slotOf(component, group);
  // For slot 3 the base is 50331648: a leaf at the root gives 50331649, and no leaf gives
  // 50331647. Slot 256 wraps to base 0.
  const auto base = static_cast<uint32_t>(slot * NodeWord::kPayloadLimit);
  // The slots are checked first, because `slot` may lie beyond mTrees.
  if (prepare(query, component, group).slots.empty() || mTrees[slot].isEmpty()) return base - 1;
  return base + mTrees[slot].findLeaf(*query);
}

void PointerlessKDForestB::writeTrees(StreamWriter& writer) const {
  ImplicitTree::writeAll(writer, mTrees);
  mLeafPool.write(writer);
}

bool PointerlessKDForestB::readTrees(StreamReader& reader, std::span<const uint8_t> lengths) {
  std::vector<ImplicitTree> trees;
  LeafPool pool;
  // Depth 0 must be accepted here, or a forest with a tree emptied by removal could be written but
  // not read again.
  if (!ImplicitTree::readAll(reader, lengths, kEmptiedDepth, trees)) return false;
  if (!pool.read(reader, trees)) return false;
  // Reached only when both reads succeeded, so a bad stream leaves the current trees and lists in
  // place.
  mTrees = std::move(trees);
  mLeafPool = std::move(pool);
  return true;
}

}  // namespace vopa
