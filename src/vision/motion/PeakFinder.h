#pragma once

#include <vector>

#include "base/geometry/Size.h"

namespace vopa {

struct CorrelationPeak {
  /// In samples from the surface's origin. The far half of each axis counts as negative; its very
  /// middle stays positive.
  float x = 0;
  float y = 0;
  /// The standard deviation of the surface away from the peak over the surface's range: near 0 for
  /// a lone sharp peak, 0.5 for a flat surface.
  float metric = 0;
};

/// Locates and grades the highest point of correlation surfaces, which wrap around in both
/// directions. It owns all the memory that this takes.
class PeakFinder {
 public:
  /// The peak proper: a square of samples that says nothing about the noise around it.
  static constexpr int kPeakRadius = 2;
  static constexpr int kPeakArea = (2 * kPeakRadius + 1) * (2 * kPeakRadius + 1);

  PeakFinder() = default;
  explicit PeakFinder(Size size) { setSize(size); }

  /// Needed before find(), with more than kPeakArea samples. Gives no memory back.
  void setSize(Size size);

  /// The peak of `surface` (finite values, row by row) after a light smoothing, refined to a
  /// fraction of a sample. Of equal peaks the first in memory wins.
  CorrelationPeak find(const float* surface);

 private:
  struct Position {
    int x;
    int y;
  };

  void smoothAndSummarise(const float* surface);
  Position firstPositionOf(float greatest) const;
  float deviationAwayFrom(Position peak, float least);
  float smoothedAt(int x, int y) const;

  int mWidth = 0;
  int mHeight = 0;
  std::vector<float> mSmoothed;
  /// Sums of three rows, with one wrapped value before and one after.
  std::vector<float> mVerticalSums;

  // Kept per column, so that no value depends on its neighbour and the loops vectorise.
  std::vector<float> mColumnLeast;
  std::vector<float> mColumnGreatest;
  std::vector<float> mColumnSum;
  std::vector<float> mColumnSumOfSquares;
};

}  // namespace vopa
