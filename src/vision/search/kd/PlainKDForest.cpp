/*
 * Keeps one kd-tree of plain nodes for each slot, a pair of component and group, for byte or float
 * elements depending on the split helper. mRoots holds the index of each slot's root in mNodes, or
 * kNoId, so the two must be cleared and replaced together. New ids are routed to the leaves of an
 * existing tree, after which leaves that may still be split are rebuilt in place. Searches hand
 * the trees to KdSearch and change nothing here.
 */
#include "vision/search/kd/PlainKDForest.h"

#include <algorithm>
#include <limits>
#include <map>
#include <type_traits>
#include <utility>

#include "vision/search/kd/FloatSplitHelper.h"
#include "vision/search/kd/ForestStream.h"
#include "vision/search/kd/KdSearch.h"
#include "vision/search/kd/KdSplitHelper.h"

namespace vopa {
namespace {

/// A capacity can come from a stream, so only so much memory is set aside on its word.
constexpr size_t kMaxReservedNodes = size_t{1} << 16;

}  // namespace

template <class SplitHelper>
PlainKDForest<SplitHelper>::PlainKDForest(const DescriptorStore& owner,
                                          std::span<const uint8_t> componentLengths)
    : KdForest(owner, componentLengths, kNoId),
      mItemCapacity(componentLengths.empty() ? 0 : componentCount()) {}

template <class SplitHelper>
void PlainKDForest<SplitHelper>::reserve(uint32_t count) {
  if (count <= mItemCapacity) return;
  // A binary tree with `count` leaves has 2 * count - 1 nodes. For 40000 ids the 80000 nodes are
  // cut to 65536, while the capacity is still recorded as 40000.
  mNodes.reserve(std::min(2 * size_t{count}, kMaxReservedNodes));
  mItemCapacity = count;
}

template <class SplitHelper>
void PlainKDForest<SplitHelper>::clear() {
  mRoots.clear();
  mNodes.clear();
  mItemCapacity = 0;
}

template <class SplitHelper>
bool PlainKDForest<SplitHelper>::addToTree(size_t slot, std::span<uint32_t> ids, uint8_t buildDepth,
                                           uint8_t length) {
  // A tree that exists counts even without new ids: it takes the length and is refreshed below.
  const bool getsTree = !ids.empty() || (slot < mRoots.size() && mRoots[slot] != kNoId);
  // Floats take a length only for a pair that has a tree.
  if (getsTree || !std::is_same_v<Element, float>) {
    // Asked before anything is changed, so a refusal leaves the forest as it was.
    if (!canTakeLength(trees(), siblingSlots(slot), lengthOf(slot), length)) return false;
    setComponentLength(componentOf(slot), length);
  }
  // Slots that are skipped over get no tree.
  if (slot >= mRoots.size()) mRoots.resize(slot + 1, kNoId);
  if (!getsTree) return true;

  if (mRoots[slot] == kNoId) mRoots[slot] = mNodes.allocateNode();
  const uint32_t top = mRoots[slot];
  if (mNodes[top].isEmptyLeaf()) {
    buildNode(top, ids, lengthOf(slot), buildDepth);
    return true;
  }
  // Gathered first, so the leaves do not change while ids are still being routed. The map orders
  // the leaves by index, which makes the order of the appends repeatable.
  std::map<uint32_t, std::vector<uint32_t>> arrivals;
  const bool complete = routeIds(trees(), top, owner(), ids,
                                 [&](uint32_t leaf, uint32_t id) { arrivals[leaf].push_back(id); });
  for (const auto& [leaf, arrived] : arrivals) mNodes.appendToLeaf(leaf, arrived);
  refresh(top, lengthOf(slot), buildDepth);
  // Passed on only now, so the ids that did reach a leaf are kept even when the routing was not
  // complete.
  return complete;
}

template <class SplitHelper>
void PlainKDForest<SplitHelper>::buildNode(uint32_t node, std::span<uint32_t> ids, uint8_t length,
                                           int depth) {
  std::optional<KdSplit<Element>> split;
  // At depth 0 the ids become one leaf however many they are, so a depth of 2 gives at most 4
  // leaves and also bounds the recursion.
  if (depth > 0) split = mSplitHelper.chooseSplit(owner(), ids, length);
  if (!split) return mNodes.fillLeaf(node, ids);

  mNodes[node] = PlainKDNode::inner(*split);
  const size_t lowerCount = SplitHelper::partition(owner(), ids, *split);
  for (const bool upper : {false, true}) {
    // Allocated before mNodes[node] is looked up again, so that no reference to a node is held
    // across an allocation.
    const uint32_t child = mNodes.allocateNode();
    mNodes[node].setChild(upper, child);
    buildNode(child, upper ? ids.subspan(lowerCount) : ids.first(lowerCount), length, depth - 1);
  }
}

template <class SplitHelper>
void PlainKDForest<SplitHelper>::refresh(uint32_t node, uint8_t length, int depth) {
  // The depth falls by one for each level, as in buildNode(), so a leaf at the full build depth
  // just keeps growing.
  if (depth == 0) return;
  if (mNodes[node].isInner()) {
    for (const bool upper : {false, true}) refresh(mNodes[node].child(upper), length, depth - 1);
    return;
  }
  if (mNodes[node].idCount() < 2) return;
  std::vector<uint32_t> ids = mNodes.collectLeafItems(node);
  // Checked while the leaf still has its ids; it is then left whole, to be tried again at the next
  // refresh.
  if (!owner().hasDescriptors(ids)) return;
  // The ids were copied out above. If no split is found, buildNode() puts them back into the same
  // node.
  mNodes.emptyNode(node);
  buildNode(node, ids, length, depth);
}

template <class SplitHelper>
void PlainKDForest<SplitHelper>::removeFromTree(size_t slot, IdRange range) {
  if (mRoots[slot] == kNoId) return;
  const size_t removed = mNodes.removeFromSubtree(mRoots[slot], range);
  // Limited to the capacity, as the unsigned number would wrap around: 5 ids removed from a
  // capacity of 3 leave 0.
  mItemCapacity -= static_cast<uint32_t>(std::min<size_t>(removed, mItemCapacity));
}

template <class SplitHelper>
void PlainKDForest<SplitHelper>::resetTree(size_t slot) {
  // The root keeps its index, so the slot still counts as having a tree.
  if (mRoots[slot] != kNoId) mNodes.emptyNode(mRoots[slot]);
}

template <class SplitHelper>
uint32_t PlainKDForest<SplitHelper>::root(uint32_t component, uint32_t group) const {
  const size_t slot = slotOf(component, group);
  // The component is checked by itself because one out of range could still give a slot that
  // exists. mRoots grows only as slots are added to, so a valid pair can lie beyond its end.
  return component < componentCount() && slot < mRoots.size() ? mRoots[slot] : kNoId;
}

template <class SplitHelper>
uint32_t PlainKDForest<SplitHelper>::searchCandidates(DescriptorRef query, uint32_t component,
                                                      uint32_t group, int32_t maxChecks,
                                                      std::vector<uint32_t>& candidates,
                                                      uint32_t& bestId, float& radius,
                                                      float pruneRadius) const {
  // Without a tree the candidates, best id and radius stay as the caller set them.
  if (root(component, group) == kNoId) return 0;
  return KdSearch(trees(), prepare(query, component, group), maxChecks)
      .searchCandidates(candidates, bestId, radius, pruneRadius);
}

template <class SplitHelper>
uint32_t PlainKDForest<SplitHelper>::findLeaf(DescriptorRef query, uint32_t component,
                                              uint32_t group) const {
  const uint32_t top = root(component, group);
  if (top == kNoId || prepare(query, component, group).slots.empty()) return kNoId;
  return descend(trees(), top, *query);
}

template <class SplitHelper>
auto PlainKDForest<SplitHelper>::collectLeafMeans(uint32_t node, uint8_t length) const
    -> std::vector<std::vector<Element>> {
  std::vector<std::vector<Element>> means;
  if (node >= mNodes.size()) return means;
  for (std::vector<uint32_t> pending{node}; !pending.empty();) {
    const uint32_t next = pending.back();
    pending.pop_back();
    if (mNodes[next].isInner()) {
      // The upper child goes in first, so the means come out from the lowest leaf to the highest.
      pending.insert(pending.end(), {mNodes[next].child(true), mNodes[next].child(false)});
    } else {
      // An empty leaf adds an entry too, so means and leaves correspond one to one.
      means.push_back(leafMean(next, length));
    }
  }
  return means;
}

template <class SplitHelper>
auto PlainKDForest<SplitHelper>::leafMean(uint32_t leaf, uint8_t length) const
    -> std::vector<Element> {
  using Sum = std::conditional_t<std::is_integral_v<Element>, uint64_t, float>;
  std::vector<Sum> sums(length);
  size_t count = 0;
  mNodes.forEachId(leaf, [&](uint32_t id) {
    const uint8_t* descriptor = *owner().descriptorAt(id);
    // Ids without a descriptor are left out of the count as well, so they do not pull the mean
    // down.
    if (!descriptor) return;
    ++count;
    for (size_t d = 0; d < length; ++d) sums[d] += elementAt<Element>(descriptor, d);
  });

  // For bytes, which have no NaN, this is 0.
  std::vector<Element> mean(length, std::numeric_limits<Element>::quiet_NaN());
  if (count == 0) return mean;
  // Bytes are divided as whole numbers and rounded down: 10 and 13 give 11.
  std::transform(sums.begin(), sums.end(), mean.begin(),
                 [&](Sum sum) { return static_cast<Element>(sum / static_cast<Sum>(count)); });
  return mean;
}

template <class SplitHelper>
void PlainKDForest<SplitHelper>::writeTrees(StreamWriter& writer) const {
  // readTrees() expects the same order: capacity, roots, nodes.
  writer.value(mItemCapacity);
  writer.countedArray(mRoots);
  mNodes.write(writer);
}

template <class SplitHelper>
bool PlainKDForest<SplitHelper>::readTrees(StreamReader& reader, std::span<const uint8_t> lengths) {
  // Read into locals and moved over only when all parts have succeeded, so a failed read leaves
  // the present trees in place.
  uint32_t itemCapacity = 0;
  std::vector<uint32_t> roots;
  PlainNodeStore nodes;
  if (!reader.value(itemCapacity) || !reader.countedArray(roots)) return false;
  if (!nodes.read(reader, roots, lengths)) return false;
  mItemCapacity = itemCapacity;
  mRoots = std::move(roots);
  mNodes = std::move(nodes);
  return true;
}

// The member functions are defined in this source file, so another split helper needs its own line
// here to link.
template class PlainKDForest<KdSplitHelper>;
template class PlainKDForest<FloatSplitHelper>;

}  // namespace vopa
