#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/Point.h"
#include "base/geometry/Size.h"
#include "vision/features/Keypoint.h"

namespace vopa {

struct NearestKeypoint {
  int index = -1;                ///< -1 when none is near enough.
  uint64_t squaredDistance = 0;  ///< The squared search radius when none is.

  bool operator==(const NearestKeypoint&) const = default;
};

/// Finds the keypoints that are less than a fixed radius from a point, by looking at all of them.
class KeypointSearch {
 public:
  /// `keypoints` must outlive the search.
  KeypointSearch(const std::vector<Keypoint>& keypoints, uint32_t radius);
  virtual ~KeypointSearch() = default;

  /// Of equally near keypoints, the one that is looked at first.
  virtual NearestKeypoint nearest(Point point) const;
  virtual uint32_t countWithin(Point point) const;

 protected:
  /// Indices into the keypoints; what lies past their end is ignored.
  struct Run {
    size_t begin;
    size_t end;
  };

  NearestKeypoint none() const { return {-1, mSquaredRadius}; }
  void findNearerIn(Run run, Point point, NearestKeypoint& best) const;
  uint32_t countIn(Run run, Point point) const;

 private:
  const std::vector<Keypoint>& mKeypoints;
  uint64_t mSquaredRadius;
};

/// Looks only at the 3 x 3 cells around the point, in a grid whose cells are one radius wide.
/// Once keypoints have been added, moved or removed it stays safe to use, but may miss some.
class KeypointGridSearch final : public KeypointSearch {
 public:
  /// Sorts `keypoints` by column of cells and then by row. Those outside `imageSize` go to the
  /// nearest cell. Without an image size or a cell size nothing is ever found.
  KeypointGridSearch(std::vector<Keypoint>& keypoints, Size imageSize, uint32_t cellSize);

  NearestKeypoint nearest(Point point) const override;
  uint32_t countWithin(Point point) const override;

 private:
  Point cellOf(Point point) const;
  size_t cellNumber(int column, int row) const;
  Run strip(int column, int row) const;

  Size mImageSize;
  int64_t mCellSize;
  /// The cells are numbered column by column, with an empty border all round.
  size_t mCellsPerColumn = 0;
  /// The first keypoint in each cell or after it, and at the end their number.
  std::vector<uint32_t> mCellStart;
};

}  // namespace vopa
