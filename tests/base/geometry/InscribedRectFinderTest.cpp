#include "base/geometry/InscribedRectFinder.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <map>

#include "base/geometry/Polygon.h"
#include "base/math/scalar.h"
#include "support/Random.h"

namespace vopa {
namespace {

/// Edges as an array, which a failing test can print.
using Edges = std::array<int, 4>;

Edges edgesOf(Rect rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }

Edges inscribe(const Vector<Point>& points, float aspect = 0, float scale = 0,
               Point anchor = InscribedRectFinder::kNoAnchor) {
  InscribedRectFinder finder(aspect, scale);
  finder.setAnchor(anchor);
  Rect out(1, 2, 3, 4);
  finder.solve(points, out);
  return edgesOf(out);
}

TEST(InscribedRectFinder, PrefersCentredToLargest) {
  const Vector<Point> wide{{0, 0}, {100, 0}, {100, 50}, {0, 50}};
  EXPECT_EQ(inscribe(wide), (Edges{0, 0, 100, 50}));
  EXPECT_EQ(inscribe(wide, 1), (Edges{25, 0, 75, 50}));
  EXPECT_EQ(inscribe(wide, 0, 0, {0, 0}), (Edges{0, 0, 100, 50}));
  const Vector<Point> triangle{{0, 0}, {100, 0}, {0, 100}};
  EXPECT_EQ(inscribe(triangle), (Edges{16, 16, 50, 50}));
  EXPECT_EQ(inscribe(triangle, 0, 0, {25, 25}), (Edges{0, 0, 50, 50}));
}

TEST(InscribedRectFinder, GivesTheEmptyRectangleWhenNothingFits) {
  const Vector<Point> square{{5, 5}, {25, 5}, {25, 25}, {5, 25}};
  for (const float aspect : {21.0f, INFINITY}) EXPECT_EQ(inscribe(square, aspect), Edges{});
  for (const float scale : {1e-9f, 1e-44f, 1e9f}) EXPECT_EQ(inscribe(square, 0, scale), Edges{});
  for (const float scale : {0.0f, 0.1f}) {
    EXPECT_EQ(inscribe({}, 0, scale), Edges{});
    EXPECT_EQ(inscribe({{7, 7}}, 0, scale), Edges{});
    EXPECT_EQ(inscribe({{0, 0}, {5, 5}, {10, 10}}, 0, scale), Edges{});
  }
}

TEST(InscribedRectFinder, SkipsRowsThatMissTheOutline) {
  // The whisker is too thin at its tip for the rows there to have a run.
  const Vector<Point> whiskered{{0, 0}, {20, 0}, {20, 10}, {11, 10}, {11, 5000}, {10, 10}, {0, 10}};
  EXPECT_EQ(inscribe(whiskered, 2, 0, {10, 5}), (Edges{0, 0, 20, 10}));
}

TEST(InscribedRectFinder, ScalingLeavesTheAnchorAlone) {
  InscribedRectFinder finder(1, 0.01f);
  finder.setAnchor({407, 259});
  Rect out;
  finder.solve({{0, 0}, {1000, 0}, {1000, 500}, {0, 500}}, out);
  EXPECT_EQ(edgesOf(out), (Edges{150, 0, 650, 500}));
  EXPECT_EQ(finder.result(), out);
  EXPECT_EQ(finder.bounds(), Rect(0, 0, 1000, 500));
  EXPECT_EQ(finder.anchor(), Point(407, 259));
}

/// The search without its short cuts: every candidate is offered to every class in turn.
class ExhaustiveSearch {
 public:
  ExhaustiveSearch(const Polygon& polygon, float aspect)
      : mAnchor(polygonCentroid(polygon)), mAspect(aspect) {
    const Rect box = boundingBox(polygon);
    for (int i = polygon.size() - 1; i >= 0; --i) {
      if (polygon.points()[i].x == box.right) mRightmostRow = polygon.points()[i].y;
    }
    for (int y = box.top; y <= box.bottom; ++y) {
      mRight[y] = static_cast<int>(extent(polygon, {0, static_cast<float>(y)}, {1, 0}).end);
    }
    for (int x = box.left; x <= box.right; ++x) {
      const LineSegment column = extent(polygon, {static_cast<float>(x), 0}, {0, 1});
      const int first = static_cast<int>(std::ceil(column.start));
      const int last = static_cast<int>(std::floor(column.end));
      for (int top = last; top >= first; --top) {
        for (int bottom = top + 1; bottom <= last; ++bottom) {
          offer(x, top, bottom, top == first, bottom == last);
        }
      }
    }
  }

