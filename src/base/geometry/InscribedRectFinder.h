#pragma once

#include <cstdint>
#include <limits>

#include "base/geometry/Point.h"
#include "base/geometry/Rect.h"
#include "base/math/Vector.h"

namespace vopa {

/// Finds a large axis-aligned rectangle with integer edges inside a convex polygon. It is
/// deliberately not always the largest: among rectangles of similar size the one centred nearest to
/// an anchor wins, which keeps a crop from wandering.
///
/// The search takes time in proportion to the polygon's width times the square of its height.
class InscribedRectFinder {
 public:
  /// Stands for the polygon's centroid.
  static constexpr Point kNoAnchor{std::numeric_limits<int16_t>::min(),
                                   std::numeric_limits<int16_t>::min()};

  /// An `aspect` above 0 is the ratio of width to height asked for, the width rounded up. With a
  /// `scale` above 0 the search runs on a grid with 1 / `scale` cells along the polygon's longer
  /// side, and the result is only as exact as that grid.
  InscribedRectFinder(float aspect, float scale) : mAspect(aspect), mScale(scale) {}

  void setAnchor(Point anchor) { mAnchor = anchor; }
  Point anchor() const { return mAnchor; }

  /// `points` are the vertices in order, either way round. `out` is all zero when they enclose no
  /// area or nothing fits. Concave outlines are accepted, because rounding makes convex ones
  /// slightly so, but the rectangle may then reach into a dent.
  void solve(const Vector<Point>& points, Rect& out);

  /// These three describe the last search, in the coordinates of its input.
  int pointCount() const { return mPointCount; }
  Rect bounds() const { return mBounds; }
  Rect result() const { return mResult; }

 private:
  Rect search(const Vector<Point>& points) const;

  float mAspect;
  float mScale;
  Point mAnchor = kNoAnchor;
  int mPointCount = 0;
  Rect mBounds;
  Rect mResult;
};

}  // namespace vopa
