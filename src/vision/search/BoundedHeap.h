#pragma once

#include <cstddef>
#include <vector>

namespace vopa {

/// A binary max-heap on `Entry::distance` that keeps the nearest few of what it is given. It is not
/// built on the standard heap functions, whose order among equal keys differs between libraries:
/// here that order decides which branches a search gets to.
template <class Entry>
class BoundedHeap {
 public:
  bool empty() const { return mEntries.empty(); }
  size_t size() const { return mEntries.size(); }
  void clear() { mEntries.clear(); }
  void reserve(size_t count) { mEntries.reserve(count); }

  /// In heap order: the largest first, the children of entry i at 2i + 1 and 2i + 2.
  const Entry& operator[](size_t position) const { return mEntries[position]; }
  auto begin() const { return mEntries.begin(); }
  auto end() const { return mEntries.end(); }

  /// Not for an empty heap, nor are the two pops.
  const Entry& largest() const { return mEntries.front(); }

  /// A heap that already holds `limit` entries (at least 1) gives up its largest, even for a
  /// larger.
  void push(Entry entry, size_t limit) {
    if (size() >= limit) return siftDown(entry);
    mEntries.emplace_back();
    siftUp(size() - 1, entry);
  }

  void popLargest() {
    const Entry last = popBack();
    if (!empty()) siftDown(last);
  }

  /// Looks only at the entries without children; the first of equal ones wins.
  Entry popSmallest() {
    size_t position = size() / 2;
    for (size_t i = position + 1; i < size(); ++i) {
      if (mEntries[i].distance < mEntries[position].distance) position = i;
    }
    const Entry smallest = mEntries[position];
    const Entry last = popBack();
    if (position < size()) siftUp(position, last);
    return smallest;
  }

 private:
  Entry popBack() {
    const Entry last = mEntries.back();
    mEntries.pop_back();
    return last;
  }

  void siftUp(size_t hole, const Entry& entry) {
    while (hole > 0 && mEntries[(hole - 1) / 2].distance < entry.distance) {
      mEntries[hole] = mEntries[(hole - 1) / 2];
      hole = (hole - 1) / 2;
    }
    mEntries[hole] = entry;
  }

  /// Puts `entry` in place of the largest.
  void siftDown(const Entry& entry) {
    size_t hole = 0;
    for (size_t child = 1; child < size(); child = 2 * hole + 1) {
      if (child + 1 < size()) child += mEntries[child].distance < mEntries[child + 1].distance;
      if (!(entry.distance < mEntries[child].distance)) break;
      mEntries[hole] = mEntries[child];
      hole = child;
    }
    mEntries[hole] = entry;
  }

  std::vector<Entry> mEntries;
};

}  // namespace vopa
