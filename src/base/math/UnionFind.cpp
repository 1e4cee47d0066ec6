/*
 * Sets up the parent links and merges sets by way of their roots.
 */
#include "base/math/UnionFind.h"

#include <numeric>

namespace vopa {

UnionFind::UnionFind(uint32_t count) : mParent(count), mRank(count) {
  std::iota(mParent.begin(), mParent.end(), 0u);
}

int UnionFind::unite(int a, int b) {
  if (!contains(a) || !contains(b)) return -1;
  const int rootA = find(a);
  const int rootB = find(b);
  // link() expects two different roots; given the same one twice, it would raise its rank for
  // nothing.
  return rootA == rootB ? rootA : link(rootA, rootB);
}

SizedUnionFind::SizedUnionFind(uint32_t count)
    : UnionFind(count), mComponentCount(count), mSizes(count, 1) {}

}  // namespace vopa
