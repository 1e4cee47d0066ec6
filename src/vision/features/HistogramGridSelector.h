#pragma once

#include <cstdint>
#include <vector>

#include "vision/features/GridCellSelector.h"

namespace vopa {

/// Gives each cell a share of the limit in proportion to its area, and the lowest score threshold
/// that keeps it within that share. Equal scores in a cell stay or go together. A list that is
/// within the limit is left alone.
class HistogramGridSelector final : public GridCellSelector {
 public:
  /// The cells are about `cellSide` pixels wide and high, or larger where their share would be less
  /// than one candidate. Scores should be below `bins`; higher ones count as the last bin.
  HistogramGridSelector(uint32_t cellSide, Size imageSize, int16_t bins, uint32_t limit);

  void reset() override;
  void prepare(std::span<const FastCandidate> candidates) override;
  void select(std::span<FastCandidate> candidates) override;
  bool accepts(const FastCandidate& candidate) const override;
  void setLimit(uint32_t limit) override;

  /// How many candidates a whole cell may keep.
  uint64_t quota() const { return mQuota; }

 private:
  struct Cell {
    uint32_t count = 0;
    int highest = 0;
    int threshold = 0;  ///< The cell's lowest score until it is found to hold too many.
  };

  void onSizeChanged() override;
  uint64_t fullCellQuota() const;
  uint64_t quotaOf(size_t cell) const;
  void acceptAll(std::span<const FastCandidate> candidates);
  void count(const FastCandidate& candidate);
  int thresholdWithin(size_t cell, uint64_t quota) const;

  int mBins;
  uint64_t mQuota = 0;
  std::vector<Cell> mCells;
  std::vector<uint32_t> mHistograms;  ///< `mBins` for each cell.
};

}  // namespace vopa
