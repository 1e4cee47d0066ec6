/*
 * Builds, thins, deepens, stores and checks a binary tree that lies in one array, where arithmetic
 * on node numbers replaces links. Building parts a span of ids in place and hands each side to a
 * child, until one id is left or no split can be had. Removal works back up from the leaves and
 * lifts the remaining side over a split whose other side is empty. The depth fixes the size of the
 * array, so an inner node on the deepest level would send a walk past its end; loading rejects
 * such trees.
 */
#include "vision/search/kd/ImplicitTree.h"

#include <algorithm>

#include "vision/search/kd/ForestStream.h"

namespace vopa {

ImplicitTree::ImplicitTree(uint8_t depth)
    : mDepth(depth), mNodes(std::max<size_t>(wordCount(), 2)) {
  markRootEmpty();
}

uint8_t ImplicitTree::depthForCount(size_t count) {
  // Five ids round up to 8, whose bit width is 4, and level 4 has 8 nodes. A count of 0 gives
  // depth 1.
  return static_cast<uint8_t>(std::bit_width(std::bit_ceil(count)));
}

uint32_t ImplicitTree::findLeaf(const uint8_t* descriptor) const {
  uint32_t node = kRoot;
  while (mNodes[node].isInner()) node = childOf(node, mNodes[node].split().isUpper(descriptor));
  return node;
}

std::vector<uint32_t> ImplicitTree::pooledLeaves() const {
  std::vector<uint32_t> leaves;
  collectPooledLeaves(kRoot, leaves);
  return leaves;
}

void ImplicitTree::collectPooledLeaves(uint32_t node, std::vector<uint32_t>& leaves) const {
  if (mNodes[node].isPooled()) leaves.push_back(node);
  if (!mNodes[node].isInner()) return;
  for (const bool upper : {false, true}) collectPooledLeaves(childOf(node, upper), leaves);
}

void ImplicitTree::buildNode(uint32_t node, std::span<uint32_t> ids, const Builder& builder) {
  if (ids.size() == 1) {
    mNodes[node] = NodeWord::single(ids[0]);
    return;
  }
  std::optional<ByteSplit> split;
  // On the deepest level there is no room for children, so several ids go into one leaf even if
  // their descriptors differ.
  if (canSplit(node)) split = builder.splitHelper.chooseSplit(builder.store, ids, builder.length);
  if (!split) {
    mNodes[node] = builder.makeLeaf(ids);
    return;
  }
  mNodes[node] = NodeWord::inner(*split);
  const size_t lowerCount = KdSplitHelper::partition(builder.store, ids, *split);
  buildNode(childOf(node, false), ids.first(lowerCount), builder);
  buildNode(childOf(node, true), ids.subspan(lowerCount), builder);
}

void ImplicitTree::removeFromNode(uint32_t node, IdRange range,
                                  const std::function<NodeWord(NodeWord)>& thinPooled) {
  const NodeWord word = mNodes[node];
  if (word.isSingle() && range.contains(word.payload())) mNodes[node] = NodeWord::empty();
  if (word.isPooled()) mNodes[node] = thinPooled(word);
  if (!word.isInner()) return;

  const uint32_t lower = childOf(node, false);
  const uint32_t upper = childOf(node, true);
  removeFromNode(lower, range, thinPooled);
  removeFromNode(upper, range, thinPooled);
  // Both children are finished by now. If both are empty, the lower one moves up and makes this
  // node empty too, so the parent can drop it in turn.
  if (mNodes[upper].isEmpty()) {
    moveSubtree(lower, node);
  } else if (mNodes[lower].isEmpty()) {
    moveSubtree(upper, node);
  }
}

// Each level of a subtree is a run of words. From the top down, a level is overwritten only after
// it has been moved itself.
void ImplicitTree::moveSubtree(uint32_t from, uint32_t to) {
  // Moving node 5 to 2 copies word 5 to 2, then 10 and 11 to 4 and 5, then 20 to 23 to 8 to 11.
  // What stays behind on the deepest level is no longer reached, as the moved leaves end one level
  // higher.
  for (size_t width = 1; from * width < mNodes.size(); width *= 2) {
    std::copy_n(&mNodes[from * width], width, &mNodes[to * width]);
  }
}

void ImplicitTree::deepen() {
  // Comes before the new depth, on which wordCount() depends. Nodes keep their numbers, since
  // these do not depend on the depth.
  mNodes.resize(2 * wordCount());
  ++mDepth;
}

void ImplicitTree::writeAll(StreamWriter& writer, std::span<const ImplicitTree> trees) {
  writer.value(static_cast<uint32_t>(trees.size()));
  for (const ImplicitTree& tree : trees) {
    writer.value(tree.mDepth);
    writer.array(std::span(tree.mNodes).first(tree.wordCount()));
  }
}

bool ImplicitTree::readAll(StreamReader& reader, std::span<const uint8_t> lengths, uint8_t minDepth,
                           std::vector<ImplicitTree>& trees) {
  uint32_t count = 0;
  if (!reader.value(count)) return false;
  for (size_t slot = 0; slot < count; ++slot) {
    ImplicitTree& tree = trees.emplace_back();
    // The remainder is the component of the slot, so `lengths` must not be empty.
    const uint8_t length = lengths[slot % lengths.size()];
    if (!tree.read(reader) || tree.mDepth < minDepth || !tree.isSound(kRoot, length)) return false;
  }
  return true;
}

bool ImplicitTree::read(StreamReader& reader) {
  // The limit is tested before wordCount() shifts by the depth.
  if (!reader.value(mDepth) || mDepth > kMaxDepth) return false;
  if (!reader.array(mNodes, wordCount())) return false;
  // The stream held only the unused word 0, but isSound() and isEmpty() read the root.
  if (mDepth == 0) mNodes.push_back(NodeWord::empty());
  return true;
}

bool ImplicitTree::isSound(uint32_t node, uint8_t length) const {
  const NodeWord word = mNodes[node];
  if (word.isEmpty()) return node == kRoot;
  if (!word.isInner()) return word.isSingle() || word.isPooled();
  // The level is tested before the children are read, which keeps the recursion inside the array
  // and ends it even for arbitrary words.
  return canSplit(node) && word.split().dimension < length &&
         isSound(childOf(node, false), length) && isSound(childOf(node, true), length);
}

}  // namespace vopa
