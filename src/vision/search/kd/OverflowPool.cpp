/*
 * Stores subtrees and id lists as linked nodes in one array and recycles them through two stacks,
 * one of free pairs and one of free single nodes. Building splits ids until no split is found and
 * turns the rest into lists; removal works from the leaves up and folds away splits with an empty
 * side. Releasing only records an index, and several walks read a node just after giving it back,
 * so nothing may be allocated in between.
 */
#include "vision/search/kd/OverflowPool.h"

#include <algorithm>
#include <optional>

#include "vision/search/kd/ForestStream.h"

namespace vopa {
namespace {

uint32_t takeLast(std::vector<uint32_t>& stack) {
  const uint32_t last = stack.back();
  stack.pop_back();
  return last;
}

bool claimPair(RecordClaims& claims, uint32_t first) {
  // The even start comes first: releaseSingle() finds the other half of a pair by flipping the
  // lowest bit, and first + 1 cannot wrap around.
  return first % 2 == 0 && claims.claim(first) && claims.claim(first + 1);
}

bool claimSubtree(RecordClaims& claims, std::span<const OverflowNode> nodes, uint32_t root,
                  uint8_t length) {
  if (!claims.claim(root)) return false;
  for (std::vector<uint32_t> pending{root}; !pending.empty();) {
    OverflowNode node = nodes[takeLast(pending)];
    if (node.word.isInner()) {
      // Children are claimed before they are visited, so links that form a loop are refused
      // instead of followed forever.
      if (node.word.split().dimension >= length || !claimPair(claims, node.link)) return false;
      pending.insert(pending.end(), {node.link, node.link + 1});
      continue;
    }
    while (node.word.isPooled() && claims.claim(node.link)) node = nodes[node.link];
    // Also catches a failed claim in the loop above, which leaves `node` pooled.
    if (!node.word.isSingle()) return false;
  }
  return true;
}

}  // namespace

void OverflowPool::clear() {
  mNodes.clear();
  mFreePairs.clear();
  mFreeSingles.clear();
}

// A subtree over n ids takes a single node and at most n - 1 pairs.
bool OverflowPool::hasRoomFor(size_t idCount) const {
  // Three ids take up to 6 nodes: a pair for the root, of which half stays free, and two pairs.
  // Free single nodes are not counted as room.
  return mNodes.size() - 2 * mFreePairs.size() + 2 * idCount <= NodeWord::kPayloadLimit;
}

std::vector<uint32_t> OverflowPool::idsOf(uint32_t node) const {
  std::vector<uint32_t> ids;
  forEachId(node, [&](uint32_t id) { ids.push_back(id); });
  return ids;
}

std::vector<uint32_t> OverflowPool::bottomUp(uint32_t root) const {
  std::vector<uint32_t> order;
  for (std::vector<uint32_t> pending{root}; !pending.empty();) {
    order.push_back(takeLast(pending));
    const OverflowNode& node = mNodes[order.back()];
    // The upper child is taken first, so reversing the order puts the lower side in front: a root
    // 0 with the pair 2, 3 is visited as 0, 3, 2 and returned as 2, 3, 0.
    if (node.word.isInner()) pending.insert(pending.end(), {node.link, node.link + 1});
  }
  std::reverse(order.begin(), order.end());
  return order;
}

uint32_t OverflowPool::appendOverflowPair() {
  // May move the array, so no reference to a node may be held across an allocation. New nodes read
  // as inner until they are filled.
  mNodes.resize(mNodes.size() + 2);
  return static_cast<uint32_t>(mNodes.size() - 2);
}

uint32_t OverflowPool::allocatePair() {
  return mFreePairs.empty() ? appendOverflowPair() : takeLast(mFreePairs);
}

uint32_t OverflowPool::allocateSingle() {
  if (!mFreeSingles.empty()) return takeLast(mFreeSingles);
  const uint32_t pair = allocatePair();
  mFreeSingles.push_back(pair + 1);
  return pair;
}

void OverflowPool::releaseSingle(uint32_t node) {
  const uint32_t buddy = node ^ 1;
  // Only the top of the stack is compared. A buddy further down stays there, and the two halves
  // remain single nodes.
  if (!mFreeSingles.empty() && mFreeSingles.back() == buddy) {
    mFreeSingles.pop_back();
    mFreePairs.push_back(std::min(node, buddy));
  } else {
    mFreeSingles.push_back(node);
  }
}

void OverflowPool::releaseListTail(uint32_t node) {
  while (mNodes[node].word.isPooled()) {
    node = mNodes[node].link;
    releaseSingle(node);
  }
}

void OverflowPool::releaseSubtree(uint32_t root) {
  // The root was allocated as a single node, whereas the nodes below it go back as pairs or as
  // list tails.
  releaseSingle(root);
  for (std::vector<uint32_t> pending{root}; !pending.empty();) {
    const uint32_t node = takeLast(pending);
    releaseListTail(node);
    if (!mNodes[node].word.isInner()) continue;
    const uint32_t pair = mNodes[node].link;
    mFreePairs.push_back(pair);
    pending.insert(pending.end(), {pair + 1, pair});
  }
}

uint32_t OverflowPool::build(std::span<uint32_t> ids, const Splitter& splitter) {
  const uint32_t root = allocateSingle();
  buildOverflow(root, ids, splitter);
  return root;
}

void OverflowPool::rebuild(uint32_t node, std::span<uint32_t> ids, const Splitter& splitter) {
  // Frees a list only; the children of an inner node would be lost. `node` keeps its index, so
  // links to it still hold.
  releaseListTail(node);
  buildOverflow(node, ids, splitter);
}

void OverflowPool::buildOverflow(uint32_t root, std::span<uint32_t> ids, const Splitter& splitter) {
  struct Pending {
    uint32_t node;
    std::span<uint32_t> ids;
  };
  for (std::vector<Pending> pending{{root, ids}}; !pending.empty();) {
    const auto [node, part] = pending.back();
    pending.pop_back();
    const std::optional<ByteSplit> split =
        splitter.helper.chooseSplit(splitter.store, part, splitter.length);
    if (!split) {
      buildList(node, part);
      continue;
    }
    const uint32_t pair = allocatePair();
    mNodes[node] = {NodeWord::inner(*split), pair};
    const size_t lowerCount = KdSplitHelper::partition(splitter.store, part, *split);
    // The lower part is pushed last and so built first. Both parts hold ids, so they shrink until
    // chooseSplit() finds nothing, at one id at the latest.
    pending.push_back({pair + 1, part.subspan(lowerCount)});
    pending.push_back({pair, part.first(lowerCount)});
  }
}

void OverflowPool::buildList(uint32_t node, std::span<const uint32_t> ids) {
  // The ids 4, 8, 5 become pooled(4), pooled(8) and single(5), the first in `node` itself. At
  // least one id is needed for the end.
  for (const uint32_t id : ids.first(ids.size() - 1)) {
    const uint32_t next = allocateSingle();
    mNodes[node] = {NodeWord::pooled(id), next};
    node = next;
  }
  mNodes[node].word = NodeWord::single(ids.back());
}

void OverflowPool::removeFromOverflow(uint32_t root, IdRange range) {
  // Children come before their parent, so an emptied side is known when its split is looked at.
  // The nodes freed on the way are list tails or already visited, so their reuse does not disturb
  // the rest of the order.
  for (const uint32_t node : bottomUp(root)) {
    if (mNodes[node].word.isInner()) {
      collapseEmptyChild(node);
    } else {
      removeFromList(node, range);
    }
  }
}

void OverflowPool::collapseEmptyChild(uint32_t node) {
  const uint32_t pair = mNodes[node].link;
  const bool upperIsEmpty = mNodes[pair + 1].word.isEmpty();
  if (!upperIsEmpty && !mNodes[pair].word.isEmpty()) return;
  mFreePairs.push_back(pair);
  // If both sides are empty, this copies an empty node, and the parent folds in its turn.
  mNodes[node] = mNodes[upperIsEmpty ? pair : pair + 1];
}

void OverflowPool::removeFromList(uint32_t node, IdRange range) {
  std::vector<uint32_t> ids = idsOf(node);
  if (std::erase_if(ids, [&](uint32_t id) { return range.contains(id); }) == 0) return;
  // Freed first, so that buildList() can use the same nodes again.
  releaseListTail(node);
  mNodes[node].word = NodeWord::empty();
  if (!ids.empty()) buildList(node, ids);
}

void OverflowPool::write(StreamWriter& writer) const {
  writer.paddedArray(mNodes);
  writer.paddedArray(mFreePairs);
  writer.paddedArray(mFreeSingles);
}

bool OverflowPool::read(StreamReader& reader, std::span<const ImplicitTree> trees,
                        std::span<const uint8_t> lengths) {
  if (!reader.paddedArray(mNodes) || !reader.paddedArray(mFreePairs) ||
      !reader.paddedArray(mFreeSingles)) {
    return false;
  }
  if (mNodes.size() % 2 != 0 || mNodes.size() > NodeWord::kPayloadLimit) return false;

  RecordClaims claims(mNodes.size());
  for (size_t slot = 0; slot < trees.size(); ++slot) {
    // Slots run through the components again for each group, so with 3 lengths slot 4 has
    // lengths[1].
    const uint8_t length = lengths[slot % lengths.size()];
    for (const uint32_t leaf : trees[slot].pooledLeaves()) {
      if (!claimSubtree(claims, mNodes, trees[slot][leaf].payload(), length)) return false;
    }
  }
  // The free nodes go through the same claims as the subtrees, so a node that is both used and
  // free is refused.
  return claims.claimAll(mFreeSingles) &&
         std::all_of(mFreePairs.begin(), mFreePairs.end(),
                     [&](uint32_t pair) { return claimPair(claims, pair); });
}

}  // namespace vopa
