#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "vision/search/BoundedHeap.h"
#include "vision/search/kd/elements.h"

namespace vopa {

/// A read-only view of a forest's kd-trees, however they are stored.
template <class Trees>
concept KdTrees = requires(const Trees& trees, size_t slot, typename Trees::Node node, bool upper,
                           void (*visit)(uint32_t id)) {
  /// Nothing for a slot without a tree.
  { trees.root(slot) } -> std::same_as<std::optional<typename Trees::Node>>;
  { trees.isEmpty(node) } -> std::same_as<bool>;
  { trees.isInner(node) } -> std::same_as<bool>;
  /// For inner nodes.
  { trees.split(node) } -> std::same_as<KdSplit<typename Trees::Element>>;
  { trees.child(node, upper) } -> std::same_as<typename Trees::Node>;
  /// For leaves, also empty ones.
  trees.forEachId(node, visit);
};

/// The leaf at or below `node` that the descriptor falls into.
template <KdTrees Trees>
typename Trees::Node descend(const Trees& trees, typename Trees::Node node,
                             const uint8_t* descriptor) {
  while (trees.isInner(node)) node = trees.child(node, trees.split(node).isUpper(descriptor));
  return node;
}

/// Yields the leaves of some trees, the most promising first, until a budget of checks is spent.
/// Each descent queues the branches that it passes by; the queue is never longer than the checks
/// that are left.
template <KdTrees Trees>
class BestBinFirst {
 public:
  using Node = typename Trees::Node;

  /// Only branches nearer than `radius` are followed. `checks` is at least 1.
  BestBinFirst(const Trees& trees, const uint8_t* query, size_t checks, float radius)
      : mTrees(trees), mQuery(query), mRadius(radius), mChecksLeft(checks) {
    mQueue.reserve(std::min(checks, kUsualChecks));
  }

  /// Whether another tree may be seeded. All seeds come before the first leaf.
  bool hasRoom() const { return mRadius > 0 && mQueue.size() < mChecksLeft; }
  void seed(Node root) { mQueue.push({0, root}, mChecksLeft); }

  bool done() const { return mQueue.empty(); }

  /// Spends one check.
  Node nextLeaf() {
    --mChecksLeft;
    return follow(mQueue.popSmallest());
  }

  /// For a caller that does its own counting: `checksLeft` more leaves may come after this one.
  Node nextLeaf(size_t checksLeft) {
    const Branch branch = mQueue.popSmallest();
    mChecksLeft = checksLeft;
    while (mQueue.size() > mChecksLeft) mQueue.popLargest();
    return follow(branch);
  }

  /// Forgets the branches at `distance` or beyond, if the last descent had admitted that far.
  void pruneFrom(float distance) {
    if (!(distance < mBound)) return;
    while (!mQueue.empty() && mQueue.largest().distance >= distance) mQueue.popLargest();
  }

 private:
  static constexpr size_t kUsualChecks = 64;

  struct Branch {
    /// An estimate of the squared distance: the sum over the planes crossed to get there. It is no
    /// lower bound where a path crosses one dimension twice. Between bytes it is a whole number,
    /// exact up to the largest distance that they can have.
    float distance;
    Node node;
  };
  using BranchQueue = BoundedHeap<Branch>;

  // The bound deliberately starts afresh, so the first branch of a descent enters even a full queue
  // of nearer ones. Which leaves a budget reaches, and so which matches are made, depends on it.
  Node follow(Branch branch) {
    Node node = branch.node;
    float bound = mChecksLeft > 0 ? mRadius : 0;
    while (mTrees.isInner(node)) {
      const auto split = mTrees.split(node);
      const bool upper = split.isUpper(mQuery);
      const float distance = branch.distance + split.splitDistance(mQuery);
      if (distance < bound) {
        mQueue.push({distance, mTrees.child(node, !upper)}, mChecksLeft);
        if (mQueue.size() == mChecksLeft) bound = mQueue.largest().distance;
      }
      node = mTrees.child(node, upper);
    }
    mBound = bound;
    return node;
  }

  Trees mTrees;
  const uint8_t* mQuery;
  float mRadius;
  /// Below what the last descent queued branches when it ended.
  float mBound = 0;
  size_t mChecksLeft;
  BranchQueue mQueue;
};

}  // namespace vopa
