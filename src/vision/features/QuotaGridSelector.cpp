/*
 * Thins out a list of candidates so that the strong ones are spread over the image. prepare lays
 * out the grid, counts the candidates of each cell and turns the limit into quotas; select then
 * visits the candidates from strongest to weakest and spends those quotas. Both calls must get the
 * same list, since the quotas rest on its counts. A rejected candidate stays in its place with a
 * score of 0.
 */
#include "vision/features/QuotaGridSelector.h"

#include <algorithm>
#include <numeric>

#include "base/math/saturate.h"

namespace vopa {
namespace {

/// The side nearest to `wanted`, within a tenth, that leaves the last cell fullest.
uint16_t fitCellSide(int wanted, int imageSide) {
  const auto lastCellFullness = [imageSide](int side) {
    const int rest = imageSide % side;
    return rest == 0 ? 1.0f : static_cast<float>(rest) / static_cast<float>(side);
  };

  // For an image side of 640 and a wanted 30, the last cell holds 10 of 30; 31 leaves 20 of 31 and
  // 32 leaves no rest, so 32 wins and the search ends.
  int best = wanted;
  for (int step = 1; step <= std::max(wanted / 10, 1) && imageSide % best != 0; ++step) {
    for (const int side : {wanted + step, wanted - step}) {
      if (lastCellFullness(side) > lastCellFullness(best)) best = side;
    }
  }
  return saturateCast<uint16_t>(best);
}

}  // namespace

void QuotaGridSelector::reset() {
  mCells.assign(cellCount(), {});
  mScoreCut = kNothingKept;
}

void QuotaGridSelector::prepare(std::span<const FastCandidate> candidates) {
  layOutGrid();
  reset();
  if (mCells.empty()) return;
  for (const FastCandidate& candidate : candidates) ++mCells[cellOf(candidate)].count;
  shareOut(std::min<size_t>(candidates.size(), mLimit));
}

void QuotaGridSelector::select(std::span<FastCandidate> candidates) {
  std::vector<uint32_t> strongestFirst(candidates.size());
  std::iota(strongestFirst.begin(), strongestFirst.end(), 0u);
  std::stable_sort(strongestFirst.begin(), strongestFirst.end(), [&](uint32_t a, uint32_t b) {
    return candidates[a].score > candidates[b].score;
  });

  std::vector<uint32_t> seen(mCells.size());
  const auto isWithinQuota = [&](size_t cell) { return seen[cell]++ < mCells[cell].quota; };
  for (const uint32_t index : strongestFirst) {
    FastCandidate& candidate = candidates[index];
    if (!mCells.empty() && isWithinQuota(cellOf(candidate))) {
      mScoreCut = candidate.score;
    } else {
      candidate.score = 0;
    }
  }
}

void QuotaGridSelector::layOutGrid() {
  mGrid = {};
  if (!hasArea(mImageSize) || !hasArea(mCellSize) || mLimit == 0) return;

  mCellSize = {fitCellSide(mCellSize.width, mImageSize.width),
               fitCellSide(mCellSize.height, mImageSize.height)};
  coverImageWithCells();
  if (cellCount() <= mLimit) return;

  const auto side = saturateCast<uint16_t>(squareCellSide(mImageSize.area() - 1, mLimit) + 1);
  mCellSize = {side, side};
  coverImageWithCells();
}

/// `budget` is at most the number of candidates. In each round the first cells are served first.
void QuotaGridSelector::shareOut(size_t budget) {
  while (budget > 0) {
    // With 10 to give and cells holding 1, 9 and 9, the rounds give 1, 3, 3, then 0, 1, 1, then 0,
    // 1, 0, which makes quotas of 1, 5 and 4.
    const size_t share = std::max<size_t>(budget / mCells.size(), 1);
    for (Cell& cell : mCells) {
      const size_t given = std::min({share, size_t{cell.count - cell.quota}, budget});
      cell.quota += static_cast<uint32_t>(given);
      budget -= given;
    }
  }
}

}  // namespace vopa
