#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace vopa {

/// Disjoint sets of the elements 0 to count - 1, with union by rank and full path compression.
/// Even queries write, so one thread at a time may use it.
class UnionFind {
 public:
  /// Every element starts in a set of its own.
  explicit UnionFind(uint32_t count);
  virtual ~UnionFind() = default;

  uint32_t elementCount() const { return static_cast<uint32_t>(mParent.size()); }

  /// The root of an element's set. An index out of range comes back unchanged.
  int find(int element) {
    if (!contains(element)) return element;
    // Nearly every element is within two steps of its root. Taking both blindly spares branches
    // that cannot be predicted.
    int root = mParent[mParent[element]];
    if (mParent[root] == root) return mParent[element] = root;

    while (mParent[root] != root) root = mParent[root];
    while (mParent[element] != root) element = std::exchange(mParent[element], root);
    return root;
  }

  /// Merges two sets and returns the root, which is that of `a` when their ranks are equal.
  /// -1, with nothing changed, for an index out of range.
  virtual int unite(int a, int b);

 protected:
  bool contains(int element) const {
    return element >= 0 && static_cast<uint32_t>(element) < elementCount();
  }

  /// Hangs one of two different roots under the other, and returns the one that remains.
  int link(int rootA, int rootB) {
    if (mRank[rootA] < mRank[rootB]) return mParent[rootA] = rootB;
    if (mRank[rootA] == mRank[rootB]) ++mRank[rootA];
    return mParent[rootB] = rootA;
  }

 private:
  std::vector<int> mParent;
  std::vector<uint8_t> mRank;
};

/// Also knows how many sets there are and how large each is.
class SizedUnionFind final : public UnionFind {
 public:
  explicit SizedUnionFind(uint32_t count);

  int unite(int a, int b) override {
    if (!contains(a) || !contains(b)) return -1;
    const int rootA = find(a);
    const int rootB = find(b);
    if (rootA == rootB) return rootA;
    const int root = link(rootA, rootB);
    mSizes[root] = mSizes[rootA] + mSizes[rootB];
    --mComponentCount;
    return root;
  }

  uint32_t componentCount() const { return mComponentCount; }
  /// 0 for an index out of range.
  uint32_t componentSize(int element) { return contains(element) ? mSizes[find(element)] : 0; }

 private:
  uint32_t mComponentCount;
  std::vector<uint32_t> mSizes;
};

}  // namespace vopa