  Rect result() const {
    Rect choice;
    for (const Rect& next : mSlots) {
      if (next.area() > choice.area() &&
          (distance(next) <= 9 || static_cast<float>(next.area()) / choice.area() > 1.15f)) {
        choice = next;
      }
    }
    return choice;
  }

 private:
  static LineSegment extent(const Polygon& polygon, Vector2f point, Vector2f direction) {
    std::vector<LineSegment> runs;
    partitionLineToSegments(polygon, point, direction, runs);
    if (!runs.empty()) return {runs.front().start, runs.back().end};
    for (const Vector3f& vertex : polygon.points()) {
      const float along = direction.dot(vertex.xy());
      if (direction.cross(vertex.xy() - point) == 0) return {along, along};
    }
    return {0, SHRT_MIN};
  }

  int distance(Rect rect) const {
    const Point offset = rect.centre();
    return (offset.x - mAnchor.x) * (offset.x - mAnchor.x) +
           (offset.y - mAnchor.y) * (offset.y - mAnchor.y);
  }

  void offer(int x, int top, int bottom, bool topLeft, bool bottomLeft) {
    const int room = std::min(mRight[top], mRight[bottom]) - x;
    const int width = mAspect > 0 ? static_cast<int>(std::ceil((bottom - top) * mAspect)) : room;
    if (width <= 0 || width > room) return;
    const Rect rect(x, top, x + width, bottom);
    const bool topRight = mRight[top] <= mRight[bottom] && mRightmostRow >= top;
    const bool bottomRight = mRight[top] >= mRight[bottom] && mRightmostRow <= bottom;
    const std::array belongs{topRight && bottomLeft && !topLeft && !bottomRight,
                             topLeft && bottomRight && !bottomLeft && !topRight,
                             topRight && bottomRight && bottomLeft,
                             bottomRight && bottomLeft && topLeft,
                             topRight && bottomLeft && topLeft,
                             topRight && bottomRight && topLeft,
                             true};
    for (size_t i = 0; i < mSlots.size(); ++i) {
      Rect& slot = mSlots[i];
      if (!belongs[i] || slot.area() > 1.5 * rect.area()) continue;
      if (rect.area() > 2 * slot.area() ||
          std::pair(distance(rect), slot.area()) < std::pair(distance(slot), rect.area())) {
        slot = rect;
      }
    }
  }

  Point mAnchor;
  float mAspect;
  float mRightmostRow = 0;
  std::map<int, int> mRight;
  std::array<Rect, 7> mSlots;
};

TEST(InscribedRectFinder, MatchesTheExhaustiveSearchOnRoundedEllipses) {
  test::Random random(4);
  for (int trial = 0; trial < 200; ++trial) {
    const Vector2f radii{random.real(5, 25), random.real(5, 20)};
    const Vector2f centre{random.real(-30, 30), random.real(-30, 30)};
    const int count = random.integer(3, 12);
    Vector<Point> points(count);
    Polygon polygon;
    for (int i = 0; i < count; ++i) {
      const float angle = (i + random.real(0, 0.7f)) * 2 * kPi / count;
      points[i] = {roundHalfUp(centre.x + radii.x * fastCos(angle)),
                   roundHalfUp(centre.y + radii.y * fastSin(angle))};
      polygon.addPoint(points[i].x, points[i].y);
    }
    for (const float aspect : {0.0f, 4.0f / 3}) {
      EXPECT_EQ(inscribe(points, aspect), edgesOf(ExhaustiveSearch(polygon, aspect).result()))
          << trial << " with aspect " << aspect;
    }
  }
}

}  // namespace
}  // namespace vopa
