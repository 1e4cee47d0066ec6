#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vopa {

/// The highest-scoring candidates of all that were offered, up to a fixed number.
class CandidateHeap {
 public:
  struct Entry {
    float score = 0;
    uint32_t id = 0;
  };

  explicit CandidateHeap(size_t capacity) : mCapacity(capacity) { mEntries.reserve(capacity); }

  size_t size() const { return mEntries.size(); }

  /// A full heap takes the candidate only if it beats the lowest score, whose entry then leaves.
  void offer(Entry candidate);
  /// Removes the entry with the highest score. Empty when there is none.
  std::optional<Entry> takeBest();

 private:
  void siftUp(size_t position);
  void siftDown(size_t position);

  size_t mCapacity;
  /// A binary heap with the lowest score at the root.
  std::vector<Entry> mEntries;
};

}  // namespace vopa
