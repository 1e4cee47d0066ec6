#pragma once

#include <initializer_list>
#include <span>
#include <vector>

#include "base/geometry/Point.h"
#include "base/geometry/Rect.h"
#include "base/geometry/Surface.h"

namespace vopa {

/// A closed outline of homogeneous points (x, y, w), with w in `z`. Areas, scan lines and the
/// centroid read x and y as they are and so expect w = 1. "Counter-clockwise" means a positive
/// area: as seen with y pointing up.
///
/// As a Surface it is the region that it bounds in the world's plane z = 1, seen from either side.
class Polygon final : public Surface {
 public:
  Polygon() = default;
  Polygon(std::initializer_list<Vector2f> points);

  /// The image of the rectangle of width 1 and height 2 * `halfHeight` about the origin, starting
  /// from the corner (-0.5, -halfHeight) and going counter-clockwise.
  static Polygon fromHomography(const Matrix3x3& homography, float halfHeight);

  std::span<const Vector3f> points() const { return mPoints; }
  int size() const { return static_cast<int>(mPoints.size()); }
  bool empty() const { return mPoints.empty(); }

  void assign(const Polygon& other) { *this = other; }
  void addPoint(const Vector3f& point) { mPoints.push_back(point); }
  void addPoint(float x, float y, float w = 1) { addPoint({x, y, w}); }

  /// Signed; 0 for fewer than three points.
  float area() const;
  /// Whether these are four points that form an axis-aligned rectangle, within 0.001.
  bool isRectangle() const;
  /// By the even-odd rule; a point within 0.001 of an edge is inside.
  bool contains(const Vector2f& point) const;
  /// The distance of a homogeneous point from the outline, negative inside; kNoDistance when there
  /// are no points. Edges shorter than 0.03 do not count.
  float signedDistance(const Vector3f& point) const;

  void makeCounterClockwise();
  /// Keeps the part inside the convex `clipPolygon`, which may wind either way. Does nothing when
  /// one of the two has fewer than three points.
  void clip(const Polygon& clipPolygon);
  /// Moves the points as points in space and projects them back to w = 1. A point that lands within
  /// 1e-6 of w = 0 goes far out instead of to infinity.
  void transform(const RigidTransform& motion);

  /// The signedDistance() of the point where the ray meets the plane z = 1, which is written even
  /// outside the outline. kNoDistance, with `point` left alone, when the ray misses that plane.
  float rayIntersection(const Vector2f& imagePoint, const RigidTransform& pose,
                        Vector3f& point) const override;
  /// The normal is the world's (0, 0, -1), which faces a camera at the origin.
  [[nodiscard]] bool tangentPlane(const Vector2f& imagePoint, const RigidTransform& pose,
                                  float& depth, Vector3f& normal) const override;
  /// Signed as the outline appears in the image.
  float visibleArea(const RigidTransform& pose, const Polygon& imagePolygon) const override;
  /// The normal is (0, 0, 1), deliberately the opposite of tangentPlane()'s.
  [[nodiscard]] bool isOnSurface(const Vector3f& point, Vector3f& normal) const override;

 private:
  std::vector<Vector3f> mPoints;
};

/// A stretch of a line, as signed distances from a point on it.
struct LineSegment {
  float start = 0;
  float end = 0;

  friend constexpr bool operator==(const LineSegment&, const LineSegment&) = default;
};

/// Replaces `segments` by the stretches, in increasing order, in which the line through `point`
/// runs inside `polygon` or along its edge. `direction` is scaled to unit length; one that is all
/// but zero is logged and gives no segments.
void partitionLineToSegments(const Polygon& polygon, const Vector2f& point, Vector2f& direction,
                             std::vector<LineSegment>& segments);

/// The box of the points, each truncated towards zero; all zero when there are none.
Rect boundingBox(const Polygon& polygon);

/// The centroid, from scan lines one unit apart and truncated towards zero. The centre of the
/// bounding box for a polygon without area.
Point polygonCentroid(const Polygon& polygon);

}  // namespace vopa
