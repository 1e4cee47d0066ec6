/*
 * Checks fits of a scale, a roll and a shift between two images, from a single point with
 * keypoints up to many points. Scales and angles go in through setScaleAngleRecords() and count
 * only while there is one for each record. fitSample() sets model(), and acceptModel() turns that
 * into pose() or refuses it.
 */
#include "vision/pose/SimilarityTransformation.h"

#include <gtest/gtest.h>

#include "base/math/scalar.h"
#include "plantedMotion.h"

namespace vopa::test {
namespace {

constexpr auto kOnePoint = SimilarityTransformation::OnePointAlgorithm;
constexpr auto kTwoPoints = SimilarityTransformation::TwoPointsAlgorithm;

TEST(SimilarityTransformation, FitsOneTwoAndManyPointsAndMeasuresOnTheSmallerSide) {
  const Records records{{{0, 0, 7}, {10, 20, 0}},
                        {{1, 0, 1}, {10, 22, 1}},
                        {{1, 1, 1}, {8, 22, 1}},
                        {{0, 0, 1}, {11, 20, 1}}};
  // The scale grows by 3 / 1.5 = 2, and the angle by pi / 2 - 2 pi, which must wrap to pi / 2.
  const std::vector<ScaleAngleRecord> keypoints(4, {1.5f, 3, 3, 3 + kHalfPi - 2 * kPi});
  for (const Indices& sample : {Indices{2}, Indices{1, 0}, Indices{0, 1, 2}}) {
    SimilarityTransformation similarity(kOnePoint);
    similarity.setCorrespondences(records);
    similarity.setScaleAngleRecords(keypoints);
    ASSERT_TRUE(similarity.fitSample(sample));
    EXPECT_LT(maxDifference(similarity.model(), {0, 2, 0, -2, 0, 0, 10, 20, 1}), 1e-4);
    EXPECT_NEAR(similarity.angle(), kHalfPi, 1e-5);
    // Record 3 lands 1 off in the second image, which is 1 / 2 in the first, and 0.5 squared is
    // 0.25.
    EXPECT_NEAR(similarity.residual(3), 0.25, 1e-4);

    ASSERT_TRUE(similarity.acceptModel({}));
    // Dividing the model by its scale 2 turns the last row (10, 20, 1) into (5, 10, 0.5), and a
    // depth of 0.5 is a shift of -0.5 from the plane z = 1.
    EXPECT_LT(maxDifference(similarity.pose(), makePose({0, 0, kHalfPi}, {5, 10, -0.5f})), 1e-4);
  }
}

TEST(SimilarityTransformation, RefusesDegenerateAndContradictedSamples) {
  const Records records{{{0, 0, 1}, {0, 0, 1}},
                        {{0, 0, 1}, {1, 0, 1}},
                        {{1, 0, 1}, {0, 0, 1}},
                        {{1, 0, 1}, {2, 0, 1}},
                        {{0, 1, 1}, {0, 0, 1}}};
  SimilarityTransformation similarity(kOnePoint);
  similarity.setCorrespondences(records);
  for (const Indices& sample : {Indices{}, {0}, {0, 1}, {0, 2}, {0, 1, 0}}) {
    EXPECT_FALSE(similarity.fitSample(sample));
  }
  // Records 0 and 3 agree with the scale 2 but not with the turn of 0.6. For the same reason
  // record 0, which the identity maps exactly, gets a residual beyond the threshold.
  const std::vector<ScaleAngleRecord> turned(5, {1, 0, 2, 0.6f});
  similarity.setScaleAngleRecords(turned);
  EXPECT_FALSE(similarity.fitSample(Indices{0, 3}));
  EXPECT_EQ(similarity.model(), Matrix3x3::identity);
  EXPECT_EQ(similarity.residual(0), 2 * similarity.threshold());

  ASSERT_TRUE(similarity.fitSample(Indices{0, 2, 4}));
  EXPECT_FALSE(similarity.acceptModel({})) << "every point maps to the origin";
}

TEST(SimilarityTransformation, TheOnePointAlgorithmJudgesInliersByTheBestModelsAngle) {
  const Matrix4x4 motion = makePose({0, 0, 1}, {0.1f, 0, 0.25f});
  Random random(1);
  Records records = observeRandomPoints(random, 8, motion);
  const std::vector<bool> isInlier = plantOutliers(random, records);
  ASSERT_FALSE(isInlier.back()) << "the last sample must be a wrong one";
  std::vector<ScaleAngleRecord> keypoints;
  // The scales give 4 / 5 = 1 / (1 + 0.25), the depth shift of motion, and the angles 1.5 - 0.5 =
  // 1, its roll; outliers get a roll of -1.5.
  for (const bool good : isInlier) keypoints.push_back({5, 0.5f, 4, good ? 1.5f : -1});

  SimilarityTransformation similarity(kOnePoint);
  similarity.setScaleAngleRecords(keypoints);
  EXPECT_EQ(similarity.sampleSize(), 1u);
  EXPECT_EQ(estimateOn(similarity, records), countOf(isInlier));
  EXPECT_LT(maxDifference(similarity.pose(), motion), 1e-5);

  records.pop_back();
  EXPECT_EQ(estimateOn(similarity, records), countOf(isInlier));
  EXPECT_EQ(similarity.sampleSize(), 2u) << "keypoints of another length are dropped";
}

TEST(SimilarityTransformation, APriorLosesItsTiltWhateverTheAxis) {
  const Vector3f shift{0.1f, 0.2f, 0.3f};
  for (const float roll : {0.0f, 0.4f}) {
    // These turn about an axis in the image plane, and the first is no tilt at all, so it offers
    // no axis to work with.
    for (const Vector3f& tilt : {Vector3f{}, {0.3f, 0, 0}, {0, -0.3f, 0}, {-0.2f, 0.4f, 0}}) {
      SimilarityTransformation similarity(kTwoPoints);
      similarity.setModel(makePose({0, 0, roll}) * makePose(tilt, shift));
      EXPECT_LT(maxDifference(similarity.pose(), makePose({0, 0, roll}, shift)), 1e-5);
      EXPECT_NEAR(similarity.angle(), roll, 1e-5);
      EXPECT_LT((similarity.model().row(2) - Vector3f{0.1f, 0.2f, 1.3f}).norm(), 1e-5);
    }
  }
}

}  // namespace
}  // namespace vopa::test
