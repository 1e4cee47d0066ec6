#pragma once

#include <cstdint>
#include <vector>

#include "vision/features/GridCellSelector.h"

namespace vopa {

/// Shares the limit out evenly among the cells, the share that one cannot use going to the others,
/// and lets each keep its strongest candidates; of equal ones, the earlier. The cells are adjusted
/// by up to a tenth to fit the image, and enlarged when there are more than the limit.
class QuotaGridSelector final : public GridCellSelector {
 public:
  void reset() override;
  void prepare(std::span<const FastCandidate> candidates) override;
  void select(std::span<FastCandidate> candidates) override;

 private:
  struct Cell {
    uint32_t count = 0;
    uint32_t quota = 0;
  };

  void layOutGrid();
  void shareOut(size_t budget);

  std::vector<Cell> mCells;
};

}  // namespace vopa
