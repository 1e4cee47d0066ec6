/*
 * Builds trees of cluster centres over descriptor ids and searches them with one descent per tree.
 * add() has buildTree() grow the trees of a pair, and that splits nodes with cluster() until the
 * levels run out or a set is too small. Both searches go through walk() and differ only in the
 * visitor that takes the ids and distances; neither uses its limit on checks.
 */
#include "vision/search/ClusteringForest.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <utility>

#include "base/math/saturate.h"
#include "base/math/scalar.h"

namespace vopa {
namespace {

constexpr int kClusteringTrials = 5;

// Turns a radius into the whole number that distances must stay below. Rounding the root up loses
// no distance under it: radius 10 has the root 3.16 and the bound 4, so 3 passes, while radius 9
// has the bound 3 and 3 fails.
uint32_t boundOf(float radius) {
  const float root = std::sqrt(radius);
  return root > 0x1p32f ? UINT32_MAX
                        : static_cast<uint32_t>(saturateCast<int32_t>(std::ceil(root)));
}

}  // namespace

ClusteringForest::ClusteringForest(const DescriptorStore& owner,
                                   std::span<const DistanceFunction> distanceFunctions,
                                   uint32_t branching, uint32_t leafSize, uint32_t treeCount)
    : MetricForest(owner, distanceFunctions),
      mBranching(std::max(branching, 1u)),
      mLeafSize(leafSize),
      mTreeCount(std::max(treeCount, 1u)) {}

bool ClusteringForest::add(std::span<uint32_t> ids, uint32_t component, uint32_t group, uint8_t,
                           uint8_t length) {
  // The highest row of the group, so checking it covers the others: group 2 with 3 trees has rows
  // 6 to 8.
  const uint64_t lastRow = treeRows(group) + mTreeCount - 1;
  if (!canAdd(ids, component, lastRow, kIdLimit) || !canMeasure(ids, component)) return false;
  setComponentLength(component, length);
  mTrees.resize(std::max(mTrees.size(), slotOf(component, lastRow) + 1));
  // The slots exist now. A tree built from no ids would be a lone root, no longer empty, and would
  // shut out the ids of a later add().
  if (ids.empty()) return true;

  for (uint64_t row = treeRows(group); row <= lastRow; ++row) {
    ClusterTree& tree = mTrees[slotOf(component, row)];
    if (tree.empty()) tree = buildTree(ids, distanceFunction(component));
  }
  return true;
}

void ClusteringForest::clearGroup(uint32_t group) {
  const SlotRange slots = groupSlots(treeRows(group), mTreeCount, mTrees.size());
  for (size_t slot = slots.first; slot < slots.end; ++slot) mTrees[slot] = ClusterTree();
}

// The height of the smallest complete tree that has room for the ids: one at each node, and
// `leafSize` more at each node of its deepest level.
size_t ClusteringForest::levelsFor(size_t idCount) const {
  // With `mBranching` 2 and `mLeafSize` 3, one level has room for 1 + 3 = 4 ids, two for 3 + 6 = 9
  // and three for 7 + 12 = 19, so 10 ids get 3 levels.
  size_t levels = 1;
  uint64_t bottomCount = 1;
  uint64_t nodeCount = 1;
  for (; idCount > nodeCount + bottomCount * mLeafSize; ++levels) {
    bottomCount *= mBranching;
    nodeCount += bottomCount;
  }
  return levels;
}

ClusteringForest::ClusterTree ClusteringForest::buildTree(std::span<const uint32_t> ids,
                                                          DistanceFunction distance) const {
  struct Pending {
    size_t node;
    size_t levelsBelow;
  };
  ClusterTree tree(1);
  tree[0].members.assign(ids.begin(), ids.end());
  // Depth first and first child first, which fixes the order of the random draws.
  std::vector<Pending> pending{{0, levelsFor(ids.size()) - 1}};
  while (!pending.empty()) {
    const auto [node, levelsBelow] = pending.back();
    pending.pop_back();
    // Below `mBranching` ids, drawCentres() would run out of free positions and loop forever, so
    // such a set stays a leaf whatever `mLeafSize` is.
    if (levelsBelow == 0 || tree[node].members.size() < std::max(mLeafSize, mBranching)) continue;
    std::vector<Cluster> children = cluster(tree[node].members, distance);
    if (children.empty()) continue;

    const size_t firstChild = tree.size();
    // The root is in the tree already, so `firstChild` is at least 1 and 0 can mark a leaf.
    tree[node] = {tree[node].centre, {}, firstChild};
    std::move(children.begin(), children.end(), std::back_inserter(tree));
    for (size_t child = tree.size(); child-- > firstChild;) {
      pending.push_back({child, levelsBelow - 1});
    }
  }
  return tree;
}

std::vector<ClusteringForest::Cluster> ClusteringForest::drawCentres(
    std::span<const uint32_t> ids) const {
  std::vector<Cluster> clusters(mBranching);
  std::vector<bool> taken(ids.size());
  for (Cluster& drawn : clusters) {
    // A taken position gives way to the next free one, wrapping at the end: with 5 ids and
    // positions 3 and 4 taken, a draw of 3 ends at 0.
    size_t position = randomBelow(static_cast<uint32_t>(ids.size()));
    while (taken[position]) position = (position + 1) % ids.size();
    taken[position] = true;
    drawn.centre = ids[position];
  }
  return clusters;
}

// The first of equally near centres wins; if none yields a distance, the result is 0. Clusters
// leave their centre out of `members`, so a search reports centres from here.
template <class Visit>
size_t ClusteringForest::nearestCentre(std::span<const Cluster> clusters, const Ruler& ruler,
                                       const Visit& visit) {
  size_t nearestIndex = 0;
  uint32_t nearestDistance = UINT32_MAX;
  for (size_t i = 0; i < clusters.size(); ++i) {
    const std::optional<uint32_t> distance = ruler.distanceTo(clusters[i].centre);
    if (!distance) continue;
    visit(clusters[i].centre, *distance);
    if (*distance < nearestDistance) {
      nearestDistance = *distance;
      nearestIndex = i;
    }
  }
  return nearestIndex;
}

std::vector<ClusteringForest::Cluster> ClusteringForest::cluster(std::span<const uint32_t> ids,
                                                                 DistanceFunction distance) const {
  if (!owner().hasDescriptors(ids)) return {};
  std::vector<Cluster> best;
  size_t bestImbalance = SIZE_MAX;
  for (int trial = 0; trial < kClusteringTrials; ++trial) {
    std::vector<Cluster> clusters = drawCentres(ids);
    for (const uint32_t id : ids) {
      const Ruler ruler{owner(), distance, owner().descriptorAt(id)};
      Cluster& home = clusters[nearestCentre(clusters, ruler, [](uint32_t, uint32_t) {})];
      if (id != home.centre) home.members.push_back(id);
    }
    // Centres with equal bytes tie for every id and the first wins, so the later cluster stays
    // empty and the trial is dropped. Otherwise the smallest spread wins: sizes 4, 6, 7 (spread 3)
    // beat 3, 5, 9 (spread 6).
    const auto [smallest, largest] = std::minmax_element(
        clusters.begin(), clusters.end(),
        [](const Cluster& a, const Cluster& b) { return a.members.size() < b.members.size(); });
    const size_t imbalance = largest->members.size() - smallest->members.size();
    if (imbalance < bestImbalance && !smallest->members.empty()) {
      bestImbalance = imbalance;
      best = std::move(clusters);
    }
  }
  return best;
}

// Measures all children of each node on its path, then the leaf's members: three splits with
// `mBranching` 4 and a leaf of 5 members take 12 + 5 = 17 distances.
template <class Visit>
void ClusteringForest::walk(DescriptorRef query, uint32_t component, uint32_t firstGroup,
                            uint32_t groupCount, const Visit& visit) const {
  const Ruler ruler = rulerFor(query, component);
  if (!ruler.usable()) return;
  const SlotRange slots =
      componentSlots(component, treeRows(firstGroup), treeRows(groupCount), mTrees.size());
  for (size_t slot = slots.first; slot < slots.end; slot += slots.step) {
    const std::span<const Cluster> tree = mTrees[slot];
    if (tree.empty()) continue;
    const Cluster* node = tree.data();
    while (node->firstChild != 0) {
      const std::span<const Cluster> children = tree.subspan(node->firstChild, mBranching);
      node = &children[nearestCentre(children, ruler, visit)];
    }
    for (const uint32_t id : node->members) {
      if (const std::optional<uint32_t> distance = ruler.distanceTo(id)) visit(id, *distance);
    }
  }
}

void ClusteringForest::nearest(DescriptorRef query, uint32_t component, uint32_t firstGroup,
                               uint32_t groupCount, int32_t, uint32_t& bestId,
                               float& radius) const {
  uint32_t bound = boundOf(radius);
  walk(query, component, firstGroup, groupCount, [&](uint32_t id, uint32_t distance) {
    if (distance >= bound) return;
    bound = distance;
    bestId = id;
  });
  radius = radiusOf(bound);
}

void ClusteringForest::nearestK(DescriptorRef query, uint32_t component, uint32_t firstGroup,
                                uint32_t groupCount, int32_t, KnnHeap& heap) const {
  // The heap gets the plain distance, so its radius is not rooted as in nearest().
  walk(query, component, firstGroup, groupCount,
       [&](uint32_t id, uint32_t distance) { heap.push(static_cast<float>(distance), id); });
}

}  // namespace vopa
