/*
 * Finds the highest point of a wrapping surface and measures how noisy the rest is. find() smooths
 * the surface into mSmoothed while gathering least, greatest, sum and sum of squares per column,
 * locates the maximum from those, refines it with a parabola along each axis, and finally grades
 * it. The order matters: deviationAwayFrom() overwrites the sums of the columns around the peak,
 * so it can run only once per smoothing pass.
 */
#include "vision/motion/PeakFinder.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numeric>

namespace vopa {
namespace {

constexpr float kLeastRange = 0.001f;
// No set of values can deviate by more than half its range, so a flat surface gets the worst
// possible grade.
constexpr float kFlatSurfaceMetric = 0.5f;
constexpr float kLeastCurvature = 1e-8f;

// The remainder of a negative index is negative in C++, hence the added period: -1 with period 8
// gives 7.
int wrap(int index, int period) { return (index % period + period) % period; }

/// Where the parabola through three neighbouring values peaks, relative to the middle one.
float vertexOffset(float before, float middle, float after) {
  // Values 2, 4, 3 give a curvature of -6 and an offset of 1/6, towards the larger neighbour. With
  // the middle value the greatest, the offset stays within half a sample; a nearly flat top gives
  // 0 instead of a division by almost nothing.
  const float curvature = 2 * (before + after - 2 * middle);
  return curvature < -kLeastCurvature ? (before - after) / curvature : 0;
}

/// Each value of `row` becomes the weighted mean of itself (4) and its eight neighbours (1 each).
void smoothRow(const float* above, const float* row, const float* below, int width,
               float* __restrict verticalSums, float* __restrict smoothed) {
  // Column x is stored at x + 1, which leaves room at both ends for the wrapped columns, so the
  // next loop needs no edge cases.
  for (int x = 0; x < width; ++x) verticalSums[x + 1] = above[x] + below[x] + row[x];
  verticalSums[0] = verticalSums[width];
  verticalSums[width + 1] = verticalSums[1];
  for (int x = 0; x < width; ++x) {
    // The box already holds row[x] once; three more make its weight 4, and the weights add up to
    // 12.
    const float box = verticalSums[x] + verticalSums[x + 2] + verticalSums[x + 1];
    smoothed[x] = (box + 3 * row[x]) * (1.0f / 12);
  }
}

void summariseRow(const float* row, int width, float* __restrict least, float* __restrict greatest,
                  float* __restrict sum, float* __restrict sumOfSquares) {
  for (int x = 0; x < width; ++x) {
    const float value = row[x];
    least[x] = std::min(value, least[x]);
    greatest[x] = std::max(value, greatest[x]);
    sum[x] += value;
    sumOfSquares[x] += value * value;
  }
}

}  // namespace

void PeakFinder::setSize(Size size) {
  mWidth = size.width;
  mHeight = size.height;
  mSmoothed.resize(size_t{size.width} * size.height);
  mVerticalSums.resize(size.width + 2);
  for (auto* columns : {&mColumnLeast, &mColumnGreatest, &mColumnSum, &mColumnSumOfSquares}) {
    columns->resize(size.width);
  }
}

CorrelationPeak PeakFinder::find(const float* surface) {
  smoothAndSummarise(surface);
  const float least = *std::min_element(mColumnLeast.begin(), mColumnLeast.end());
  const float greatest = *std::max_element(mColumnGreatest.begin(), mColumnGreatest.end());
  const Position top = firstPositionOf(greatest);

  CorrelationPeak peak;
  // With a width of 8, column 5 becomes -3 while column 4 stays 4. The fraction is added after
  // this folding, so it keeps its direction.
  peak.x = static_cast<float>(top.x > mWidth / 2 ? top.x - mWidth : top.x) +
           vertexOffset(smoothedAt(top.x - 1, top.y), greatest, smoothedAt(top.x + 1, top.y));
  peak.y = static_cast<float>(top.y > mHeight / 2 ? top.y - mHeight : top.y) +
           vertexOffset(smoothedAt(top.x, top.y - 1), greatest, smoothedAt(top.x, top.y + 1));

  const float range = greatest - least;
  peak.metric = range < kLeastRange ? kFlatSurfaceMetric : deviationAwayFrom(top, least) / range;
  return peak;
}

void PeakFinder::smoothAndSummarise(const float* surface) {
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  // Infinities let the first row replace them whatever its values are.
  std::fill(mColumnLeast.begin(), mColumnLeast.end(), kInfinity);
  std::fill(mColumnGreatest.begin(), mColumnGreatest.end(), -kInfinity);
  std::fill(mColumnSum.begin(), mColumnSum.end(), 0.0f);
  std::fill(mColumnSumOfSquares.begin(), mColumnSumOfSquares.end(), 0.0f);

  const auto rowAt = [&](int y) { return surface + ptrdiff_t{y} * mWidth; };
  for (int y = 0; y < mHeight; ++y) {
    const float* above = rowAt(y > 0 ? y - 1 : mHeight - 1);
    const float* below = rowAt(y + 1 < mHeight ? y + 1 : 0);
    float* smoothed = mSmoothed.data() + ptrdiff_t{y} * mWidth;
    smoothRow(above, rowAt(y), below, mWidth, mVerticalSums.data(), smoothed);
    summariseRow(smoothed, mWidth, mColumnLeast.data(), mColumnGreatest.data(), mColumnSum.data(),
                 mColumnSumOfSquares.data());
  }
}

PeakFinder::Position PeakFinder::firstPositionOf(float greatest) const {
  // Starting at mHeight lets the first matching column be searched in full. Later columns are
  // searched only above the row found so far, so the topmost row wins and, within it, the leftmost
  // column. Exact comparison works because `greatest` is a copy of one of these values.
  Position first{0, mHeight};
  for (int x = 0; x < mWidth; ++x) {
    if (mColumnGreatest[x] != greatest) continue;
    for (int y = 0; y < first.y; ++y) {
      if (mSmoothed[ptrdiff_t{y} * mWidth + x] == greatest) first = {x, y};
    }
  }
  return first;
}

float PeakFinder::deviationAwayFrom(Position peak, float least) {
  // The peak's columns are summed again without it: subtracting it would leave rounding errors as
  // large as the noise of a clean surface.
  const int firstRowBelow = wrap(peak.y + kPeakRadius + 1, mHeight);
  // With a height of 8 and the peak in row 6, rows 4 to 7 and 0 are left out and rows 1 to 3 are
  // summed.
  const int rowsAway = mHeight - (2 * kPeakRadius + 1);
  for (int dx = -kPeakRadius; dx <= kPeakRadius; ++dx) {
    const int x = wrap(peak.x + dx, mWidth);
    float sum = 0;
    float sumOfSquares = 0;
    for (int row = firstRowBelow; row < firstRowBelow + rowsAway; ++row) {
      // The row passes the end at most once, so one subtraction wraps it without a division.
      const float value = mSmoothed[ptrdiff_t{row < mHeight ? row : row - mHeight} * mWidth + x];
      sum += value;
      sumOfSquares += value * value;
    }
    mColumnSum[x] = sum;
    mColumnSumOfSquares[x] = sumOfSquares;
  }

  const auto count = static_cast<float>(mSmoothed.size() - kPeakArea);
  const float sum = std::accumulate(mColumnSum.begin(), mColumnSum.end(), 0.0f);
  const float sumOfSquares =
      std::accumulate(mColumnSumOfSquares.begin(), mColumnSumOfSquares.end(), 0.0f);
  const float meanAboveLeast = sum / count - least;
  // This is the mean of (value - least) squared, expanded, minus the square of its mean. Values 1
  // and 3 with least 1 have sum 4 and squares 10: (10 - 6) / 2 - 1 = 1.
  const float variance =
      (sumOfSquares - (2 * sum - count * least) * least) / count - meanAboveLeast * meanAboveLeast;
  // Rounding can push a tiny variance below zero, and its root would be NaN.
  return std::sqrt(std::max(variance, 0.0f));
}

float PeakFinder::smoothedAt(int x, int y) const {
  return mSmoothed[ptrdiff_t{wrap(y, mHeight)} * mWidth + wrap(x, mWidth)];
}

}  // namespace vopa
