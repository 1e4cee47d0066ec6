#include "base/geometry/RigidTransform.h"

#include <gtest/gtest.h>

#include <array>

#include "base/geometry/helpers.h"

namespace vopa {
namespace {

using test::near;
using test::randomRotation;
using test::randomVector;

Vector4f components(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }

Quaternion turnAboutZ(float angle) { return {0, 0, std::sin(angle / 2), std::cos(angle / 2)}; }

Matrix4x4 productInDouble(const Matrix4x4& a, const Matrix4x4& b) {
  Matrix4x4 product;
  for (int i = 0; i < 16; ++i) {
    double sum = 0;
    for (int k = 0; k < 4; ++k) sum += double{a(i / 4, k)} * b(k, i % 4);
    product[i] = static_cast<float>(sum);
  }
  return product;
}

TEST(Quaternion, RotatesRightHandedAndNormalisesItself) {
  Quaternion q{0, 0, 3, 3};
  EXPECT_TRUE(near(q.rotate({1, 0, 0}), {0, 1, 0}));
  EXPECT_NEAR(q.squaredNorm(), 1, 1e-6);
  EXPECT_EQ((Quaternion{0, 0, 0, 0}.toRotation()), Matrix3x3::identity);
}

TEST(Quaternion, AgreesWithItsMatrixBothWays) {
  test::Random random(1);
  for (int trial = 0; trial < 200; ++trial) {
    Quaternion q = randomRotation(random);
    const Vector3f v = randomVector(random);
    EXPECT_TRUE(near(q.rotate(v), v * q.toRotation()));
    EXPECT_TRUE(near(Quaternion::fromRotation(q.toRotation()).toRotation(), q.toRotation()));
  }
  EXPECT_TRUE(
      near(components(Quaternion::fromRotation({1, 0, 0, 0, -1, 0, 0, 0, -1})), {1, 0, 0, 0}));
}

TEST(Quaternion, FromTwoVectorsTakesTheShortestWay) {
  const Vector3f a{2, -1, 2};
  const Vector3f b{0, 6, 8};
  Quaternion q = Quaternion::fromTwoVectors(a, b);
  EXPECT_NEAR(q.squaredNorm(), 1, 1e-6);
  EXPECT_TRUE(near(q.rotate(a), 0.3f * b));
  EXPECT_TRUE(near(q.rotate(cross3(a, b)), cross3(a, b), 1e-4f));

  EXPECT_EQ(Quaternion::fromTwoVectors({1, 0, 0}, {-1, 0, 0}), (Quaternion{0, -1, 0, 0}));
  EXPECT_EQ(Quaternion::fromTwoVectors({0, 0, 1}, {0, 0, -1}), (Quaternion{1, 0, 0, 0}));
}

TEST(Quaternion, SlerpTurnsEvenlyAlongTheShorterArc) {
  const Quaternion from = turnAboutZ(0.2f);
  const Quaternion to = turnAboutZ(1.4f);
  for (const Quaternion& end : {to, Quaternion{0, 0, -2 * to.z, -2 * to.w}}) {
    EXPECT_TRUE(
        near(components(Quaternion::slerp(from, end, 0.25f)), components(turnAboutZ(0.5f))));
  }
  EXPECT_TRUE(near(components(Quaternion::slerp(from, from, 0.5f)), components(from), 3e-5f));
}

TEST(Quaternion, DerivativesMatchCentralDifferences) {
  const Quaternion q{0.3f, -0.5f, 0.7f, 0.9f};
  std::array<Matrix3x3, 4> derivatives;
  q.rotationDerivatives(derivatives[0], derivatives[1], derivatives[2], derivatives[3]);
  for (int i = 0; i < 4; ++i) {
    const auto quadratic = [&](float step) {
      Vector4f c = components(q);
      c[i] += step;
      return Quaternion{c.x, c.y, c.z, c.w}.toRotation() * c.squaredNorm();
    };
    EXPECT_TRUE(near(derivatives[i], quadratic(0.5f) - quadratic(-0.5f))) << i;
  }
}

/// One transform in each state: never set, by quaternion, by matrix, and with both current.
std::array<RigidTransform, 4> inEveryForm(test::Random& random) {
  const auto make = [&] {
    const Quaternion rotation = randomRotation(random);
    return RigidTransform::fromQuaternion(rotation, randomVector(random));
  };
  std::array forms{RigidTransform(), make(), RigidTransform::fromPose4x4(make().toPose4x4()),
                   make()};
  forms[3].rotation();
  return forms;
}

/// Takes a copy, so that the caller's transform caches nothing.
Matrix4x4 poseOf(const RigidTransform& transform) { return RigidTransform(transform).toPose4x4(); }

TEST(RigidTransform, AlgebraMatchesMatrixProductsInEveryPairOfForms) {
  test::Random random(2);
  for (int pair = 0; pair < 16 * 5; ++pair) {
    SCOPED_TRACE(pair % 16);
    const RigidTransform a = inEveryForm(random)[pair % 4];
    const RigidTransform b = inEveryForm(random)[pair / 4 % 4];
    const Matrix4x4 relative =
        poseOf(RigidTransform::relative(RigidTransform(a), RigidTransform(b)));
    EXPECT_TRUE(near(productInDouble(poseOf(b), relative), poseOf(a)));
    EXPECT_TRUE(near(productInDouble(poseOf(a), poseOf(a.inverse())), Matrix4x4::identity));
    EXPECT_TRUE(near(poseOf(RigidTransform::compose(a, b)), productInDouble(poseOf(b), poseOf(a))));
  }
}

TEST(RigidTransform, SettingOneFormDropsTheOther) {
  RigidTransform transform;
  transform.setIdentity();
  transform.setQuaternionTranslation(turnAboutZ(1), {1, 2, 3});
  EXPECT_EQ(transform.rotation(), turnAboutZ(1).toRotation());
  transform.setRotationTranslation(turnAboutZ(-1).toRotation(), {});
  EXPECT_TRUE(near(components(transform.quaternion()), components(turnAboutZ(-1))));
}

TEST(RigidTransform, OnlyCopyGoesThroughTheQuaternion) {
  const Matrix3x3 zoom{2, 0, 0, 0, 2, 0, 0, 0, 1};
  const auto source = RigidTransform::fromRotationTranslation(zoom, {1, 2, 3});
  const RigidTransform rigid = RigidTransform::copy(source);
  EXPECT_EQ(rigid.rotation(), Matrix3x3::identity);
  EXPECT_EQ(rigid.translation(), source.translation());
  EXPECT_EQ(RigidTransform(source).rotation(), zoom);
}

}  // namespace
}  // namespace vopa
