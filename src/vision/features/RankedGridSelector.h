#pragma once

#include <array>
#include <cstdint>

#include "vision/features/GridCellSelector.h"

namespace vopa {

/// Keeps the strongest candidates up to the limit, at most two in each cell of a centred grid that
/// has about half as many cells as the limit; four where two would leave the limit far from met.
class RankedGridSelector final : public GridCellSelector {
 public:
  void reset() override;
  /// Lays out the grid; the candidates play no part in that.
  void prepare(std::span<const FastCandidate> candidates) override;
  /// Leaves the list sorted by the scores it had, weakest first. Of equal ones the later are kept.
  void select(std::span<FastCandidate> candidates) override;
  /// The limit alone decides the cell size.
  [[nodiscard]] bool setCellSize(Size size) override { return hasArea(size); }

 private:
  static constexpr int kMaxCellsPerSide = 25;

  uint32_t capPerCell(std::span<const FastCandidate> candidates);
  /// Counts the candidate for its cell, unless that has `cap` already.
  bool admit(const FastCandidate& candidate, uint32_t cap);

  Point mOrigin;
  std::array<uint8_t, kMaxCellsPerSide* kMaxCellsPerSide> mCounts = {};
};

}  // namespace vopa
