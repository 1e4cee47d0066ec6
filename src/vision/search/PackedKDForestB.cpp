/*
 * Keeps byte descriptors in one implicit tree for each slot, and continues in a shared overflow
 * pool where a tree's array ends. A pooled leaf in a tree holds the index of its overflow node, so
 * trees and pool must change together. Additions route ids to leaves and rebuild those; removal
 * and optimization move what has become small or crowded back into the arrays. Searches see both
 * parts as one tree through PackedTrees, which KdSearch walks.
 */
#include "vision/search/PackedKDForestB.h"

#include <cmath>
#include <compare>
#include <map>
#include <utility>

#include "base/core/Logger.h"
#include "vision/search/kd/KdSearch.h"

namespace vopa {
namespace {

// The least depth that readTrees() lets ImplicitTree::readAll() accept.
constexpr uint8_t kMinDepth = 1;

/// Shows a tree and its overflow subtrees as one: a pooled leaf is replaced by what it leads to.
struct PackedTrees {
  using Element = uint8_t;
  struct Node {
    /// kNoId for an overflow node, so that these sort last.
    uint32_t slot;
    // Counts within the tree at `slot`, or within the pool for an overflow node.
    uint32_t index;

    bool isOverflow() const { return slot == kNoId; }
    friend auto operator<=>(const Node&, const Node&) = default;
  };

  std::span<const ImplicitTree> trees;
  const OverflowPool& pool;

  // Follows a pooled leaf at once, so a walk that starts at root() and goes on through child()
  // never stops at the reference itself.
  Node nodeAt(size_t slot, uint32_t index) const {
    const NodeWord held = trees[slot][index];
    return held.isPooled() ? Node{kNoId, held.payload()} : Node{static_cast<uint32_t>(slot), index};
  }
  NodeWord word(Node node) const {
    return node.isOverflow() ? pool[node.index].word : trees[node.slot][node.index];
  }

