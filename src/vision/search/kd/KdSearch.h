#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

#include "base/core/Logger.h"
#include "base/math/saturate.h"
#include "vision/search/KnnHeap.h"
#include "vision/search/kd/BestBinFirst.h"
#include "vision/search/kd/KdForest.h"

namespace vopa {

/// Whether an empty tree is passed over or spends a check like any other.
enum class EmptyTrees { kSkipped, kChecked };

/// What `maxChecks` counts. With ids, the leaf in which they run out is finished.
enum class Budget { kLeaves, kIds };

/// The radius rounded up, from 0 to 2^31; 0 for NaN.
inline float wholeRadius(float radius) {
  return static_cast<float>(std::max(saturateCast<int32_t>(std::ceil(radius)), 0));
}

/// The searches of all kd-forests.
template <KdTrees Trees>
class KdSearch {
 public:
  using Element = typename Trees::Element;
  using Node = typename Trees::Node;

  KdSearch(const Trees& trees, const KdQuery& query, int32_t maxChecks)
      : mTrees(trees), mQuery(query), mChecks(static_cast<size_t>(std::max(maxChecks, 1))) {}

  /// Changes `bestId` and `radius`, a plain squared distance, only for a nearer id.
  void nearest(EmptyTrees emptyTrees, uint32_t& bestId, float& radius) const {
    BestBinFirst<Trees> walk = startWalk(radius, emptyTrees);
    while (!walk.done()) {
      const float before = radius;
      mTrees.forEachId(walk.nextLeaf(), [&](uint32_t id) { check(id, bestId, radius); });
      if (radius < before) walk.pruneFrom(radius);
    }
  }

  /// The heap counts squared distances between floats as they are, between bytes in units of 255^2.
  void nearestK(EmptyTrees emptyTrees, Budget budget, KnnHeap& heap) const {
    BestBinFirst<Trees> walk = startWalk(boundOf(heap), emptyTrees);
    size_t idsMet = 0;
    while (!walk.done()) {
      const bool byIds = budget == Budget::kIds && idsMet > 0;
      bool entered = false;
      mTrees.forEachId(byIds ? walk.nextLeaf(mChecks - idsMet) : walk.nextLeaf(), [&](uint32_t id) {
        ++idsMet;
        entered |= offer(id, heap);
      });
      if (budget == Budget::kIds && idsMet >= mChecks) break;
      if (budget == Budget::kIds || entered) walk.pruneFrom(boundOf(heap));
    }
  }

  /// See Forest::searchCandidates().
  uint32_t searchCandidates(std::vector<uint32_t>& candidates, uint32_t& bestId, float& radius,
                            float pruneRadius) const {
    candidates.clear();
    uint32_t checked = 0;
    for (auto walk = startWalk(pruneRadius, EmptyTrees::kSkipped); !walk.done();) {
      mTrees.forEachId(walk.nextLeaf(), [&](uint32_t id) {
        if (check(id, bestId, radius)) {
          ++checked;
        } else {
          candidates.push_back(id);
        }
      });
    }
    return checked;
  }

 private:
  static constexpr bool kBytes = std::is_same_v<Element, uint8_t>;
  static constexpr float kHeapUnit = kBytes ? 255 * 255 : 1;

  /// A squared distance that nothing entering the heap reaches.
  static float boundOf(const KnnHeap& heap) {
    return kBytes ? std::trunc(heap.worst * kHeapUnit) + 1 : heap.worst;
  }

  BestBinFirst<Trees> startWalk(float radius, EmptyTrees emptyTrees) const {
    BestBinFirst<Trees> walk(mTrees, mQuery.elements, mChecks, radius);
    const SlotRange& slots = mQuery.slots;
    for (size_t slot = slots.first; slot < slots.end && walk.hasRoom(); slot += slots.step) {
      const std::optional<Node> root = mTrees.root(slot);
      if (root && (emptyTrees == EmptyTrees::kChecked || !mTrees.isEmpty(*root))) walk.seed(*root);
    }
    return walk;
  }

  /// False for an id without a descriptor.
  bool check(uint32_t id, uint32_t& bestId, float& radius) const {
    const uint8_t* stored = *mQuery.store.descriptorAt(id);
    if (!stored) return false;
    const float distance = squaredDistance<Element>(stored, mQuery.elements, mQuery.length, radius);
    if (distance < radius) {
      radius = distance;
      bestId = id;
    }
    return true;
  }

  bool offer(uint32_t id, KnnHeap& heap) const {
    const uint8_t* stored = *mQuery.store.descriptorAt(id);
    if (!stored) return false;
    const float distance =
        squaredDistance<Element>(stored, mQuery.elements, mQuery.length, heap.worst * kHeapUnit);
    return heap.push(distance / kHeapUnit, id);
  }

  Trees mTrees;
  KdQuery mQuery;
  size_t mChecks;
};

/// Whether the splits at and below `node` read only the first `length` elements. It recurses, so it
/// is for trees of bounded depth.
template <KdTrees Trees>
bool splitsWithin(const Trees& trees, typename Trees::Node node, uint8_t length) {
  return !trees.isInner(node) || (trees.split(node).dimension < length &&
                                  splitsWithin(trees, trees.child(node, false), length) &&
                                  splitsWithin(trees, trees.child(node, true), length));
}

/// Whether the trees in `slots` stay sound when an add() asks for `length` in place of `current`.
/// Logs when not: searches would read beyond their queries, and a saved forest would not load.
template <KdTrees Trees>
[[nodiscard]] bool canTakeLength(const Trees& trees, const SlotRange& slots, uint8_t current,
                                 uint8_t length) {
  if (length == 0 || length >= current) return true;
  for (size_t slot = slots.first; slot < slots.end; slot += slots.step) {
    const std::optional<typename Trees::Node> root = trees.root(slot);
    if (root && !splitsWithin(trees, *root, length)) {
      VOPA_LOG_ERROR("The trees split by elements beyond the length %d\n", length);
      return false;
    }
  }
  return true;
}

/// Calls `arrive(leaf, id)` for each id with the leaf of a built tree that it belongs in. Logs and
/// returns false when some had to be left out because they have no descriptor to descend by.
template <KdTrees Trees, class Arrive>
[[nodiscard]] bool routeIds(const Trees& trees, typename Trees::Node root,
                            const DescriptorStore& store, std::span<const uint32_t> ids,
                            const Arrive& arrive) {
  size_t leftOut = 0;
  for (const uint32_t id : ids) {
    const uint8_t* descriptor = *store.descriptorAt(id);
    if (descriptor) {
      arrive(descend(trees, root, descriptor), id);
    } else if (!trees.isInner(root)) {
      arrive(root, id);
    } else {
      ++leftOut;
    }
  }
  if (leftOut > 0) VOPA_LOG_ERROR("Left out %zu ids that have no descriptor\n", leftOut);
  return leftOut == 0;
}

}  // namespace vopa
