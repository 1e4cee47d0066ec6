#include "vision/features/HistogramGridSelector.h"

#include <algorithm>

#include "base/math/scalar.h"

namespace vopa {
namespace {

/// The side, near the wanted one, of the cells that divide `imageSide` about evenly.
int evenCellSide(int imageSide, uint32_t wanted) {
  const int cells =
      roundHalfUp(static_cast<float>(imageSide) / static_cast<float>(std::max(wanted, 1u)));
  return imageSide / std::max(cells, 1);
}

}  // namespace

HistogramGridSelector::HistogramGridSelector(uint32_t cellSide, Size imageSize, int16_t bins,
                                             uint32_t limit)
    : mBins(std::max<int>(bins, 1)) {
  mImageSize = {std::max<int>(imageSize.width, 1), std::max<int>(imageSize.height, 1)};
  mCellSize = {evenCellSide(mImageSize.width, cellSide), evenCellSide(mImageSize.height, cellSide)};
  mScoreCut = 0;
  setLimit(limit);
  coverImageWithCells();
  reset();
}

void HistogramGridSelector::reset() {
  mCells.assign(cellCount(), {.threshold = mBins});
  mHistograms.clear();
}

void HistogramGridSelector::setLimit(uint32_t limit) {
  mLimit = limit;
  mQuota = fullCellQuota();
  if (mQuota > 0 || limit == 0) return;

  const int side = squareCellSide(mImageSize.area(), limit);
  mCellSize = {side, side};
  onSizeChanged();
  mQuota = 1;
}

void HistogramGridSelector::onSizeChanged() {
  mQuota = fullCellQuota();
  coverImageWithCells();
  reset();
}

void HistogramGridSelector::prepare(std::span<const FastCandidate> candidates) {
  reset();
  if (candidates.size() <= mLimit) return acceptAll(candidates);

  mHistograms.resize(mCells.size() * mBins);
  for (const FastCandidate& candidate : candidates) count(candidate);

  int lowest = mBins;
  for (size_t cell = 0; cell < mCells.size(); ++cell) {
    const uint64_t quota = quotaOf(cell);
    if (mCells[cell].count > quota) mCells[cell].threshold = thresholdWithin(cell, quota);
    lowest = std::min(lowest, mCells[cell].threshold);
  }
  mScoreCut = std::max(lowest, 1);
}

void HistogramGridSelector::select(std::span<FastCandidate> candidates) {
  for (FastCandidate& candidate : candidates) {
    if (!accepts(candidate)) candidate.score = 0;
  }
}

bool HistogramGridSelector::accepts(const FastCandidate& candidate) const {
  return std::min<int>(candidate.score, mBins - 1) >= mCells[cellOf(candidate)].threshold;
}

uint64_t HistogramGridSelector::fullCellQuota() const {
  return uint64_t{mLimit} * mCellSize.area() / mImageSize.area();
}

/// Less than a whole cell's where the image ends inside the cell.
uint64_t HistogramGridSelector::quotaOf(size_t cell) const {
  const auto column = static_cast<int>(cell % mGrid.width);
  const auto row = static_cast<int>(cell / mGrid.width);
  const Size covered(std::min<int>(mCellSize.width, mImageSize.width - column * mCellSize.width),
                     std::min<int>(mCellSize.height, mImageSize.height - row * mCellSize.height));
  return mQuota * covered.area() / mCellSize.area();
}

void HistogramGridSelector::acceptAll(std::span<const FastCandidate> candidates) {
  int lowest = mBins - 1;
  for (const FastCandidate& candidate : candidates) lowest = std::min<int>(lowest, candidate.score);
  mScoreCut = std::max(lowest, 1);
  for (Cell& cell : mCells) cell.threshold = 1;
}

void HistogramGridSelector::count(const FastCandidate& candidate) {
  const size_t index = cellOf(candidate);
  const int bin = std::min<int>(candidate.score, mBins - 1);
  ++mHistograms[index * mBins + bin];
  Cell& cell = mCells[index];
  ++cell.count;
  cell.highest = std::max(cell.highest, bin);
  cell.threshold = std::min(cell.threshold, bin);
}

/// For a cell that holds more than `quota` candidates.
int HistogramGridSelector::thresholdWithin(size_t cell, uint64_t quota) const {
  const uint32_t* histogram = &mHistograms[cell * mBins];
  int score = mCells[cell].highest;
  uint64_t total = histogram[score];
  while (total < quota) total += histogram[--score];
  return total == quota ? score : score + 1;
}

}  // namespace vopa