  std::optional<Node> root(size_t slot) const { return nodeAt(slot, ImplicitTree::kRoot); }
  bool isEmpty(Node node) const { return word(node).isEmpty(); }
  bool isInner(Node node) const { return word(node).isInner(); }
  ByteSplit split(Node node) const { return word(node).split(); }
  // The two children of an overflow node are neighbours in the pool: the lower at `link`, the
  // upper at `link + 1`. They need no nodeAt(), as they are in the pool already.
  Node child(Node node, bool upper) const {
    if (node.isOverflow()) return {kNoId, pool[node.index].link + (upper ? 1 : 0)};
    return nodeAt(node.slot, ImplicitTree::childOf(node.index, upper));
  }
  template <class Visit>
  void forEachId(Node leaf, const Visit& visit) const {
    if (leaf.isOverflow()) return pool.forEachId(leaf.index, visit);
    if (!isEmpty(leaf)) visit(word(leaf).payload());
  }
};

using Search = KdSearch<PackedTrees>;

}  // namespace

void PackedKDForestB::clear() {
  mTrees.clear();
  mOverflow.clear();
}

bool PackedKDForestB::addToTree(size_t slot, std::span<uint32_t> ids, uint8_t, uint8_t length) {
  if (slot >= mTrees.size()) mTrees.resize(slot + 1);
  // A length of 0 means that the component has none yet. It is set even if no ids come with it.
  if (lengthOf(slot) == 0) setComponentLength(componentOf(slot), length);
  if (ids.empty()) return true;
  if (!mTrees[slot].isEmpty()) return extendTree(slot, ids);

  // Asked before the tree is replaced, so a refusal leaves the empty tree as it was.
  if (!hasRoomFor(ids.size())) return false;
  mTrees[slot] = ImplicitTree(ImplicitTree::depthForCount(ids.size()));
  buildNode(slot, ImplicitTree::kRoot, ids);
  return true;
}

// Gathers the new ids by the leaf that they reach, then rebuilds each such leaf once, however many
// ids arrived there. Nothing is changed until routing is done and the pool has room. The result is
// that of routeIds(); what it did collect is stored even when that is false.
bool PackedKDForestB::extendTree(size_t slot, std::span<const uint32_t> ids) {
  const PackedTrees trees{mTrees, mOverflow};
  std::map<PackedTrees::Node, std::vector<uint32_t>> collections;
  const auto collect = [&](PackedTrees::Node leaf, uint32_t id) {
    std::vector<uint32_t>& collection = collections[leaf];
    // The first arrival brings in the ids that the leaf already holds, since the rebuild replaces
    // its content. A list of 3 that gets 2 more is collected, and counted below, as 5.
    if (collection.empty()) trees.forEachId(leaf, [&](uint32_t old) { collection.push_back(old); });
    collection.push_back(id);
  };
  const bool complete =
      routeIds(trees, trees.nodeAt(slot, ImplicitTree::kRoot), owner(), ids, collect);

  size_t idCount = 0;
  for (const auto& [leaf, collection] : collections) idCount += collection.size();
  if (!hasRoomFor(idCount)) return false;

  for (auto& [leaf, collection] : collections) {
    if (leaf.isOverflow()) {
      // The node is rebuilt under its own index, so the word or link that leads to it stays valid.
      mOverflow.rebuild(leaf.index, collection, splitterFor(slot));
    } else {
      buildNode(slot, leaf.index, collection);
    }
  }
  return complete;
}

bool PackedKDForestB::hasRoomFor(size_t idCount) const {
  if (mOverflow.hasRoomFor(idCount)) return true;
  VOPA_LOG_ERROR("The overflow pool has no room for %zu more ids\n", idCount);
  return false;
}

OverflowPool::Splitter PackedKDForestB::splitterFor(size_t slot) {
  return {owner(), mSplitHelper, lengthOf(slot)};
}

// Splits the ids within the array from `node` downwards. What is left for makeLeaf goes to the
// pool, and the tree keeps a pooled word with the index of the new overflow node.
void PackedKDForestB::buildNode(size_t slot, uint32_t node, std::span<uint32_t> ids) {
  const auto makeLeaf = [this, slot](std::span<uint32_t> rest) {
    return NodeWord::pooled(mOverflow.build(rest, splitterFor(slot)));
  };
  mTrees[slot].buildNode(node, ids, {owner(), mSplitHelper, lengthOf(slot), makeLeaf});
}

NodeWord PackedKDForestB::adopt(uint32_t overflowNode) {
  const NodeWord word = mOverflow[overflowNode].word;
  // An inner node or a list needs its pool node, so the tree refers to it. Otherwise the word
  // itself moves into the tree and the node is released.
  if (word.isInner() || word.isPooled()) return NodeWord::pooled(overflowNode);
  mOverflow.releaseSingle(overflowNode);
  return word;
}

void PackedKDForestB::removeFromTree(size_t slot, IdRange range) {
  // Removal comes first, so that adopt() sees what is left: a subtree shrunk to one id becomes an
  // ordinary leaf again.
  mTrees[slot].removeFromNode(ImplicitTree::kRoot, range, [&](NodeWord leaf) {
    mOverflow.removeFromOverflow(leaf.payload(), range);
    return adopt(leaf.payload());
  });
}

void PackedKDForestB::resetTree(size_t slot) {
  ImplicitTree& tree = mTrees[slot];
  // The tree's words are what leads to these subtrees, so they must be released before the tree is
  // replaced.
  for (const uint32_t leaf : tree.pooledLeaves()) mOverflow.releaseSubtree(tree[leaf].payload());
  tree = ImplicitTree();
}

void PackedKDForestB::optimizeTree(size_t slot) {
  // Lists are split before deepening, because a split can turn a list into an inner overflow node,
  // and deepenTree() counts just those.
  for (const uint32_t leaf : mTrees[slot].pooledLeaves()) compactNode(slot, leaf);
  deepenTree(mTrees[slot]);
}

// Directly below the tree, a list may find room in the tree itself.
void PackedKDForestB::compactNode(size_t slot, uint32_t leaf) {
  const uint32_t root = mTrees[slot][leaf].payload();
  if (mOverflow[root].word.isInner()) return compactOverflow(slot, root);
  std::vector<uint32_t> ids = divisibleList(slot, root);
  if (ids.empty()) return;
  // The ids are copied by now. The tail goes before the node it hangs on, and both are released
  // before buildNode() asks the pool for new nodes.
  mOverflow.releaseListTail(root);
  mOverflow.releaseSingle(root);
  buildNode(slot, leaf, ids);
}

void PackedKDForestB::compactOverflow(size_t slot, uint32_t root) {
  for (const uint32_t node : mOverflow.bottomUp(root)) {
    std::vector<uint32_t> ids = divisibleList(slot, node);
    // Inner nodes and lone ids give an empty list and are left alone. A divisible list is split
    // under its own index, so its parent needs no update.
    if (!ids.empty()) mOverflow.rebuild(node, ids, splitterFor(slot));
  }
}

// Empty means "leave this node as it is": it holds no list, its descriptors do not differ within
// the component's length, or the pool is too full.
std::vector<uint32_t> PackedKDForestB::divisibleList(size_t slot, uint32_t overflowNode) const {
  if (!mOverflow[overflowNode].word.isPooled()) return {};
  std::vector<uint32_t> ids = mOverflow.idsOf(overflowNode);
  if (!KdSplitHelper::hasDistinctDescriptors(owner(), ids, lengthOf(slot))) return {};
  if (!hasRoomFor(ids.size())) return {};
  return ids;
}

// A level is added for as long as it lets half as many splits into the tree as its deepest level
// has nodes.
void PackedKDForestB::deepenTree(ImplicitTree& tree) {
  // True for a leaf with no split to move up: it has no overflow node, or that node is not inner.
  const auto isFinal = [&](uint32_t leaf) {
    return !tree[leaf].isPooled() || !mOverflow[tree[leaf].payload()].word.isInner();
  };
  std::vector<uint32_t> leaves = tree.pooledLeaves();
  std::erase_if(leaves, isFinal);
  // At depth 4 the deepest level has 8 nodes, so 16 / 4 = 4 leaves with a split below them are
  // enough for another level.
  while (leaves.size() >= (size_t{1} << tree.depth()) / 4) {
    tree.deepen();
    // The exchange empties `leaves` for the next round while the old ones are promoted.
    for (const uint32_t promoted : std::exchange(leaves, {})) {
      // Copied because the node is released before its word and link are used.
      const OverflowNode node = mOverflow[tree[promoted].payload()];
      mOverflow.releaseSingle(tree[promoted].payload());
      tree[promoted] = node.word;
      for (const bool upper : {false, true}) {
        const uint32_t child = ImplicitTree::childOf(promoted, upper);
        // The children move up one step as well: a lone id settles in the array, and a child that
        // is still split becomes a candidate for the next level.
        tree[child] = adopt(node.link + (upper ? 1 : 0));
        if (!isFinal(child)) leaves.push_back(child);
      }
    }
  }
}

void PackedKDForestB::nearest(DescriptorRef query, uint32_t component, uint32_t firstGroup,
                              uint32_t groupCount, int32_t maxChecks, uint32_t& bestId,
                              float& radius) const {
  radius = wholeRadius(radius);
  Search({mTrees, mOverflow}, prepare(query, component, firstGroup, groupCount), maxChecks)
      .nearest(EmptyTrees::kChecked, bestId, radius);
}

void PackedKDForestB::nearestK(DescriptorRef query, uint32_t component, uint32_t firstGroup,
                               uint32_t groupCount, int32_t maxChecks, KnnHeap& heap) const {
  // Passes the heap on as it comes, whereas the plain forests reset it first.
  Search({mTrees, mOverflow}, prepare(query, component, firstGroup, groupCount), maxChecks)
      .nearestK(EmptyTrees::kChecked, Budget::kLeaves, heap);
}

uint32_t PackedKDForestB::searchCandidates(DescriptorRef query, uint32_t component, uint32_t group,
                                           int32_t maxChecks, std::vector<uint32_t>& candidates,
                                           uint32_t& bestId, float& radius,
                                           float pruneRadius) const {
  return Search({mTrees, mOverflow}, prepare(query, component, group), maxChecks)
      .searchCandidates(candidates, bestId, radius, std::trunc(pruneRadius));
}

// Stops at the implicit tree's own leaf and does not follow it into the pool, so ids in one
// overflow subtree share a result. The query is read only if prepare() yields a slot.
uint32_t PackedKDForestB::findLeaf(DescriptorRef query, uint32_t component, uint32_t group) const {
  const SlotRange slots = prepare(query, component, group).slots;
  return slots.empty() ? kNoId : mTrees[slots.first].findLeaf(*query);
}

void PackedKDForestB::writeTrees(StreamWriter& writer) const {
  ImplicitTree::writeAll(writer, mTrees);
  mOverflow.write(writer);
}

// Reads in the order of writeTrees(), with the trees first because the pool is read against them.
// Both go into locals, so a failure leaves the current trees and pool untouched.
bool PackedKDForestB::readTrees(StreamReader& reader, std::span<const uint8_t> lengths) {
  std::vector<ImplicitTree> trees;
  OverflowPool pool;
  if (!ImplicitTree::readAll(reader, lengths, kMinDepth, trees)) return false;
  if (!pool.read(reader, trees, lengths)) return false;
  mTrees = std::move(trees);
  mOverflow = std::move(pool);
  return true;
}

}  // namespace vopa
