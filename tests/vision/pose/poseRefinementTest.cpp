/*
 * Checks the refinement of a pose by least squares: first the gradients of linearise() along the
 * steps of applyStep(), then refinePoseLM(), which improves the pose in place and returns whether
 * it succeeded.
 */
#include "vision/pose/poseRefinement.h"

#include <gtest/gtest.h>

#include "plantedMotion.h"

namespace vopa::test {
namespace {

TEST(PoseRefinement, GradientsMatchCentralDifferences) {
  // Small enough that the curvature error, of the order of kDelta squared = 4e-6, is minor, and
  // large enough that float rounding divided by 2 * kDelta stays within the tolerance.
  constexpr float kDelta = 2e-3f;
  const Matrix4x4 pose = makePose({0.2f, -0.3f, 0.4f}, {0.1f, -0.2f, 0.3f});
  const Correspondence record{{0.3f, -0.2f, 1}, {0.25f, 0.15f, 1}};
  for (const ResidualKind kind : {ResidualKind::kImage, ResidualKind::kPlane}) {
    for (size_t parameter = 0; parameter < 6; ++parameter) {
      const auto after = [&](float delta) {
        PoseStep step{};
        step[parameter] = delta;
        return linearise(kind, applyStep(pose, step), record);
      };
      for (const size_t axis : {0, 1}) {
        const float slope = (after(kDelta)[axis].value - after(-kDelta)[axis].value) / (2 * kDelta);
        EXPECT_NEAR(linearise(kind, pose, record)[axis].gradient[parameter], slope, 3e-4);
      }
    }
  }
}

TEST(PoseRefinement, ConvergesInTheImageAndInThePlane) {
  const struct {
    float startDepth, relief;
    int count;
  } cases[] = {{0.5f, 1, 6}, {0.5f, 1, 20}, {0.5f, 0, 50}, {-0.4f, 0, 6}, {-0.4f, 0, 50}};
  Random random(1);
  for (const auto& scene : cases) {
    const Matrix4x4 planted = makePose({0.1f, -0.2f, 0.5f}, {0.1f, -0.2f, scene.startDepth + 0.1f});
    Matrix4x4 pose = makePose({}, {0, 0, scene.startDepth});
    // Element 3 belongs to neither the rotation nor the shift, but maxDifference() compares it
    // too, so the refinement must overwrite this 5.
    pose[3] = 5;
    EXPECT_TRUE(
        refinePoseLM(observeRandomPoints(random, scene.count, planted, scene.relief), pose));
    EXPECT_LT(maxDifference(pose, planted), 1e-4) << scene.count;
  }
}

TEST(PoseRefinement, AnExactStartStaysWhereItIs) {
  Random random(2);
  Matrix4x4 pose = Matrix4x4::identity;
  // Three points give six residuals for the six parameters; two, as in the next test, are too few.
  EXPECT_TRUE(refinePoseLM(observeRandomPoints(random, 3, pose), pose));
  EXPECT_EQ(pose, Matrix4x4::identity);
}

TEST(PoseRefinement, ReportsTooFewInconsistentAndNonFiniteRecords) {
  Random random(3);
  const Matrix4x4 planted = makePose({0, 0, 0.3f}, {0, 0, 0.5f});
  Matrix4x4 pose = Matrix4x4::identity;
  EXPECT_FALSE(refinePoseLM(observeRandomPoints(random, 2, planted), pose));
  EXPECT_EQ(pose, Matrix4x4::identity);

  Records records = observeRandomPoints(random, 20, planted);
  plantOutliers(random, records);
  EXPECT_FALSE(refinePoseLM(records, pose));
  // A false result can still have changed the pose, unlike the refusal of two records above.
  EXPECT_NE(pose, Matrix4x4::identity);

  records[0].to.x = NAN;
  EXPECT_FALSE(refinePoseLM(records, pose));
}

}  // namespace
}  // namespace vopa::test
