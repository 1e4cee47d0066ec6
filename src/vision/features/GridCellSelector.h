#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/geometry/Point.h"
#include "base/geometry/Size.h"
#include "vision/features/FastCandidate.h"

namespace vopa {

/// Bounds the number of candidates and spreads them over the image, by judging them cell by cell.
///
/// Give it the sizes and the limit, then call prepare() and select() on the same list. Nothing is
/// kept under a limit of 0 or while a size is missing. A candidate outside the grid counts for the
/// nearest cell.
class GridCellSelector {
 public:
  /// The score cut while nothing has been kept.
  static constexpr int kNothingKept = 32767;

  virtual ~GridCellSelector() = default;

  /// Forgets what is known of the cells.
  virtual void reset() = 0;
  virtual void prepare(std::span<const FastCandidate> candidates) = 0;
  /// Sets the scores of the rejected candidates to 0.
  virtual void select(std::span<FastCandidate> candidates) = 0;
  /// Whether the candidate's score is high enough for the last selection.
  virtual bool accepts(const FastCandidate& candidate) const {
    return candidate.score >= mScoreCut;
  }

  /// How many candidates are wanted.
  virtual void setLimit(uint32_t limit) { mLimit = limit; }
  /// Sets the size of the image. Like setCellSize() it refuses a side of 0 and changes nothing.
  [[nodiscard]] bool fitsSize(Size size) { return changeSize(mImageSize, size); }
  /// A wish, from which the selector may depart.
  [[nodiscard]] virtual bool setCellSize(Size size) { return changeSize(mCellSize, size); }

  uint32_t limit() const { return mLimit; }
  Size imageSize() const { return mImageSize; }
  Size cellSize() const { return mCellSize; }
  /// The number of cells across and down.
  Size cellGrid() const { return mGrid; }
  /// The lowest score that passes, after select().
  int scoreCut() const { return mScoreCut; }

 protected:
  static bool hasArea(Size size) { return size.area() != 0; }
  /// The side of the square cells of which `count` have that area, rounded down.
  static int squareCellSide(uint64_t area, uint32_t count);

  virtual void onSizeChanged() {}

  /// Makes the grid the smallest that covers the image. Both sizes must be set.
  void coverImageWithCells();
  size_t cellCount() const { return mGrid.area(); }
  /// Cells are numbered row by row. `origin` is where the image starts in the grid.
  size_t cellOf(const FastCandidate& candidate, Point origin = {}) const;

  Size mImageSize;
  Size mCellSize;
  Size mGrid;
  uint32_t mLimit = 0;
  int mScoreCut = kNothingKept;

 private:
  bool changeSize(Size& held, Size size);
};

}  // namespace vopa
