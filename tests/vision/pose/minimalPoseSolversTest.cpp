/*
 * Checks the solvers that find a camera pose from three points, or from two points and a known
 * direction. Poses are planted, observe() makes the rays, and the solvers must find the planted
 * pose again. The three-point solver both reads and writes candidates: under a bound, the first
 * one holds the prior on entry.
 */
#include "vision/pose/minimalPoseSolvers.h"

#include <gtest/gtest.h>

#include "plantedMotion.h"

namespace vopa::test {
namespace {

Records observeTriangle(const Matrix4x4& pose) {
  return {observe({-0.4f, -0.3f, 1.2f}, pose), observe({0.5f, -0.2f, 1}, pose),
          observe({0.1f, 0.4f, 1.1f}, pose)};
}

size_t solve(const Records& records, PoseCandidates& candidates, float maxTranslation2 = 0) {
  return solvePoseMinimal(records[0], records[1], records[2], candidates, maxTranslation2);
}

TEST(ThreePointSolver, EveryCandidateFitsAndOneIsThePlantedPose) {
  Random random(1);
  for (int run = 0; run < 200; ++run) {
    const Matrix4x4 planted = makePose(randomVector(random, 0.3f), randomVector(random, 0.2f));
    const Records records = observeTriangle(planted);
    PoseCandidates candidates;
    // Starts at infinity so that a run without candidates fails. Three points can allow several
    // poses, so one must match the planted pose and the others need only fit the rays.
    float nearest = INFINITY;
    for (const Matrix4x4& pose : std::span(candidates).first(solve(records, candidates))) {
      nearest = std::min(nearest, maxDifference(pose, planted));
      for (const Correspondence& record : records) {
        EXPECT_LT((observe(record.from, pose).to - record.to).norm(), 1e-4);
      }
    }
    EXPECT_LT(nearest, 1e-3) << run;
  }
}

TEST(ThreePointSolver, ABoundKeepsTheCamerasNearThePriorsAndSortsThem) {
  const Matrix4x4 planted = makePose({0.1f, 0.2f, -0.1f}, {0.2f, 0, 0.5f});
  Matrix4x4 prior = planted;
  // The cameras are now 0.1 apart, which is 0.01 squared. The solver returns that in element 3,
  // and the bounds 0.011 and 0.009 lie on either side of it.
  prior(3, 1) += 0.1f;
  PoseCandidates candidates{prior};
  const size_t count = solve(observeTriangle(planted), candidates, 100);
  ASSERT_GT(count, 1u);
  EXPECT_NEAR(candidates[0][3], 0.01, 1e-4);
  for (size_t i = 1; i < count; ++i) EXPECT_LT(candidates[i - 1][3], candidates[i][3]);

  // The call before overwrote the prior, so it has to be set again.
  candidates[0] = prior;
  EXPECT_EQ(solve(observeTriangle(planted), candidates, 0.011f), 1u);
  candidates[0] = prior;
  EXPECT_EQ(solve(observeTriangle(planted), candidates, 0.009f), 0u);
}

TEST(ThreePointSolver, RefusesMirroredTrianglesAndRaysThatPointBackwards) {
  PoseCandidates candidates;
  Records records = observeTriangle(Matrix4x4::identity);
  // The swap reverses the sense in which the rays run round the triangle, and the solver takes
  // that as a refusal.
  std::swap(records[0].to, records[1].to);
  EXPECT_EQ(solve(records, candidates), 0u);

  records = observeTriangle(Matrix4x4::identity);
  // The weight -1 keeps the image point but turns the ray away from the scene.
  records[2].to *= -1;
  EXPECT_EQ(solve(records, candidates), 0u);
}

TEST(TwoPointSolver, RecoversAPoseFromOneKnownDirection) {
  Random random(2);
  for (int run = 0; run < 100; ++run) {
    const Matrix4x4 roll = makePose({0, 0, random.real(-3, 3)});
    const Matrix4x4 planted =
        roll * makePose(randomVector(random, 0.2f), randomVector(random, 0.2f));
    const Vector3f up = Vector3f{0.1f, -0.2f, 1} / Vector3f{0.1f, -0.2f, 1}.norm();
    const Records records = observeTriangle(planted);
    Matrix4x4 pose = Matrix4x4::identity;
    ASSERT_TRUE(
        solvePoseTwoPoints(records[run % 2], records[2], {up, up * planted.rotation()}, pose));
    EXPECT_LT(maxDifference(pose, planted), 1e-4) << run;
  }
}

TEST(TwoPointSolver, HandlesNoTurnAHalfTurnAndCoincidentRays) {
  // With -1 the rotation is diag(-1, -1, 1), a half turn about z, where the w of the quaternion is
  // 0.
  for (const float sign : {1.0f, -1.0f}) {
    const Matrix4x4 planted =
        Matrix4x4::fromRotationTranslation({sign, 0, 0, 0, sign, 0, 0, 0, 1}, {0.25f, -0.5f, 1});
    const Correspondence a = observe({0.5f, 0.25f, 1}, planted);
    const Correspondence b = observe({-0.25f, 0.5f, 1}, planted);
    Matrix4x4 pose = Matrix4x4::identity;
    ASSERT_TRUE(solvePoseTwoPoints(a, b, {}, pose));
    EXPECT_LT(maxDifference(pose, planted), 1e-5) << sign;
    // Two points on the same ray do not fix a pose.
    EXPECT_FALSE(solvePoseTwoPoints(a, {b.from, a.to}, {}, pose));
  }
}

}  // namespace
}  // namespace vopa::test
