#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vopa {

/// A pixel that has passed the segment test.
struct FastCandidate {
  /// From the origin of the scanned region.
  int16_t x = 0;
  int16_t y = 0;
  /// The highest threshold at which it passes; 0 once a selection has rejected it.
  uint8_t score = 0;
  /// 1 when the arc is brighter than the centre, 0 when it is darker.
  uint8_t side = 0;

  bool operator==(const FastCandidate&) const = default;
};

using FastCandidates = std::vector<FastCandidate>;

/// Weakest first; equal scores keep their order.
void sortByScore(std::span<FastCandidate> candidates);

/// Moves the `count` strongest to the end, in no particular order, and returns them. Which of
/// several equal scores are among them does not depend on the standard library.
std::span<FastCandidate> selectStrongest(std::span<FastCandidate> candidates, size_t count);

/// Drops every candidate that has an equal or stronger one among its eight neighbours, so equal
/// neighbours deliberately suppress each other. The list is and stays in row-major order.
void fastNonMaxSuppression(FastCandidates& candidates);

/// Keeps the strongest candidate of each 4-connected cluster; of two equal neighbours, the later.
/// The list is and stays in row-major order.
void fastClusterSuppression(FastCandidates& candidates);

}  // namespace vopa
