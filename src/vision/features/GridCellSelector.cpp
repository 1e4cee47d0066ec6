#include "vision/features/GridCellSelector.h"

#include <algorithm>
#include <cmath>

namespace vopa {

int GridCellSelector::squareCellSide(uint64_t area, uint32_t count) {
  return static_cast<int>(std::sqrt(static_cast<float>(area) / static_cast<float>(count)));
}

void GridCellSelector::coverImageWithCells() {
  mGrid = {(mImageSize.width - 1) / mCellSize.width + 1,
           (mImageSize.height - 1) / mCellSize.height + 1};
}

size_t GridCellSelector::cellOf(const FastCandidate& candidate, Point origin) const {
  const size_t column = std::clamp((candidate.x + origin.x) / mCellSize.width, 0, mGrid.width - 1);
  const size_t row = std::clamp((candidate.y + origin.y) / mCellSize.height, 0, mGrid.height - 1);
  return row * mGrid.width + column;
}

bool GridCellSelector::changeSize(Size& held, Size size) {
  if (!hasArea(size)) return false;
  if (held != size) {
    held = size;
    onSizeChanged();
  }
  return true;
}

}  // namespace vopa
