#include "base/geometry/InscribedRectFinder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "base/geometry/Polygon.h"
#include "base/math/saturate.h"
#include "base/math/scalar.h"

namespace vopa {
namespace {

/// The right end of a row that misses the polygon: left of every column, so nothing fits there.
constexpr int kNoRightEnd = std::numeric_limits<int16_t>::min() - 1;

/// A rectangle whose centre is this near the anchor wins the final choice with any gain in area.
constexpr int64_t kCentredSquaredDistance = 9;

struct Candidate {
  Rect rect;
  int64_t area = 0;
  /// Of the centre from the anchor.
  int64_t squaredDistance = 0;

  /// Takes `other` if it is more than twice as large, or at least two thirds as large and better
  /// centred. That is no ordering, so the outcome depends on the sequence of the offers.
  void consider(const Candidate& other) {
    if (other.area == 0 || 3 * other.area < 2 * area) return;
    if (other.area > 2 * area || other.squaredDistance < squaredDistance ||
        (other.squaredDistance == squaredDistance && other.area > area)) {
      *this = other;
    }
  }
};

/// The rows of one column that lie inside the polygon, both ends included.
struct Column {
  int x;
  int top;
  int bottom;
};

/// Tries every rectangle whose left side lies on an integer column and which reaches as far right
/// as its top and bottom rows allow. It keeps the best one overall and the best of each of six ways
/// to be wedged against the outline.
class Search {
 public:
  Search(const Polygon& polygon, int rightmostRow, Point anchor, float aspect)
      : mPolygon(polygon),
        mBox(boundingBox(polygon)),
        mRightmostRow(rightmostRow),
        mAnchor(anchor) {
    for (int row = mBox.top; row <= mBox.bottom; ++row) {
      const std::optional<LineSegment> extent = extentAlong(0, row);
      mRightEnds.push_back(extent ? saturateCast<int16_t>(extent->end) : kNoRightEnd);
    }
    for (int height = 0; aspect > 0 && height <= mBox.size().height; ++height) {
      mFixedWidths.push_back(saturateCast<int>(std::ceil(static_cast<float>(height) * aspect)));
    }
  }

  Rect run() {
    for (int x = mBox.left; x <= mBox.right; ++x) {
      const std::optional<LineSegment> extent = extentAlong(1, x);
      if (!extent) continue;
      const Column column{x, std::max(saturateCast<int16_t>(std::ceil(extent->start)), mBox.top),
                          std::min(saturateCast<int16_t>(std::floor(extent->end)), mBox.bottom)};
      offerWedged(column);
      offerAll(column);
    }
    return choose();
  }

 private:
  /// From first entry to last exit of the line that runs along `axis` at `position` on the other
  /// axis. A line that only touches a vertex has that point.
  std::optional<LineSegment> extentAlong(int axis, int position) {
    Vector2f origin;
    origin[1 - axis] = static_cast<float>(position);
    Vector2f direction;
    direction[axis] = 1;
    partitionLineToSegments(mPolygon, origin, direction, mSegments);
    if (!mSegments.empty()) return LineSegment{mSegments.front().start, mSegments.back().end};
    for (const Vector3f& vertex : mPolygon.points()) {
      if (vertex[1 - axis] == origin[1 - axis]) return LineSegment{vertex[axis], vertex[axis]};
    }
    return std::nullopt;
  }

  int rightEnd(int row) const { return mRightEnds[row - mBox.top]; }

  /// Of area 0 when nothing fits between the two rows.
  Candidate candidate(int left, int top, int bottom) const {
    const int room = std::min(rightEnd(top), rightEnd(bottom)) - left;
    const int width = mFixedWidths.empty() ? room : mFixedWidths[bottom - top];
    if (room <= 0 || width > room) return {};
    const Rect rect(left, top, left + width, bottom);
    const int64_t dx = rect.centre().x - mAnchor.x;
    const int64_t dy = rect.centre().y - mAnchor.y;
    return {rect, int64_t{width} * (bottom - top), dx * dx + dy * dy};
  }

  /// A wedged rectangle has a left corner on the outline, so it starts or ends with the column.
  void offerWedged(const Column& column) {
    for (int top = column.bottom - 1; top > column.top; --top) {
      offerByContacts(column, top, column.bottom);
    }
    for (int bottom = column.top + 1; bottom <= column.bottom; ++bottom) {
      offerByContacts(column, column.top, bottom);
    }
  }

