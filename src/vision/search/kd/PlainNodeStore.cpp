/*
 * Keeps the nodes of a forest's trees in one vector, linked by index, beside a list of the indices
 * that are free again. Allocation takes from that list before the vector grows, while filling,
 * emptying and removing put indices back on it. Trees change in place: the node that a parent or a
 * root points to keeps its index, so nothing above it needs relinking. read() walks the trees from
 * their roots before it accepts the loaded indices.
 */
#include "vision/search/kd/PlainNodeStore.h"

#include "vision/search/kd/ForestStream.h"

namespace vopa {
namespace {

bool claimSubtree(RecordClaims& claims, std::span<const PlainKDNode> nodes, uint32_t node,
                  uint8_t length, int splitsLeft) {
  // The claim comes before the node is read, so an index that cannot be claimed ends the walk
  // without being followed.
  if (!claims.claim(node)) return false;
  const PlainKDNode& top = nodes[node];
  if (top.isInner()) {
    // With no splits left a leaf is still accepted, an inner node is not. The dimension must lie
    // below the component's length, or the split would compare an element outside it.
    return splitsLeft > 0 && top.dimension() < length &&
           claimSubtree(claims, nodes, top.child(false), length, splitsLeft - 1) &&
           claimSubtree(claims, nodes, top.child(true), length, splitsLeft - 1);
  }
  for (uint32_t next = top.next; next != kNoId; next = nodes[next].next) {
    // The marker of an inner node sits in `next`, so in a chain it would be followed as if it were
    // an index.
    if (!claims.claim(next) || nodes[next].isInner()) return false;
  }
  return true;
}

}  // namespace

void PlainNodeStore::clear() {
  mNodes.clear();
  mFreeNodes.clear();
}

uint32_t PlainNodeStore::allocateNode() {
  if (mFreeNodes.empty()) {
    mNodes.emplace_back();
    return static_cast<uint32_t>(mNodes.size() - 1);
  }
  const uint32_t node = mFreeNodes.back();
  mFreeNodes.pop_back();
  // A released node keeps its old words until here; the default value makes it an empty leaf.
  mNodes[node] = {};
  return node;
}

void PlainNodeStore::emptyNode(uint32_t node) {
  // Has to come before the reset, which wipes the links to what is released.
  freeBelow(node);
  mNodes[node] = {};
}

void PlainNodeStore::freeSubtree(uint32_t node) {
  mFreeNodes.push_back(node);
  freeBelow(node);
}

void PlainNodeStore::freeBelow(uint32_t node) {
  if (mNodes[node].isInner()) {
    for (const bool upper : {false, true}) freeSubtree(mNodes[node].child(upper));
    return;
  }
  // Only the rest of the chain is released. Its head stays in use in emptyNode() and has already
  // been pushed by freeSubtree().
  for (uint32_t next = mNodes[node].next; next != kNoId; next = mNodes[next].next) {
    mFreeNodes.push_back(next);
  }
}

std::vector<uint32_t> PlainNodeStore::collectLeafItems(uint32_t leaf) const {
  std::vector<uint32_t> ids;
  forEachId(leaf, [&](uint32_t id) { ids.push_back(id); });
  return ids;
}

void PlainNodeStore::fillLeaf(uint32_t node, std::span<const uint32_t> ids) {
  emptyNode(node);
  appendToLeaf(node, ids);
}

// `leaf` must not be an inner node, whose marker would be taken for a link. Adding 3 ids to a leaf
// of 2 fills its third place, then puts two into a new node and ends them with kNoId.
void PlainNodeStore::appendToLeaf(uint32_t leaf, std::span<const uint32_t> ids) {
  constexpr size_t kIdsPerNode = std::tuple_size_v<decltype(PlainKDNode::ids)>;
  uint32_t last = leaf;
  while (mNodes[last].next != kNoId) last = mNodes[last].next;
  size_t used = mNodes[last].idCount();
  for (const uint32_t id : ids) {
    if (used == kIdsPerNode) {
      const uint32_t next = allocateNode();
      mNodes[last].next = next;
      last = next;
      used = 0;
    }
    mNodes[last].ids[used++] = id;
  }
  // A fresh node holds kNoId, 0, 0. Once its first id is written, the 0 behind it would count as
  // an id without this end mark.
  if (used < kIdsPerNode) mNodes[last].ids[used] = kNoId;
}

size_t PlainNodeStore::removeFromSubtree(uint32_t node, IdRange range) {
  if (!mNodes[node].isInner()) return removeFromLeaf(node, range);
  const uint32_t lower = mNodes[node].child(false);
  const uint32_t upper = mNodes[node].child(true);
  // Children are pruned first, so a split that collapses below can make this one collapse too.
  size_t removed = removeFromSubtree(lower, range);
  removed += removeFromSubtree(upper, range);

  // The side that still has ids moves up into `node`. If both are empty, the lower one does, and
  // `node` becomes an empty leaf.
  const uint32_t heir = mNodes[upper].isEmptyLeaf() ? lower : upper;
  if (heir == lower || mNodes[lower].isEmptyLeaf()) {
    mNodes[node] = mNodes[heir];
    mNodes[heir].next = kNoId;
    // Just the two nodes are released, without freeBelow(), because what hung from the heir now
    // hangs from `node`.
    mFreeNodes.insert(mFreeNodes.end(), {lower, upper});
  }
  return removed;
}

size_t PlainNodeStore::removeFromLeaf(uint32_t leaf, IdRange range) {
  std::vector<uint32_t> ids = collectLeafItems(leaf);
  const size_t removed = std::erase_if(ids, [&](uint32_t id) { return range.contains(id); });
  if (removed > 0) fillLeaf(leaf, ids);
  return removed;
}

void PlainNodeStore::write(StreamWriter& writer) const {
  writer.paddedArray(mNodes);
  writer.countedArray(mFreeNodes);
}

bool PlainNodeStore::read(StreamReader& reader, std::span<const uint32_t> roots,
                          std::span<const uint8_t> lengths) {
  if (!reader.paddedArray(mNodes) || !reader.countedArray(mFreeNodes)) return false;
  RecordClaims claims(mNodes.size());
  for (size_t slot = 0; slot < roots.size(); ++slot) {
    if (roots[slot] == kNoId) continue;
    // The component varies fastest among the slots: with 3 components, slot 7 belongs to component
    // 1. `lengths` must not be empty when there are roots.
    const uint8_t length = lengths[slot % lengths.size()];
    if (!claimSubtree(claims, mNodes, roots[slot], length, kMaxSplits)) return false;
  }
  // Comes after the trees, so a free node that a tree also uses is found here.
  return claims.claimAll(mFreeNodes);
}

}  // namespace vopa
