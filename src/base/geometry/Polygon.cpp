#include "base/geometry/Polygon.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/core/Logger.h"
#include "base/geometry/Ray.h"
#include "base/math/saturate.h"
#include "base/math/scalar.h"

namespace vopa {
namespace {

/// Lengths up to this are rounding noise.
constexpr float kTolerance = 0.001f;
constexpr float kMinSquaredEdge = 0.001f;
/// The smallest third coordinate that a point or a ray's direction is divided by.
constexpr float kMinDivisor = 1e-6f;
constexpr float kMinDirection = 0.002f;
constexpr float kMaxCrossing = 1e7f;

/// Calls `visit(from, to)` for every edge, the closing one first.
template <class Visit>
void forEachEdge(std::span<const Vector3f> points, Visit visit) {
  for (size_t from = points.size() - 1, to = 0; to < points.size(); from = to++) {
    visit(points[from], points[to]);
  }
}

bool isBetween(float value, float a, float b) {
  return std::min(a, b) <= value && value <= std::max(a, b);
}

bool isOnEdge(const Vector2f& point, const Vector2f& from, const Vector2f& to) {
  if (from == to) return (point - from).norm() <= kTolerance;
  const Vector3f line = lineThroughPoints(from, to);
  if (!(std::abs(line.dot(homogeneous(point))) <= kTolerance * line.xy().norm())) return false;
  const int longerAxis = absDiff(from.y, to.y) >= absDiff(from.x, to.x) ? 1 : 0;
  return isBetween(point[longerAxis], from[longerAxis], to[longerAxis]);
}

/// Whether the edge crosses the horizontal through `point` at or left of it. Half-open in y, so
/// that a vertex counts for one of its two edges only.
bool crossesToTheLeft(const Vector2f& point, const Vector2f& from, const Vector2f& to) {
  const float pointSide = (point.x - to.x) * (from.y - to.y);
  const float edgeSide = (from.x - to.x) * (point.y - to.y);
  if (to.y <= point.y && point.y < from.y) return pointSide >= edgeSide;
  return from.y <= point.y && point.y < to.y && pointSide <= edgeSide;
}

/// The part of a closed outline where line . point is not negative; nothing unless it is positive
/// somewhere. The points that stay keep their order.
std::vector<Vector3f> clipToHalfPlane(const std::vector<Vector3f>& points, const Vector3f& line) {
  std::vector<Vector3f> kept;
  const auto isInside = [&](const Vector3f& point) { return line.dot(point) > 0; };
  if (std::none_of(points.begin(), points.end(), isInside)) return kept;

  kept.reserve(points.size() + 1);
  forEachEdge(points, [&](const Vector3f& from, const Vector3f& to) {
    const float fromSide = line.dot(from);
    const float toSide = line.dot(to);
    if (fromSide * toSide < 0) {
      // Interpolating keeps the crossing on the edge even when the line all but runs along it.
      const Vector3f crossing = from + (to - from) * (fromSide / (fromSide - toSide));
      kept.push_back(homogeneous(crossing.dehomogenized()));
    }
    if (toSide >= 0) kept.push_back(to);
  });
  return kept;
}

std::optional<Vector3f> meetUnitPlane(const Vector2f& imagePoint, const RigidTransform& pose) {
  const Ray ray = Ray::throughImagePoint(homogeneous(imagePoint), pose);
  if (std::abs(ray.direction.z) <= kMinDivisor) return std::nullopt;
  const float s = (1 - ray.origin.z) / ray.direction.z;
  if (!ray.isAhead(s)) return std::nullopt;
  return ray.at(s);
}

/// Where `line` crosses the edge, unless it runs along it or passes it by.
std::optional<Vector2f> edgeCrossing(const Vector3f& line, const Vector3f& from,
                                     const Vector3f& to) {
  const Vector3f meeting = intersectLines(line, lineOfSegment(from, to));
  if (std::abs(meeting.z) < kTolerance) return std::nullopt;
  const Vector2f crossing = meeting.dehomogenized();
  const auto isWithinEdge = [&](int axis) {
    return std::min(from[axis], to[axis]) - kTolerance < crossing[axis] &&
           crossing[axis] < std::max(from[axis], to[axis]) + kTolerance;
  };
  if (!isWithinEdge(0) || !isWithinEdge(1)) return std::nullopt;
  return crossing;
}

/// Turns sorted crossings, each held as the start of a segment, into the segments between them that
/// lie inside the polygon. In place, so that scanning allocates nothing once the list has grown.
void keepInsideSegments(const Polygon& polygon, const Vector2f& point, const Vector2f& direction,
                        std::vector<LineSegment>& segments) {
  size_t kept = 0;
  for (size_t i = 1; i < segments.size(); ++i) {
    const LineSegment between{segments[i - 1].start, segments[i].start};
    if (between.end - between.start < kTolerance) continue;
    if (!polygon.contains(point + (between.start + between.end) / 2 * direction)) continue;
    if (kept > 0 && segments[kept - 1].end == between.start) {
      segments[kept - 1].end = between.end;
    } else {
      segments[kept++] = between;
    }
  }
  segments.resize(kept);
}

/// Twice the first moment along `axis`, measured from `corner`, over `lineCount` scan lines.
float doubledMoment(const Polygon& polygon, const Vector2f& corner, int axis, int lineCount) {
  Vector2f direction;
  direction[axis] = 1;
  Vector2f start = corner;
  std::vector<LineSegment> segments;
  float sum = 0;
  for (int line = 0; line < lineCount; ++line, start[1 - axis] += 1) {
    partitionLineToSegments(polygon, start, direction, segments);
    for (const LineSegment& s : segments) sum += (s.end - s.start) * (s.end + s.start);
  }
  return sum;
}

Point truncatePoint(const Vector2f& point) {
  return {saturateCast<int32_t>(point.x), saturateCast<int32_t>(point.y)};
}

}  // namespace

Polygon::Polygon(std::initializer_list<Vector2f> points) {
  mPoints.reserve(points.size());
  for (const Vector2f& point : points) addPoint(homogeneous(point));
}

Polygon Polygon::fromHomography(const Matrix3x3& homography, float halfHeight) {
  return {homography.map({-0.5f, -halfHeight}), homography.map({0.5f, -halfHeight}),
          homography.map({0.5f, halfHeight}), homography.map({-0.5f, halfHeight})};
}

float Polygon::area() const {
  if (size() < 3) return 0;
  float sum = 0;
  forEachEdge(mPoints,
              [&](const Vector3f& from, const Vector3f& to) { sum += from.xy().cross(to.xy()); });
  return sum / 2;
}

bool Polygon::isRectangle() const {
  if (size() != 4) return false;
  const auto edge = [&](int i) { return mPoints[i] - mPoints[(i + 3) % 4]; };
  const Vector2f first = edge(0).xy();
  const Vector2f second = edge(1).xy();
  return (std::abs(first.x) <= kTolerance || std::abs(first.y) <= kTolerance) &&
         norm3(edge(0) + edge(2)) <= kTolerance && norm3(edge(1) + edge(3)) <= kTolerance &&
         std::abs(dot2(first / first.norm(), second / second.norm())) <= kTolerance;
}

bool Polygon::contains(const Vector2f& point) const {
  bool onOutline = false;
  bool inside = false;
  forEachEdge(mPoints, [&](const Vector3f& from, const Vector3f& to) {
    onOutline = onOutline || isOnEdge(point, from.dehomogenized(), to.dehomogenized());
    inside ^= crossesToTheLeft(point, from.dehomogenized(), to.dehomogenized());
  });
  return onOutline || inside;
}

float Polygon::signedDistance(const Vector3f& point) const {
  if (empty()) return kNoDistance;
  const Vector2f position = point.dehomogenized();
  float distance = kNoDistance;
  forEachEdge(mPoints, [&](const Vector3f& from, const Vector3f& to) {
    const Vector2f start = from.dehomogenized();
    const Vector2f edge = to.dehomogenized() - start;
    if (edge.squaredNorm() < kMinSquaredEdge) return;
    const float share = std::clamp(edge.dot(position - start) / edge.squaredNorm(), 0.0f, 1.0f);
    distance = std::min(distance, (position - (start + share * edge)).norm());
  });
  if (distance == kNoDistance) return (position - mPoints.front().dehomogenized()).norm();
  return size() >= 3 && contains(position) ? -distance : distance;
}

void Polygon::makeCounterClockwise() {
  if (area() < 0) std::reverse(mPoints.begin(), mPoints.end());
}

void Polygon::clip(const Polygon& clipPolygon) {
  if (size() < 3 || clipPolygon.size() < 3 || this == &clipPolygon) return;
  const bool counterClockwise = clipPolygon.area() > 0;
  forEachEdge(clipPolygon.mPoints, [&](const Vector3f& from, const Vector3f& to) {
    // A repeated vertex has no line, and so would have nothing on its inner side.
    if (from == to) return;
    mPoints = clipToHalfPlane(mPoints, counterClockwise ? cross3(from, to) : cross3(to, from));
  });
}

void Polygon::transform(const RigidTransform& motion) {
  for (Vector3f& point : mPoints) {
    point = motion.apply(point);
    const float leastDivisor = point.z > 0 ? kMinDivisor : -kMinDivisor;
    point /= std::abs(point.z) <= kMinDivisor ? leastDivisor : point.z;
  }
}

float Polygon::rayIntersection(const Vector2f& imagePoint, const RigidTransform& pose,
                               Vector3f& point) const {
  const std::optional<Vector3f> hit = meetUnitPlane(imagePoint, pose);
  if (!hit) return kNoDistance;
  point = *hit;
  return signedDistance(point);
}

bool Polygon::tangentPlane(const Vector2f& imagePoint, const RigidTransform& pose, float& depth,
                           Vector3f& normal) const {
  const std::optional<Vector3f> hit = meetUnitPlane(imagePoint, pose);
  if (!hit || !contains(hit->dehomogenized())) return false;
  depth = pose.apply(*hit).z;
  normal = -pose.rotation().row(2);
  return true;
}

float Polygon::visibleArea(const RigidTransform& pose, const Polygon& imagePolygon) const {
  Polygon image = *this;
  image.transform(pose);
  image.clip(imagePolygon);
  return image.area();
}

bool Polygon::isOnSurface(const Vector3f& point, Vector3f& normal) const {
  if (!(std::abs(point.z - 1) < kTolerance) || !contains(point.dehomogenized())) return false;
  normal = {0, 0, 1};
  return true;
}

void partitionLineToSegments(const Polygon& polygon, const Vector2f& point, Vector2f& direction,
                             std::vector<LineSegment>& segments) {
  segments.clear();
  if (polygon.size() < 2) return;
  if (std::abs(direction.x) + std::abs(direction.y) < kMinDirection) {
    VOPA_LOG_ERROR("Illegal usage: line direction not set.\n");
    return;
  }
  const Vector3f line = lineOfSegment(homogeneous(point), homogeneous(point + direction));
  const int mainAxis = std::abs(direction.x) > std::abs(direction.y) ? 0 : 1;
  direction /= direction.norm();

  forEachEdge(polygon.points(), [&](const Vector3f& from, const Vector3f& to) {
    const std::optional<Vector2f> crossing = edgeCrossing(line, from, to);
    if (!crossing || (*crossing)[mainAxis] >= kMaxCrossing) return;
    const float distance = ((*crossing)[mainAxis] - point[mainAxis]) / direction[mainAxis];
    if (std::isfinite(distance)) segments.push_back({distance, distance});
  });
  std::sort(segments.begin(), segments.end(),
            [](const LineSegment& a, const LineSegment& b) { return a.start < b.start; });
  keepInsideSegments(polygon, point, direction, segments);
}

Rect boundingBox(const Polygon& polygon) {
  Rect box;
  for (const Vector3f& point : polygon.points()) box.extend(truncatePoint(point.xy()));
  // A first point at the origin leaves the box looking unset, and the next point replaces it.
  if (!polygon.empty()) box.extend(truncatePoint(polygon.points().front().xy()));
  return box;
}

Point polygonCentroid(const Polygon& polygon) {
  const Rect box = boundingBox(polygon);
  const float area = std::abs(polygon.area());
  if (!(area > 0)) return box.centre();
  const Vector2f corner{static_cast<float>(box.left), static_cast<float>(box.top)};
  const Vector2f moment{doubledMoment(polygon, corner, 0, box.size().height),
                        doubledMoment(polygon, corner, 1, box.size().width)};
  return truncatePoint(corner + moment / (2 * area));
}

}  // namespace vopa
