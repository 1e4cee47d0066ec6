/*
 * Answers which keypoint is nearest to a point and how many lie within a radius, either by
 * scanning them all or through a grid. The grid's constructor sorts the caller's keypoints so that
 * each cell is one run of indices, and records where the runs start. Queries then hand a few runs
 * to the scanning methods of the base class, which do all the distance tests. Returned indices
 * refer to the sorted order.
 */
#include "vision/features/KeypointSearch.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace vopa {
namespace {

uint64_t squared(int64_t value) {
  // A negative value wraps in the cast, but its square modulo 2^64 is still right: -3 gives 9.
  return static_cast<uint64_t>(value) * static_cast<uint64_t>(value);
}

uint64_t squaredDistance(Point point, const Keypoint& keypoint) {
  return squared(point.x - keypoint.x) + squared(point.y - keypoint.y);
}

}  // namespace

KeypointSearch::KeypointSearch(const std::vector<Keypoint>& keypoints, uint32_t radius)
    : mKeypoints(keypoints), mSquaredRadius(squared(radius)) {}

NearestKeypoint KeypointSearch::nearest(Point point) const {
  NearestKeypoint best = none();
  findNearerIn({0, mKeypoints.size()}, point, best);
  return best;
}

uint32_t KeypointSearch::countWithin(Point point) const {
  return countIn({0, mKeypoints.size()}, point);
}

void KeypointSearch::findNearerIn(Run run, Point point, NearestKeypoint& best) const {
  for (size_t i = run.begin; i < std::min(run.end, mKeypoints.size()); ++i) {
    const uint64_t distance = squaredDistance(point, mKeypoints[i]);
    // Strictly less, so the first of equals stays. As `best` starts at the squared radius, a
    // keypoint exactly one radius away is not found.
    if (distance < best.squaredDistance) best = {static_cast<int>(i), distance};
  }
}

uint32_t KeypointSearch::countIn(Run run, Point point) const {
  uint32_t count = 0;
  for (size_t i = run.begin; i < std::min(run.end, mKeypoints.size()); ++i) {
    if (squaredDistance(point, mKeypoints[i]) < mSquaredRadius) ++count;
  }
  return count;
}

KeypointGridSearch::KeypointGridSearch(std::vector<Keypoint>& keypoints, Size imageSize,
                                       uint32_t cellSize)
    : KeypointSearch(keypoints, cellSize), mImageSize(imageSize), mCellSize(cellSize) {
  // Leaves mCellStart empty, which the queries take as the sign to find nothing.
  if (imageSize.width == 0 || imageSize.height == 0 || cellSize == 0) return;

  // Rounds up and adds the two border cells: 100 pixels in cells of 30 give 4 + 2 = 6.
  const auto cellsAlong = [this](int side) { return (side + mCellSize - 1) / mCellSize + 2; };
  mCellsPerColumn = cellsAlong(imageSize.height);
  mCellStart.resize(cellsAlong(imageSize.width) * mCellsPerColumn + 1);

  // Must agree with cellNumber(): columns first, and within a column a rising y also means rising
  // rows.
  std::stable_sort(keypoints.begin(), keypoints.end(), [&](const Keypoint& a, const Keypoint& b) {
    return std::pair(cellOf(a.position()).x, a.y) < std::pair(cellOf(b.position()).x, b.y);
  });
  for (const Keypoint& keypoint : keypoints) {
    const Point cell = cellOf(keypoint.position());
    // Counted one place further on, so that the running sum gives the keypoints before each cell:
    // counts of 2, 0 and 3 become starts 0, 2, 2 and 5.
    ++mCellStart[cellNumber(cell.x, cell.y) + 1];
  }
  std::partial_sum(mCellStart.begin(), mCellStart.end(), mCellStart.begin());
}

NearestKeypoint KeypointGridSearch::nearest(Point point) const {
  NearestKeypoint best = none();
  if (mCellStart.empty()) return best;

  const Point cell = cellOf(point);
  const int64_t intoCell = point.x - cell.x * mCellSize;
  const int nearerSide = intoCell < mCellSize / 2 ? -1 : 1;
  findNearerIn(strip(cell.x, cell.y), point, best);
  for (const int side : {nearerSide, -nearerSide}) {
    // The distance to the nearest pixel column of the neighbouring cells. For x = 23 and cells of
    // 10 it is 4 on the left, to 19, and 7 on the right, to 30. A strip no nearer than the best so
    // far is skipped, and trying the nearer side first makes that likelier.
    const int64_t gap = side < 0 ? intoCell + 1 : mCellSize - intoCell;
    if (squared(gap) < best.squaredDistance) {
      findNearerIn(strip(cell.x + side, cell.y), point, best);
    }
  }
  return best;
}

uint32_t KeypointGridSearch::countWithin(Point point) const {
  if (mCellStart.empty()) return 0;

  const Point cell = cellOf(point);
  uint32_t count = 0;
  for (const int side : {-1, 0, 1}) count += countIn(strip(cell.x + side, cell.y), point);
  return count;
}

Point KeypointGridSearch::cellOf(Point point) const {
  const auto cellAlong = [this](int position, int side) {
    // Needs a side of at least 1, as the clamp's upper bound must not be below 0. The constructor
    // and the queries return before this for an empty image.
    return static_cast<int>(std::clamp(position, 0, side - 1) / mCellSize);
  };
  return {cellAlong(point.x, mImageSize.width), cellAlong(point.y, mImageSize.height)};
}

size_t KeypointGridSearch::cellNumber(int column, int row) const {
  // The border shifts both by one, so column or row -1 is valid and strip() needs no special case
  // at the edges.
  return (column + 1) * mCellsPerColumn + (row + 1);
}

/// The keypoints of a cell and of those above and below it.
KeypointSearch::Run KeypointGridSearch::strip(int column, int row) const {
  // Cells in one column have consecutive numbers, so three of them form a single run that ends
  // where the fourth begins.
  const size_t first = cellNumber(column, row - 1);
  return {mCellStart[first], mCellStart[first + 3]};
}

}  // namespace vopa
