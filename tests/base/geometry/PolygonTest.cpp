#include "base/geometry/Polygon.h"

#include <gmock/gmock.h>

#include <complex>

#include "base/geometry/helpers.h"
#include "support/LogCapture.h"

namespace vopa {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

Polygon square() { return {{0, 0}, {10, 0}, {10, 10}, {0, 10}}; }
Polygon clockwiseSquare() { return {{0, 0}, {0, 10}, {10, 10}, {10, 0}}; }
/// A square with a notch from the middle of its last side down to (5, 4).
Polygon notched() { return {{0, 0}, {10, 0}, {10, 10}, {8, 10}, {5, 4}, {2, 10}, {0, 10}}; }

std::vector<Vector3f> pointsOf(const Polygon& polygon) {
  return {polygon.points().begin(), polygon.points().end()};
}

std::vector<Vector3f> clipped(Polygon polygon, const Polygon& window) {
  polygon.clip(window);
  return pointsOf(polygon);
}

std::vector<LineSegment> scan(const Polygon& polygon, Vector2f point, Vector2f direction) {
  std::vector<LineSegment> segments(3);
  partitionLineToSegments(polygon, point, direction, segments);
  return segments;
}

TEST(Polygon, AreaIsSignedByWinding) {
  Polygon polygon = clockwiseSquare();
  EXPECT_EQ(polygon.area(), -100);
  polygon.makeCounterClockwise();
  EXPECT_EQ(pointsOf(polygon), pointsOf({{10, 0}, {10, 10}, {0, 10}, {0, 0}}));
  polygon.makeCounterClockwise();
  EXPECT_EQ(polygon.area(), 100);
}

TEST(Polygon, FromHomographyMapsRowVectors) {
  EXPECT_EQ(pointsOf(Polygon::fromHomography({4, 0, 0, 0, 8, 0, 20, 40, 2}, 0.25f)),
            pointsOf({{9, 19}, {11, 19}, {11, 21}, {9, 21}}));
}

TEST(Polygon, ContainsItsInsideAndItsOutline) {
  for (const Vector2f point : {Vector2f{1, 4}, {9, 4}, {5, 4}, {5, 0}, {10.0005f, 5}}) {
    EXPECT_TRUE(notched().contains(point)) << point.x << ", " << point.y;
  }
  for (const Vector2f point : {Vector2f{5, 5}, {5, 10}, {10.002f, 5}, {12, 0}, {-1, 4}, {NAN, 4}}) {
    EXPECT_FALSE(notched().contains(point)) << point.x << ", " << point.y;
  }
  EXPECT_FALSE(Polygon().contains({0, 0}));
}

TEST(Polygon, ARepeatedVertexChangesNothing) {
  const Polygon repeated{{0, 0}, {10, 0}, {10, 10}, {10, 10}, {0, 10}};
  EXPECT_FALSE(repeated.contains({50, 10}));
  EXPECT_TRUE(repeated.contains({10, 10}));
  const Polygon inner{{1, 1}, {5, 1}, {1, 5}};
  EXPECT_EQ(clipped(inner, repeated), pointsOf(inner));
}

TEST(Polygon, SignedDistanceIsNegativeInsideOnly) {
  EXPECT_EQ(square().signedDistance({10, 8, 2}), -4);
  EXPECT_EQ(clockwiseSquare().signedDistance({5, 5, 1}), -5);
  EXPECT_EQ(square().signedDistance({15, 5, 1}), 5);
  const Polygon acute{{0, 0}, {10, 0}, {0, 10}};
  EXPECT_FLOAT_EQ(acute.signedDistance({15, 1, 1}), std::sqrt(26.0f));
  EXPECT_EQ((Polygon{{1, 1}}.signedDistance({4, 5, 1})), 5);
  EXPECT_EQ(Polygon().signedDistance({0, 0, 1}), Surface::kNoDistance);
}

TEST(Polygon, IsRectangle) {
  EXPECT_TRUE(square().isRectangle());
  EXPECT_TRUE(clockwiseSquare().isRectangle());
  for (const Polygon& other :
       {Polygon{{0, 0}, {10, 2}, {10, 12}, {0, 10}}, Polygon{{0, 0}, {10, 0}, {12, 10}, {0, 10}},
        Polygon{{5, 0}, {10, 5}, {5, 10}, {0, 5}}, Polygon{{0, 0}, {10, 0}, {10, 0}, {0, 0}},
        notched()}) {
    EXPECT_FALSE(other.isRectangle());
  }
}

TEST(Polygon, ClipKeepsTheOrderForEitherWinding) {
  const auto overlap = pointsOf({{5, 5}, {10, 5}, {10, 10}, {5, 10}});
  EXPECT_EQ(clipped(square(), {{5, 5}, {15, 5}, {15, 15}, {5, 15}}), overlap);
  EXPECT_EQ(clipped(square(), {{5, 15}, {15, 15}, {15, 5}, {5, 5}}), overlap);
  EXPECT_EQ(clipped(square(), {{-5, -5}, {15, -5}, {15, 10}, {-5, 10}}), pointsOf(square()));
  EXPECT_EQ(clipped(square(), {{5, 5}, {6, 6}}), pointsOf(square()));
  EXPECT_THAT(clipped(square(), {{10, 10}, {20, 10}, {20, 20}, {10, 20}}), IsEmpty());
}

using Outline = std::vector<std::complex<double>>;

Outline inDouble(const Polygon& polygon) {
  Outline outline;
  for (const Vector3f& point : polygon.points()) outline.emplace_back(point.x, point.y);
  return outline;
}

Outline clipInDouble(Outline outline, const Outline& window) {
  for (size_t i = 0; i < window.size(); ++i) {
    const auto side = [&](std::complex<double> p) {
      return (std::conj(window[(i + 1) % window.size()] - window[i]) * (p - window[i])).imag();
    };
    Outline kept;
    for (size_t k = 0; k < outline.size(); ++k) {
      const auto p = outline[k];
      const auto q = outline[(k + 1) % outline.size()];
      if (side(p) >= 0) kept.push_back(p);
      if (side(p) * side(q) < 0) kept.push_back(p + (q - p) * (side(p) / (side(p) - side(q))));
    }
    outline = kept;
  }
  return outline;
}

TEST(Polygon, ClipByRotatedAndRepeatedFramesMatchesDoublePrecision) {
  test::Random random(3);
  for (int sequence = 0; sequence < 50; ++sequence) {
    Polygon common = Polygon::fromHomography(Matrix3x3::identity, 0.375f);
    Outline reference = inDouble(common);
    Matrix3x3 motion;
    for (int frame = 0; frame < 20; ++frame) {
      if (frame % 3 == 0) {
        motion = Matrix3x3::shiftScale(random.real(-0.05f, 0.05f), random.real(-0.05f, 0.05f), 0);
        motion.rotate({0, 0, 1}, random.real(-0.1f, 0.1f));
      }
      const Polygon window = Polygon::fromHomography(motion, 0.375f);
      common.clip(window);
      reference = clipInDouble(reference, inDouble(window));
    }
    Polygon expected;
    for (const auto p : reference) {
      expected.addPoint(static_cast<float>(p.real()), static_cast<float>(p.imag()));
    }
    EXPECT_NEAR(common.area(), expected.area(), 1e-5) << sequence;
  }
}

TEST(Polygon, TransformProjectsAndStaysFinite) {
  Polygon polygon{{2, 4}};
  polygon.transform(RigidTransform::fromRotationTranslation(Matrix3x3::identity, {2, 0, 1}));
  EXPECT_EQ(pointsOf(polygon), pointsOf({{2, 2}}));
  polygon.transform(RigidTransform::fromRotationTranslation(Matrix3x3::identity, {0, 0, -1}));
  EXPECT_TRUE(test::near(polygon.points()[0], {-2e6f, -2e6f, 0}, 1));
}

TEST(PartitionLineToSegments, FindsTheRunsInside) {
  EXPECT_THAT(scan(notched(), {0, 6}, {2, 0}), ElementsAre(LineSegment{0, 4}, LineSegment{6, 10}));
  EXPECT_THAT(scan(notched(), {0, 4}, {1, 0}), ElementsAre(LineSegment{0, 10}));
  EXPECT_THAT(scan(notched(), {0, 0}, {1, 0}), ElementsAre(LineSegment{0, 10}));
  EXPECT_THAT(scan(notched(), {5, 1}, {0, -1}), ElementsAre(LineSegment{-3, 1}));
  EXPECT_THAT(scan(square(), {0, 0}, {3, 4}), ElementsAre(LineSegment{0, 12.5f}));
  EXPECT_THAT(scan(square(), {0, 0}, {1, -1}), IsEmpty());
}

TEST(PartitionLineToSegments, NormalisesTheDirectionOrRefusesIt) {
  test::LogCapture log;
  std::vector<LineSegment> segments;
  Vector2f direction{2, 0};
  partitionLineToSegments(square(), {0, 5}, direction, segments);
  EXPECT_EQ(direction, (Vector2f{1, 0}));
  EXPECT_THAT(scan(square(), {0, 5}, {0.001f, 0.0005f}), IsEmpty());
  EXPECT_EQ(log.count("partitionLineToSegments: Illegal usage: line direction not set.\n"), 1);
}

TEST(PolygonCentroid, IsTheTruncatedMeanOrTheCentreOfTheBox) {
  EXPECT_EQ(polygonCentroid(clockwiseSquare()), Point(5, 5));
  EXPECT_EQ(polygonCentroid({{-100, 20}, {0, 20}, {-100, 220}}), Point(-66, 87));
  EXPECT_EQ(polygonCentroid({{0, 0}, {4, 2}, {8, 4}}), Point(4, 2));
  EXPECT_EQ(polygonCentroid({}), Point(0, 0));
}

}  // namespace
}  // namespace vopa
