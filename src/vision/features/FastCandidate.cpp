/*
 * Thins and ranks lists of corner candidates by score. The two suppressions walk a row-major list
 * once, find the neighbours that came earlier with a pair of row cursors, and record their
 * verdicts by index. The list is compacted only after the walk, as the cursors read it throughout.
 * Ranking gives up the row-major order, so suppression has to come first.
 */
#include "vision/features/FastCandidate.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <utility>

namespace vopa {
namespace {

/// Looks up runs of a row-major list at positions that never move back.
class RowCursor {
 public:
  explicit RowCursor(const FastCandidates& candidates) : mCandidates(candidates) {}

  /// Calls `visit` with the index of each candidate in row `y` from column `left` to `right`.
  template <class Visitor>
  void forEachIn(int y, int left, int right, const Visitor& visit) {
    while (isBefore(mFirst, y, left)) ++mFirst;
    // Scans from the cursor without moving it, since the next candidate's range can overlap this
    // one: x = 5 asks for columns 4 to 6, x = 6 for 5 to 7.
    for (size_t i = mFirst; isBefore(i, y, right + 1); ++i) visit(i);
  }

 private:
  bool isBefore(size_t i, int y, int x) const {
    if (i >= mCandidates.size()) return false;
    return mCandidates[i].y != y ? mCandidates[i].y < y : mCandidates[i].x < x;
  }

  const FastCandidates& mCandidates;
  size_t mFirst = 0;
};

template <class Predicate>
void keepWhere(FastCandidates& candidates, const Predicate& survives) {
  size_t kept = 0;
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (survives(i)) candidates[kept++] = candidates[i];
  }
  candidates.resize(kept);
}

/// Partitions about the last candidate and returns where that ends up.
size_t partitionByScore(std::span<FastCandidate> range) {
  // Scores of 5, 9, 3, 6 become 5, 3, 6, 9, and the result is 2. The range must not be empty.
  const uint8_t pivot = range.back().score;
  size_t front = 0;
  for (FastCandidate& candidate : range) {
    if (candidate.score <= pivot) std::swap(candidate, range[front++]);
  }
  return front - 1;
}

}  // namespace

void sortByScore(std::span<FastCandidate> candidates) {
  // Counts are kept one place up, so that the sums give the number of lower scores, which is where
  // each score begins: 7, 3, 7 give start[3] = 0 and start[7] = 1. A score of 255 needs the last
  // entry.
  std::array<size_t, 257> start = {};
  for (const FastCandidate& candidate : candidates) ++start[candidate.score + 1];
  std::partial_sum(start.begin(), start.end(), start.begin());

  const FastCandidates unsorted(candidates.begin(), candidates.end());
  for (const FastCandidate& candidate : unsorted) candidates[start[candidate.score]++] = candidate;
}

std::span<FastCandidate> selectStrongest(std::span<FastCandidate> candidates, size_t count) {
  const size_t first = candidates.size() - std::min(count, candidates.size());
  size_t begin = 0;
  size_t end = candidates.size();
  // Nothing from `end` on is weaker than what precedes it, and `begin` never passes `first`, so
  // the range to partition is not empty.
  while (first < end) {
    const size_t pivot = begin + partitionByScore(candidates.subspan(begin, end - begin));
    if (pivot < first) {
      begin = pivot + 1;
    } else {
      // A partition about the pivot's equals would move nothing, and saturated scores abound.
      end = pivot;
      while (end > first && candidates[end - 1].score == candidates[pivot].score) --end;
    }
  }
  return candidates.subspan(first);
}

void fastNonMaxSuppression(FastCandidates& candidates) {
  std::vector<uint8_t> suppressed(candidates.size());
  RowCursor above(candidates);
  RowCursor beside(candidates);
  // Two neighbours meet once, at the later of them, so both are judged there. A suppressed
  // candidate still competes: of 5, 6, 7 in a row only the 7 stays.
  for (size_t i = 0; i < candidates.size(); ++i) {
    const FastCandidate& candidate = candidates[i];
    const auto compete = [&](size_t other) {
      if (candidates[other].score >= candidate.score) suppressed[i] = 1;
      if (candidates[other].score <= candidate.score) suppressed[other] = 1;
    };
    above.forEachIn(candidate.y - 1, candidate.x - 1, candidate.x + 1, compete);
    beside.forEachIn(candidate.y, candidate.x - 1, candidate.x - 1, compete);
  }
  keepWhere(candidates, [&](size_t i) { return suppressed[i] == 0; });
}

void fastClusterSuppression(FastCandidates& candidates) {
  // A forest in which each cluster's strongest candidate is the root.
  std::vector<size_t> parent(candidates.size());
  std::iota(parent.begin(), parent.end(), size_t{0});
  const auto rootOf = [&](size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  };

  RowCursor above(candidates);
  RowCursor beside(candidates);
  for (size_t i = 0; i < candidates.size(); ++i) {
    const auto join = [&](size_t other) {
      size_t winner = rootOf(i);
      size_t loser = rootOf(other);
      // On a tie the current candidate's root wins. If both are in one cluster already, the root
      // just becomes its own parent again.
      if (candidates[winner].score < candidates[loser].score) std::swap(winner, loser);
      parent[loser] = winner;
    };
    const FastCandidate& candidate = candidates[i];
    above.forEachIn(candidate.y - 1, candidate.x, candidate.x, join);
    beside.forEachIn(candidate.y, candidate.x - 1, candidate.x - 1, join);
  }
  keepWhere(candidates, [&](size_t i) { return parent[i] == i; });
}

}  // namespace vopa
