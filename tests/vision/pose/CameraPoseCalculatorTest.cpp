/*
 * Tests the search for a camera pose from point pairs: residuals, the choice among several
 * solutions of a minimal sample, priors, and the final refit to the inliers. A scripted subclass
 * replaces the fitting step, so that the tests decide which pose a refit proposes and see how many
 * points it was given. Poses act on row vectors and keep their translation in row 3.
 */
#include "vision/pose/CameraPoseCalculator.h"

#include <gtest/gtest.h>

#include "plantedMotion.h"

namespace vopa::test {
namespace {

const Matrix4x4 kMotion = makePose({0.1f, -0.15f, 0.2f}, {0.1f, -0.2f, 0.3f});

/// Refits to a pose of the test's choosing.
class ScriptedRefit : public CameraPoseCalculator {
 public:
  // It stands in for the fit and ignores the points. Without a scripted pose it reports failure
  // and leaves the candidate untouched; refitSize holds the size of the latest call only.
  bool fitSample(std::span<const uint32_t> indices) override {
    refitSize = indices.size();
    if (refit) setCandidate(refit->rotation(), refit->translation());
    return refit.has_value();
  }

  std::optional<Matrix4x4> refit;
  size_t refitSize = 0;
};

TEST(CameraPoseCalculator, MeasuresFarPointsInTheImageAndNearOnesInTheirPlane) {
  const Records records{
      {{0, 0, 2}, {0.1f, 0, 1}}, {{0, 0, 0.5f}, {0.1f, 0, 1}}, {{0, 0, -1}, {0.1f, 0, 1}}};
  CameraPoseCalculator calculator;
  calculator.setCorrespondences(records);
  EXPECT_EQ(calculator.residual(0), CameraPoseCalculator::kWorstResidual);
  // Without a model there is nothing to accept, even for an empty mask.
  EXPECT_FALSE(calculator.acceptModel({}));

  calculator.setModel(Matrix4x4::identity);
  // At depth 2 the error is the image distance 0.1, squared 0.01. At depth 0.5 it shrinks to 0.1 *
  // 0.5 = 0.05, squared 0.0025. The third point lies behind the camera and gets the worst value.
  EXPECT_FLOAT_EQ(calculator.residual(0), 0.01f);
  EXPECT_FLOAT_EQ(calculator.residual(1), 0.0025f);
  EXPECT_EQ(calculator.residual(2), CameraPoseCalculator::kWorstResidual);
}

TEST(CameraPoseCalculator, FindsAModelThatIsNearerThanDepthOne) {
  // The translation of -0.4 along z brings points from depth 1 to about 0.6, into the range where
  // errors are measured in the plane of the point.
  const Matrix4x4 near = makePose({0.1f, -0.1f, 0.2f}, {0.05f, 0.1f, -0.4f});
  Random random(3);
  Records records = observeRandomPoints(random, 40, near);
  const std::vector<bool> isInlier = plantOutliers(random, records);
  CameraPoseCalculator calculator;
  EXPECT_EQ(estimateOn(calculator, records), countOf(isInlier));
  EXPECT_LT(maxDifference(calculator.pose(), near), 1e-4);
}

TEST(CameraPoseCalculator, VisitsTheThreePointCandidatesLastFirst) {
  const Records records{observe({-0.4f, -0.3f, 1}, kMotion), observe({0.4f, -0.3f, 1}, kMotion),
                        observe({0, 0.4f, 1}, kMotion)};
  PoseCandidates candidates;
  size_t remaining = solvePoseMinimal(records[0], records[1], records[2], candidates, 0);
  // With a single candidate the order could not be seen.
  ASSERT_GT(remaining, 1u);

  CameraPoseCalculator calculator;
  calculator.setCorrespondences(records);
  ASSERT_TRUE(calculator.fitSample(Indices{0, 1, 2}));
  // The solver is run separately to know the candidates. With two of them the calculator has to
  // show index 1, then 0, and then report the end.
  do {
    ASSERT_GT(remaining, 0u);
    EXPECT_EQ(calculator.pose(), candidates[--remaining]);
  } while (calculator.nextSolution());
  EXPECT_EQ(remaining, 0u);
  // Running out of solutions resets the pose to the identity rather than keeping the last
  // candidate.
  EXPECT_EQ(calculator.pose(), Matrix4x4::identity);
}

TEST(CameraPoseCalculator, HandsItsPriorsToTheMinimalSolvers) {
  const Records records{observe({-0.4f, -0.3f, 1}, kMotion), observe({0.4f, -0.3f, 1}, kMotion),
                        observe({0, 0.4f, 1}, kMotion)};
  CameraPoseCalculator calculator;
  calculator.setCorrespondences(records);
  // Row 2 of the rotation is where the z axis goes, so the two directions belong together. With
  // them, two points are enough for a pose.
  calculator.setPriorDirections({0, 0, 1}, kMotion.rotation().row(2));
  ASSERT_TRUE(calculator.fitSample(Indices{0, 1}));
  EXPECT_LT(maxDifference(calculator.pose(), kMotion), 1e-4);

  Matrix4x4 prior = kMotion;
  // The prior now lies 0.1 from the true translation, so a limit of 0.11 admits the solution and
  // 0.09 does not. A negative limit admits nothing here.
  prior(3, 0) += 0.1f;
  calculator.setModel(prior);
  for (const auto& [distance, fits] : {std::pair{0.11f, true}, {0.09f, false}, {-0.09f, false}}) {
    calculator.setMaxTranslation(distance);
    EXPECT_EQ(calculator.fitSample(Indices{0, 1, 2}), fits) << distance;
  }
}

TEST(CameraPoseCalculator, KeepsARefitOnlyIfItLosesNoInliers) {
  Random random(4);
  const Records records = observeRandomPoints(random, 20, kMotion);
  Matrix4x4 nudged = kMotion;
  nudged(3, 0) += 0.001f;
  // The nudged pose replaces the exact one although it fits slightly worse, because it keeps the
  // 20 inliers. The identity loses some and the last refit fails, so the model from before stays,
  // together with its mask.
  const std::pair<std::optional<Matrix4x4>, Matrix4x4> cases[] = {
      {nudged, nudged}, {Matrix4x4::identity, kMotion}, {std::nullopt, kMotion}};
  for (const auto& [refit, expected] : cases) {
    ScriptedRefit calculator;
    calculator.refit = refit;
    calculator.setModel(kMotion);
    std::vector<bool> mask;
    EXPECT_EQ(calculator.estimateFrom(records, mask, {}, RobustMethod::kExhaustive), 20u);
    EXPECT_EQ(mask, std::vector<bool>(20, true));
    EXPECT_EQ(calculator.pose(), expected);
  }
}

TEST(CameraPoseCalculator, RefitsToAboutFiftyInliersAtMost) {
  Random random(5);
  ScriptedRefit calculator;
  calculator.setModel(kMotion);
  estimateOn(calculator, observeRandomPoints(random, 50, kMotion), RobustMethod::kExhaustive);
  EXPECT_EQ(calculator.refitSize, 50u);
  estimateOn(calculator, observeRandomPoints(random, 1000, kMotion), RobustMethod::kExhaustive);
  // A large inlier set is thinned out to a number near 50 rather than exactly 50, hence the wide
  // tolerance.
  EXPECT_NEAR(calculator.refitSize, 50, 25);
}

TEST(CameraPoseCalculator, RefusesAMirroredPoseEvenAfterAFailedRefit) {
  Matrix4x4 mirror = Matrix4x4::identity;
  mirror(0, 0) = -1;
  Random random(6);
  ScriptedRefit calculator;
  calculator.setModel(mirror);
  // The mirrored pose explains the eight points perfectly, so they do reach the refit. As that
  // fails, the mirrored model is still in place and must be refused in the end.
  EXPECT_EQ(estimateOn(calculator, observeRandomPoints(random, 8, mirror)), 0u);
  EXPECT_EQ(calculator.refitSize, 8u);
}

}  // namespace
}  // namespace vopa::test
