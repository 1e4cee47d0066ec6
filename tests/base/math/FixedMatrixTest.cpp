/*
 * Checks inverses, rotations, translations and homogeneous lines of the small matrix and vector
 * types. Points are row vectors, so in a product the left matrix acts first, and several expected
 * values depend on that order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

#include "base/math/Matrix2x2.h"
#include "base/math/Matrix3x3.h"
#include "base/math/Matrix4x4.h"
#include "base/math/scalar.h"
#include "support/Random.h"

namespace vopa {
namespace {

template <class M>
void expectNear(const M& actual, const M& expected, float tolerance) {
  for (int i = 0; i < std::ssize(actual.m); ++i)
    EXPECT_NEAR(actual[i], expected[i], tolerance) << i;
}

template <class M>
M wellConditioned(test::Random& random) {
  M m = M::identity;
  // The diagonal lies between 3 and 5 and the other elements within 1 of zero, which keeps these
  // matrices away from being singular.
  for (float& element : m.m) element = 4 * element + random.real(-1, 1);
  return m;
}

TEST(FixedMatrix, InversesUndoTheirMatrices) {
  test::Random random(3);
  for (int trial = 0; trial < 10; ++trial) {
    const auto small = wellConditioned<Matrix3x3>(random);
    expectNear(small * small.inverse(), Matrix3x3::identity, 1e-6f);
    EXPECT_EQ(small.inverseOrIdentity(), small.inverse());
    const auto large = wellConditioned<Matrix4x4>(random);
    expectNear(large * large.inverse(), Matrix4x4::identity, 1e-6f);
  }
  EXPECT_EQ((Matrix2x2{1, 2, 3, 4}.inverse()), (Matrix2x2{-2, 1, 1.5f, -0.5f}));
}

TEST(FixedMatrix, SingularMatricesGiveTheirFallbacks) {
  const auto withDeterminant = [](float det) { return Matrix3x3{1, 0, 0, 0, 1, 0, 0, 0, det}; };
  // A determinant of 1e-6 is still refused, while -2e-6 below passes, so it is the magnitude that
  // counts.
  for (const float det : {5e-7f, 1e-6f, NAN}) {
    EXPECT_EQ(withDeterminant(det).inverse(), Matrix3x3::zero);
    EXPECT_EQ(withDeterminant(det).inverseOrIdentity(), Matrix3x3::identity);
  }
  EXPECT_FLOAT_EQ(withDeterminant(-2e-6f).inverse()[8], -5e5f);
  // The sizes differ in their fallback: inverse() gives zero for a singular 3x3 matrix but the
  // identity for 2x2 and 4x4.
  EXPECT_EQ((Matrix2x2{0.7f, 1.3f, 0.7f, 1.3f}.inverse()), (Matrix2x2{1, 0, 0, 1}));
  EXPECT_EQ(Matrix4x4::zero.inverse(), Matrix4x4::identity);
  EXPECT_TRUE(std::isnan(Matrix4x4{NAN}.inverse()[0]));
}

TEST(FixedMatrix, RotationsAreRightHandedAndComeFirst) {
  const Vector3f axes[] = {{1, 0, 0}, {-2, 0, 0}, {0, 3, 0}, {0, -1, 0},
                           {0, 0, 5}, {0, 0, -1}, {1, -2, 3}};
  const Vector3f point{0.3f, -0.5f, 0.8f};
  const Matrix3x3 then = Matrix3x3::shiftScale(0.5f, -1, 0.25f);
  constexpr float kAngle = 0.7f;
  for (const Vector3f& axis : axes) {
    const Vector3f unit = axis / axis.norm();
    // The expected result is Rodrigues' formula: the part along the axis stays, the rest turns.
    const Vector3f along = unit * unit.dot(point);
    const Vector3f turned =
        along + (point - along) * std::cos(kAngle) + unit.cross(point) * std::sin(kAngle);
    Matrix3x3 m = then;
    m.rotate(axis, kAngle);
    // rotate() must act before what the matrix already held, so the point is turned first and then
    // shifted and scaled.
    EXPECT_LT((point * m - turned * then).norm(), 5e-6f);
  }

  Matrix3x3 aboutNothing = Matrix3x3::identity;
  aboutNothing.rotate({}, kAngle);
  EXPECT_EQ(aboutNothing.row(0), (Vector3f{1, 0, 0}));
  // Element 5 is row 1, column 2, the sine in a turn about x: an axis of zero length is treated as
  // the x axis.
  EXPECT_EQ(aboutNothing[5], fastSin(kAngle));
}

TEST(FixedMatrix, PointsAreRows) {
  EXPECT_EQ(Matrix3x3::shiftScale(3, 4, 1).map({1, 2}), (Vector2f{2, 3}));

  const Matrix3x3 quarterTurn{0, 1, 0, -1, 0, 0, 0, 0, 1};
  Matrix4x4 pose = Matrix4x4::fromRotationTranslation(quarterTurn, {10, 20, 30});
  // The translation also comes first: (1, 0, 0) moves to (2, 2, 3), the quarter turn makes it (-2,
  // 2, 3), and the older shift gives (8, 22, 33).
  pose.translate({1, 2, 3});
  EXPECT_EQ(pose.rotation(), quarterTurn);
  EXPECT_EQ(homogeneous(Vector3f{1, 0, 0}) * pose, (Vector4f{8, 22, 33, 1}));
}

TEST(SmallVectors, LinesMeetWhereTheyShould) {
  EXPECT_EQ(lineThroughPoints({0, 0}, {1, 0}), (Vector3f{0, -1, 0}));
  const Vector3f rising = lineThroughPoints({1, 2}, {4, 5});
  // The ends are homogeneous, (0, 10, 2) being the point (0, 5), so the line is x + y = 5. It
  // meets y = x + 1 at (2, 3).
  const Vector3f falling = lineOfSegment({0, 10, 2}, {5, 0, 1});
  EXPECT_EQ(intersectLines(rising, falling).dehomogenized(), (Vector2f{2, 3}));
}

}  // namespace
}  // namespace vopa
