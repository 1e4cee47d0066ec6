/*
 * Tests the affine model between two views: fitting it from samples, taking it over from a prior
 * pose, and scoring points with it. Correspondences are set first, then a model is fitted or set,
 * and residuals are read last. Points are row vectors multiplied from the left, so a matrix holds
 * its translation in the bottom row.
 */
#include "vision/pose/AffineHomography.h"

#include <gtest/gtest.h>

#include "plantedMotion.h"

namespace vopa::test {
namespace {

Records mapPoints(const Matrix3x3& map) {
  Records records;
  for (const Vector3f& point : {Vector3f{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {0.7f, 0.9f, 1}}) {
    records.push_back({point, point * map});
  }
  return records;
}

TEST(AffineHomography, FitsShearsAndRefusesMirrorsAndModelsThatLeaveTheView) {
  // The second map mirrors and the third squeezes the plane onto a line. On a view of side 1, a
  // shift by 0.4 leaves an overlap of 0.6, above 0.55, and a shift by 0.5 does not; doubling
  // leaves a quarter, between 0.2 and 0.3. A minimum of -1 rules nothing out.
  const struct {
    Matrix3x3 map;
    float minOverlap;
    bool fits;
  } cases[] = {{{1.2f, 0.3f, 0, -0.1f, 0.8f, 0, 5, -2, 1}, -1, true},
               {{-1, 0, 0, 0, 1, 0, 0, 0, 1}, -1, false},
               {{1, 0, 0, 2, 0, 0, 0, 0, 1}, -1, false},
               {Matrix3x3::shiftScale(0.4f, 0, 0), 0.55f, true},
               {Matrix3x3::shiftScale(0.5f, 0, 0), 0.55f, false},
               {{2, 0, 0, 0, 2, 0, 0, 0, 1}, 0.2f, true},
               {{2, 0, 0, 0, 2, 0, 0, 0, 1}, 0.3f, false}};
  for (const auto& [map, minOverlap, fits] : cases) {
    for (const Indices& sample : {Indices{0, 1, 2}, Indices{0, 1, 2, 3}}) {
      const Records records = mapPoints(map);
      AffineHomography affine(minOverlap);
      affine.setCorrespondences(records);
      EXPECT_EQ(affine.fitSample(sample), fits);
      EXPECT_LT(maxDifference(affine.model(), fits ? map : Matrix3x3::identity), 1e-5);
    }
  }
}

TEST(AffineHomography, APriorIsMeasuredOnItsLargerSideWithItsOwnInverse) {
  const Records records{{{0, 0, 1}, {0.1f, 0, 1}}};
  AffineHomography affine(-1);
  affine.setCorrespondences(records);
  // Depth 1 - 0.5 gives scale 2. The error is 0.1 forwards and 0.1 / 2 backwards, so the forward
  // square, 0.01, counts.
  affine.setModel(makePose({}, {0, 0, -0.5f}));
  EXPECT_FLOAT_EQ(affine.scale(), 2);
  EXPECT_FLOAT_EQ(affine.residual(0), 0.01f);
  // Depth 2 halves the scale, so the backward error is now the larger one: 0.1 / 0.5 = 0.2,
  // squared 0.04.
  affine.setModel(makePose({0, 0, 0.3f}, {0, 0, 1}));
  EXPECT_NEAR(affine.angle(), 0.3, 1e-6);
  EXPECT_NEAR(affine.residual(0), 0.04, 1e-6);

  // A turn by 2 radians passes the right angle and the plane faces away, so the prior counts as
  // the identity.
  affine.setModel(makePose({2, 0, 0}));
  EXPECT_EQ(affine.scale(), 1);
  EXPECT_EQ(affine.angle(), 0);
  EXPECT_FLOAT_EQ(affine.residual(0), 0.01f);
}

TEST(AffineHomography, KeypointsThatContradictTheModelAreOutliers) {
  constexpr float kDegree = 0.01745329f;
  // The angle limit lies between 29 and 31 degrees and is taken around the circle: 170 and -170
  // are 20 apart. The scale ratio 3.9 / 2 = 1.95 passes and 4 / 2 = 2 does not.
  const std::pair<ScaleAngleRecord, bool> cases[] = {
      {{1, 0, 1, 29 * kDegree}, true},   {{1, 0, 1, 31 * kDegree}, false},
      {{1, 0, 1, -31 * kDegree}, false}, {{1, 170 * kDegree, 1, -170 * kDegree}, true},
      {{1, 0, 0.52f, 0}, true},          {{1, 0, 0.51f, 0}, false},
      {{2, 0, 3.9f, 0}, true},           {{2, 0, 4, 0}, false}};
  const Records records = mapPoints(Matrix3x3::identity);
  AffineHomography affine(-1);
  affine.setCorrespondences(records);
  for (const auto& [keypoints, agrees] : cases) {
    affine.setScaleAngleRecords({&keypoints, 1});
    EXPECT_EQ(affine.residual(0), agrees ? 0 : affine.threshold());
  }
}

TEST(LocalAffineApproximation, TouchesTheHomographyToFirstOrder) {
  const Matrix3x3 homography{0.9f, 0.2f, 0.3f, -0.1f, 1.1f, -0.2f, 0.3f, -0.4f, 1.5f};
  const Vector2f point{0.3f, -0.2f};
  const Matrix3x3 affine = localAffineApproximation(homography, homogeneous(point));
  // The zero step checks the value itself. For the others an error in the slope would grow with
  // the step of 0.01, while the neglected terms grow with its square.
  for (const Vector2f& step : {Vector2f{}, {0.01f, 0}, {0, 0.01f}}) {
    EXPECT_LT((affine.map(point + step) - homography.map(point + step)).norm(), 2e-5);
  }
}

}  // namespace
}  // namespace vopa::test
