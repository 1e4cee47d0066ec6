#include "base/math/UnionFind.h"

#include <numeric>

namespace vopa {

UnionFind::UnionFind(uint32_t count) : mParent(count), mRank(count) {
  std::iota(mParent.begin(), mParent.end(), 0u);
}

int UnionFind::link(int rootA, int rootB) {
  if (mRank[rootA] < mRank[rootB]) return mParent[rootA] = rootB;
  if (mRank[rootA] == mRank[rootB]) ++mRank[rootA];
  return mParent[rootB] = rootA;
}

int UnionFind::unite(int a, int b) {
  if (!contains(a) || !contains(b)) return -1;
  const int rootA = find(a);
  const int rootB = find(b);
  return rootA == rootB ? rootA : link(rootA, rootB);
}

SizedUnionFind::SizedUnionFind(uint32_t count)
    : UnionFind(count), mComponentCount(count), mSizes(count, 1) {}

int SizedUnionFind::unite(int a, int b) {
  if (!contains(a) || !contains(b)) return -1;
  const int rootA = find(a);
  const int rootB = find(b);
  if (rootA == rootB) return rootA;
  const int root = link(rootA, rootB);
  mSizes[root] = mSizes[rootA] + mSizes[rootB];
  --mComponentCount;
  return root;
}

}  // namespace vopa
