/*
 * Tests the homography of a plane seen in two views and its way from and to a camera pose. A pose
 * is turned into a matrix by setModel, samples are fitted and scored on that matrix, and
 * acceptModel splits it into rotation, translation and plane again. The normalisation of the
 * points and the decomposition are also tested on their own. Several tests save the model
 * beforehand, since a failed estimate must not change it.
 */
#include "vision/pose/Homography.h"

#include <gtest/gtest.h>

#include <new>

#include "plantedMotion.h"
#include "vision/pose/homographyDecomposition.h"

namespace vopa::test {
namespace {

const Matrix4x4 kMotion = makePose({0.1f, -0.15f, 0.2f}, {0.1f, -0.2f, 0.3f});

TEST(PointPairNormalisation, MeasuresBothSidesAndRefusesLines) {
  // The corners lie sqrt(2) from the mean (1, 1) on one side and sqrt(8) from the mean (3, 3) on
  // the other.
  Records square{{{0, 0, 1}, {1, 1, 1}},
                 {{2, 0, 1}, {5, 1, 1}},
                 {{2, 2, 1}, {5, 5, 1}},
                 {{0, 2, 1}, {1, 5, 1}}};
  PointPairSpread spread;
  ASSERT_TRUE(pointPairNormalisation(square, spread));
  EXPECT_EQ(spread.from.mean, (Vector2f{1, 1}));
  EXPECT_EQ(spread.to.mean, (Vector2f{3, 3}));
  EXPECT_FLOAT_EQ(spread.from.spread, std::sqrt(2.0f));
  EXPECT_FLOAT_EQ(spread.to.spread, std::sqrt(8.0f));

  EXPECT_FALSE(pointPairNormalisation({}, spread));
  // A single point has no spread and is refused, but the output is filled in nevertheless, with
  // its mean and a spread of zero.
  EXPECT_FALSE(pointPairNormalisation(std::span(square).last(1), spread));
  EXPECT_EQ(spread.to.mean, (Vector2f{1, 5}));
  EXPECT_EQ(spread.to.spread, 0);
  // Only the second side falls onto a line here; the first is still a square. One such side is
  // enough for a refusal.
  for (Correspondence& record : square) record.to.y = 2 * record.to.x;
  EXPECT_FALSE(pointPairNormalisation(square, spread));
}

TEST(Homography, APoseSurvivesTheWayToAModelAndBack) {
  Random random(1);
  for (int run = 0; run < 100; ++run) {
    const Matrix4x4 pose = makePose(randomVector(random, 0.3f), randomVector(random, 0.3f));
    const Records records = observeRandomPoints(random, 10, pose);
    Homography homography(false);
    homography.setCorrespondences(records);
    homography.setModel(pose);
    EXPECT_LT(homography.residual(0), 1e-12);

    // Accepting the model is what decomposes the matrix, so the pose, normal and distance below
    // are recovered and not the ones passed in.
    ASSERT_TRUE(homography.acceptModel(std::vector<bool>(10, true)));
    EXPECT_LT(maxDifference(homography.pose(), pose), 1e-4) << run;
    EXPECT_LT((homography.plane().normal() - Vector3f{0, 0, 1}).norm(), 1e-3) << run;
    // The sum is the depth to which the pose moves the point (0, 0, 1). A pure translation by 0.25
    // along z gives 1 / 1.25 = 0.8.
    EXPECT_NEAR(homography.planeDistance(), 1 / (pose(2, 2) + pose(3, 2)), 1e-5);
  }
}

TEST(Homography, APoseThatDoesNotFaceThePlaneCountsAsTheIdentity) {
  // The first turns by 2 radians, past the right angle, and the second moves depth 1 to -0.5.
  // Either way the point (0, 0, 1) ends up behind the camera.
  for (const Matrix4x4& pose : {makePose({2, 0, 0}), makePose({}, {0, 0, -1.5f})}) {
    Homography homography(false);
    // Starting from another model shows that the identity is really assigned and not just left
    // over from construction.
    homography.setModel(kMotion);
    homography.setModel(pose);
    EXPECT_EQ(homography.model(), Matrix3x3::identity);
    EXPECT_EQ(homography.pose(), Matrix4x4::identity);
  }
}

TEST(Homography, NeedsFiveInliersAndAModelThatDoesNotMirror) {
  Records records;
  for (const Vector3f& point : {Vector3f{-0.4f, -0.4f, 1},
                                {0.4f, -0.4f, 1},
                                {0.4f, 0.4f, 1},
                                {-0.4f, 0.4f, 1},
                                {0.1f, 0.2f, 1}}) {
    records.push_back(observe(point, kMotion));
  }
  Homography homography(false);
  // Four points determine a homography, but they would fit nearly anything, so an estimate with
  // only four inliers counts as none.
  EXPECT_EQ(estimateOn(homography, {records.begin(), records.end() - 1}), 0u);
  EXPECT_EQ(estimateOn(homography, records, RobustMethod::kAllPoints), 5u);

  // Negating x on one side makes a perfect fit a mirrored one. Both the whole estimate and the
  // single sample have to refuse it.
  for (Correspondence& record : records) record.to.x *= -1;
  EXPECT_EQ(estimateOn(homography, records, RobustMethod::kAllPoints), 0u);
  const Matrix3x3 before = homography.model();
  homography.setCorrespondences(records);
  EXPECT_FALSE(homography.fitSample(Indices{0, 1, 2, 3}));
  EXPECT_EQ(homography.model(), before);
}

TEST(Homography, AFailedNormalisedEstimateLeavesTheModelAsItWas) {
  Random random(2);
  Records records = observeRandomPoints(random, 20, kMotion);
  // This mirrors the points and also moves them away from the origin, so a model left behind in
  // normalised coordinates would differ from the saved one.
  for (Correspondence& record : records) record.to.x = 3 - record.to.x;
  Homography homography(true);
  homography.setMaxTrials(50);
  homography.setModel(kMotion);
  const Matrix3x3 before = homography.model();
  EXPECT_EQ(estimateOn(homography, records), 0u);
  EXPECT_EQ(homography.model(), before);
}

TEST(Homography, RunningOutOfMemoryInANormalisedEstimateLeavesTheModelAsItWas) {
  struct OutOfMemory : Homography {
    using Homography::Homography;
    // The exception leaves from the middle of the estimate, so the model has to be restored during
    // unwinding and not only on the normal way out.
    bool fitSample(std::span<const uint32_t>) override { throw std::bad_alloc(); }
  } homography(true);
  homography.setModel(kMotion);
  const Matrix3x3 before = homography.model();
  Random random(3);
  EXPECT_THROW(estimateOn(homography, observeRandomPoints(random, 20, kMotion)), std::bad_alloc);
  EXPECT_EQ(homography.model(), before);
}

TEST(HomographyDecomposition, ReproducesTheHomographyInEveryCase) {
  // The cases cover no motion, a turn alone, scaling both ways, a negative last element and
  // mirrored matrices.
  const Matrix3x3 homographies[] = {Matrix3x3::identity,
                                    makePose({0.1f, 0.2f, 0.3f}).rotation(),
                                    {0.5f, 0, 0, 0, 0.5f, 0, 0, 0, 1},
                                    {2, 0, 0, 0, 2, 0, 0, 0, 1},
                                    {-1.8f, 0.4f, 0.2f, 0.2f, -2.2f, 0.1f, -0.6f, 0.2f, -2},
                                    {-0.9f, 0.2f, 0.1f, 0.1f, 1.2f, 0, 0.3f, -0.1f, 1},
                                    {-2, 0, 0, 0, 2, 0, 0, 0, 1}};
  for (const Matrix3x3& homography : homographies) {
    SCOPED_TRACE(&homography - homographies);
    const std::optional<PlanarMotion> motion = decomposeHomography(homography, {}, {}, {0, 0, 1});
    ASSERT_TRUE(motion);
    const auto& [rotation, translation, normal, distance] = *motion;
    EXPECT_LT(maxDifference(rotation * rotation.transposed(), Matrix3x3::identity), 1e-5);
    // The product with the transpose is the identity for a reflection too; only the determinant
    // tells a rotation from it.
    EXPECT_NEAR(rotation.determinant(), 1, 1e-5);

    // Row i is the translation times component i of the normal, so a row vector p gains the
    // translation p · normal times.
    const Matrix3x3 parallax =
        Matrix3x3::fromRows(normal.x * translation, normal.y * translation, normal.z * translation);
    // A homography is defined up to a factor, so it is compared after scaling its last element to
    // 1.
    EXPECT_LT(maxDifference(distance * (rotation + parallax), homography / homography(2, 2)), 1e-5);
  }
}

TEST(HomographyDecomposition, InliersRuleOutPlanesThatTheyLieBehind) {
  const Matrix3x3 homography = Matrix3x3::shiftScale(0.3f, 0, 0.1f);
  const Records records{{{0.5f, 0, 1}, {}}, {{-0.7f, 0, 1}, {}}, {{0, 0, -1}, {}}};
  const Vector3f previous{0, 0, -1};
  const auto normalFor = [&](const std::vector<bool>& mask) {
    return decomposeHomography(homography, records, mask, previous).value().normal;
  };
  // Without inliers the normal nearest to the previous one wins, here the one towards -z.
  EXPECT_NEAR(normalFor({false, false, false}).z, -1, 1e-5);
  // Both inliers have z = 1 and would lie behind that plane, so the opposite normal is chosen
  // against the previous one.
  EXPECT_NEAR(normalFor({true, true, false}).z, 1, 1e-5);
  // The third point has z = -1 and contradicts the other two. No candidate has them all in front,
  // and the previous normal decides again.
  EXPECT_EQ(normalFor({true, true, true}), previous);
}

TEST(HomographyDecomposition, RefusesWhatHasNoFinitePose) {
  // In turn: a last element of zero, which cannot be scaled to 1; a matrix of rank one; a NaN; and
  // an entry whose square exceeds the range of a float.
  for (const Matrix3x3& homography : {Matrix3x3{1, 0, 0, 0, 0, 1, 0, 1, 0},
                                      {0, 0, 0, 0, 0, 0, 0, 0, 1},
                                      {NAN, 0, 0, 0, 1, 0, 0, 0, 1},
                                      {1e30f, 0, 0, 0, 1, 0, 0, 0, 1}}) {
    EXPECT_FALSE(decomposeHomography(homography, {}, {}, {0, 0, 1}));
  }

  Homography homography(false);
  const Records records(5);
  homography.setCorrespondences(records);
  // The mask is one entry shorter than the records and marks no inlier.
  EXPECT_FALSE(homography.acceptModel(std::vector<bool>(4)));
}

}  // namespace
}  // namespace vopa::test