  void offerByContacts(const Column& column, int top, int bottom) {
    const bool topLeft = top == column.top;
    const bool bottomLeft = bottom == column.bottom;
    const bool topRight = rightEnd(top) <= rightEnd(bottom) && mRightmostRow >= top;
    const bool bottomRight = rightEnd(top) >= rightEnd(bottom) && mRightmostRow <= bottom;
    const Candidate offer = candidate(column.x, top, bottom);
    if (topRight && bottomLeft && !topLeft && !bottomRight) mWedged[0].consider(offer);
    if (topLeft && bottomRight && !bottomLeft && !topRight) mWedged[1].consider(offer);
    if (topRight && bottomRight && bottomLeft) mWedged[2].consider(offer);
    if (bottomRight && bottomLeft && topLeft) mWedged[3].consider(offer);
    if (topRight && bottomLeft && topLeft) mWedged[4].consider(offer);
    if (topRight && bottomRight && topLeft) mWedged[5].consider(offer);
  }

  void offerAll(const Column& column) {
    Candidate best = mBest;
    for (int top = column.bottom - 1; top >= column.top; --top) {
      const int room = rightEnd(top) - column.x;
      if (room <= 0) continue;
      // Anything lower has less than two thirds of the best area, even at the full width of its top
      // row.
      const int64_t leastHeight = std::max<int64_t>(1, 2 * best.area / (int64_t{3} * room));
      for (int64_t bottom = top + leastHeight; bottom <= column.bottom; ++bottom) {
        best.consider(candidate(column.x, top, static_cast<int>(bottom)));
      }
    }
    mBest = best;
  }

  /// A later candidate needs 15 % more area, unless it is centred on the anchor.
  Rect choose() const {
    Candidate choice;
    const auto prefer = [&](const Candidate& next) {
      const bool centred = next.squaredDistance <= kCentredSquaredDistance;
      if (centred ? next.area > choice.area : 100 * next.area > 115 * choice.area) choice = next;
    };
    for (const Candidate& wedged : mWedged) prefer(wedged);
    prefer(mBest);
    return choice.rect;
  }

  const Polygon& mPolygon;
  Rect mBox;
  int mRightmostRow;
  Point mAnchor;
  /// One for each row of the box.
  std::vector<int> mRightEnds;
  /// The width for each height; empty when the aspect is free.
  std::vector<int> mFixedWidths;
  std::vector<LineSegment> mSegments;
  std::array<Candidate, 6> mWedged;
  Candidate mBest;
};

/// The points times `factor`, rounded; no points when one would leave the 16-bit range.
Polygon toGrid(const Vector<Point>& points, float factor) {
  Polygon polygon;
  for (int i = 0; i < points.size(); ++i) {
    const int x = roundHalfUp(points[i].x * factor);
    const int y = roundHalfUp(points[i].y * factor);
    if (!std::in_range<int16_t>(x) || !std::in_range<int16_t>(y)) return {};
    polygon.addPoint(static_cast<float>(x), static_cast<float>(y));
  }
  return polygon;
}

/// The index of the first point with the largest x.
int rightmostIndex(const Vector<Point>& points) {
  int rightmost = 0;
  for (int i = 1; i < points.size(); ++i) {
    if (points[i].x > points[rightmost].x) rightmost = i;
  }
  return rightmost;
}

}  // namespace

void InscribedRectFinder::solve(const Vector<Point>& points, Rect& out) {
  mPointCount = points.size();
  mBounds = boundingBox(toGrid(points, 1));
  mResult = search(points);
  out = mResult;
}

Rect InscribedRectFinder::search(const Vector<Point>& points) const {
  const auto longerSide = static_cast<float>(mBounds.size().longerSide());
  const float factor = mScale > 0 ? 1 / (longerSide * mScale) : 1;
  const Polygon polygon = toGrid(points, factor);
  if (polygon.area() == 0) return {};

  const int rightmostRow = static_cast<int>(polygon.points()[rightmostIndex(points)].y);
  const Point anchor = mAnchor == kNoAnchor ? polygonCentroid(polygon)
                                            : Point(saturateCast<int16_t>(factor * mAnchor.x),
                                                    saturateCast<int16_t>(factor * mAnchor.y));
  return Search(polygon, rightmostRow, anchor, mAspect).run().scale(1 / factor);
}

}  // namespace vopa
