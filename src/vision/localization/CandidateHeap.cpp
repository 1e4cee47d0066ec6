/*
 * Keeps the strongest candidates in a fixed number of slots, as a binary tree in an array whose
 * root is the weakest. A stronger newcomer to a full heap therefore displaces the root and sinks
 * to its place. Taking the best out works against that order, so it scans the leaves.
 */
#include "vision/localization/CandidateHeap.h"

#include <utility>

namespace vopa {

void CandidateHeap::offer(Entry candidate) {
  if (size() < mCapacity) {
    mEntries.push_back(candidate);
    siftUp(size() - 1);
  } else if (size() > 0 && candidate.score > mEntries.front().score) {
    mEntries.front() = candidate;
    siftDown(0);
  }
}

std::optional<CandidateHeap::Entry> CandidateHeap::takeBest() {
  if (mEntries.empty()) return std::nullopt;

  // The highest score is in a leaf, and the leaves are the second half.
  size_t best = size() / 2;
  for (size_t leaf = best + 1; leaf < size(); ++leaf) {
    if (mEntries[leaf].score > mEntries[best].score) best = leaf;
  }
  const Entry taken = mEntries[best];
  mEntries[best] = mEntries.back();
  mEntries.pop_back();
  // The former last entry now fills a leaf's place, perhaps under a higher-scoring parent, so it
  // can only need to rise. Of five entries, the leaves are 2, 3 and 4.
  if (best < size()) siftUp(best);
  return taken;
}

void CandidateHeap::siftUp(size_t position) {
  while (position > 0) {
    const size_t parent = (position - 1) / 2;
    if (!(mEntries[parent].score > mEntries[position].score)) return;
    std::swap(mEntries[parent], mEntries[position]);
    position = parent;
  }
}

void CandidateHeap::siftDown(size_t position) {
  for (size_t child = 2 * position + 1; child < size(); child = 2 * position + 1) {
    if (child + 1 < size() && mEntries[child + 1].score < mEntries[child].score) ++child;
    if (!(mEntries[child].score < mEntries[position].score)) return;
    std::swap(mEntries[child], mEntries[position]);
    position = child;
  }
}

}  // namespace vopa
