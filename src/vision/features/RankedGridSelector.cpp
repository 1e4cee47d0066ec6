/*
 * Spreads the kept candidates by capping how many one grid cell may hold. prepare derives the grid
 * from the limit and the image size, so it must come before select. select sorts, makes a trial
 * count to choose the cap, then clears the counts and walks from the strongest down, setting
 * rejected scores to 0.
 */
#include "vision/features/RankedGridSelector.h"

#include <algorithm>
#include <cmath>

namespace vopa {
namespace {

constexpr uint32_t kCapWhenRich = 2;
constexpr uint32_t kCapWhenSparse = 4;
/// An image is sparse when the lower cap would leave less than this part of the limit.
constexpr float kSparseShare = 0.8f;

}  // namespace

void RankedGridSelector::reset() {
  mScoreCut = kNothingKept;
  mCounts = {};
}

void RankedGridSelector::prepare(std::span<const FastCandidate>) {
  const float wantedCells = static_cast<float>(mLimit) / kCapWhenRich;
  // A limit of 1000 asks for 500 cells, whose root of 22.4 gives a grid of 22 by 22.
  const int side = std::clamp(static_cast<int>(std::sqrt(wantedCells)), 1, kMaxCellsPerSide);
  mGrid = {side, side};
  mCellSize = {(mImageSize.width + side - 1) / side, (mImageSize.height + side - 1) / side};
  mOrigin = {(side * mCellSize.width - mImageSize.width) / 2,
             (side * mCellSize.height - mImageSize.height) / 2};
  reset();
}

void RankedGridSelector::select(std::span<FastCandidate> candidates) {
  sortByScore(candidates);
  const uint32_t cap = capPerCell(candidates);

  // The trial in capPerCell has filled the counts; left in place, they would make this pass turn
  // candidates away.
  reset();
  uint32_t kept = 0;
  for (auto candidate = candidates.rbegin(); candidate != candidates.rend(); ++candidate) {
    if (kept < mLimit && admit(*candidate, cap)) {
      ++kept;
      mScoreCut = candidate->score;
    } else {
      candidate->score = 0;
    }
  }
}

uint32_t RankedGridSelector::capPerCell(std::span<const FastCandidate> candidates) {
  reset();
  uint32_t admitted = 0;
  for (const FastCandidate& candidate : candidates) admitted += admit(candidate, kCapWhenRich);
  const bool sparse = static_cast<float>(admitted) < static_cast<float>(mLimit) * kSparseShare;
  return sparse ? kCapWhenSparse : kCapWhenRich;
}

bool RankedGridSelector::admit(const FastCandidate& candidate, uint32_t cap) {
  if (!hasArea(mCellSize)) return false;
  uint8_t& count = mCounts[cellOf(candidate, mOrigin)];
  if (count >= cap) return false;
  ++count;
  return true;
}

}  // namespace vopa
