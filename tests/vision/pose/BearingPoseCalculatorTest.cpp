/*
 * Tests the estimate of a pure rotation from pairs of directions, whose residual is the squared
 * angle between them. Single residuals and samples are checked by hand, and whole estimates by
 * counting inliers. Finally the bulk scoring is run against a point by point variant, and both
 * must give identical masks and poses.
 */
#include "vision/pose/BearingPoseCalculator.h"

#include <gtest/gtest.h>

#include "base/math/scalar.h"
#include "plantedMotion.h"

namespace vopa::test {
namespace {

const Matrix4x4 kTurn = makePose({0.02f, -0.03f, 0.05f});

TEST(BearingPoseCalculator, TheResidualIsTheSquaredAngleAtAnyLength) {
  // The pairs are 45 degrees apart, without a direction on one side, and opposite. A zero vector
  // counts as a right angle, which gives pi * pi / 4 instead of a division by zero.
  const Records records{{{0, 0, 3}, {0.5f, 0, 0.5f}}, {{0, 0, 1}, {}}, {{1, 2, 3}, {-2, -4, -6}}};
  BearingPoseCalculator calculator;
  calculator.setCorrespondences(records);
  // Until a model is set, a residual is the worst possible value.
  EXPECT_EQ(calculator.residual(0), CameraPoseCalculator::kWorstResidual);
  calculator.setModel(Matrix4x4::identity);
  EXPECT_NEAR(calculator.residual(0), kPi * kPi / 16, 1e-5);
  EXPECT_NEAR(calculator.residual(1), kPi * kPi / 4, 1e-5);
  EXPECT_NEAR(calculator.residual(2), kPi * kPi, 1e-2);
}

TEST(BearingPoseCalculator, PerfectMatchesAreInliersThoughTheirCosinesRoundAboveOne) {
  Random random(1);
  BearingPoseCalculator calculator;
  calculator.setThreshold(1e-6f);
  // Rounding can push the cosine of equal directions just above 1, where the arc cosine is not a
  // number. Such a match would drop out of the 500.
  EXPECT_EQ(estimateOn(calculator, observeRandomPoints(random, 500, Matrix4x4::identity)), 500u);
}

TEST(BearingPoseCalculator, RefusesCoplanarAndMirroredTriplesAndOtherSampleSizes) {
  // Records 0, 1 and 3 have y = 0, so their directions share a plane. The last record flips y,
  // against the turn that the others follow, so the triple with it is mirrored.
  const Records records{observe({-0.4f, 0, 1}, kTurn),
                        observe({0.4f, 0, 1}, kTurn),
                        observe({0, 0.4f, 1}, kTurn),
                        observe({0.1f, 0, 1}, kTurn),
                        {{0, 0.4f, 1}, {0, -0.4f, 1}}};
  BearingPoseCalculator calculator;
  calculator.setFlag(true);
  EXPECT_EQ(calculator.sampleSize(), 3u);
  calculator.setCorrespondences(records);
  EXPECT_FALSE(calculator.fitSample(Indices{0, 1, 3}));
  EXPECT_FALSE(calculator.fitSample(Indices{0, 1, 4}));
  ASSERT_TRUE(calculator.fitSample(Indices{0, 1, 2}));
  EXPECT_FALSE(calculator.fitSample(Indices{0, 1, 2, 3}));
  // The pose is the inverse of the turn that made the records. Reading it after the refused sample
  // of four also shows that a refusal leaves it alone.
  EXPECT_LT(maxDifference(calculator.pose(), kTurn.inverse()), 1e-5);
}

/// Scores point by point, with an arc cosine for each.
class PlainBearingCalculator : public BearingPoseCalculator {
  void residuals(float limit, std::span<float> out) const override {
    // Naming the base class steps over the bulk version that BearingPoseCalculator has of its own.
    RobustModel::residuals(limit, out);  // NOLINT(bugprone-parent-virtual-call)
  }
};

TEST(BearingPoseCalculator, ScoringInBulkChangesNoResult) {
  Random random(2);
  // An odd count leaves a remainder for bulk scoring in blocks of any even size.
  Records records = observeRandomPoints(random, 203, kTurn);
  std::vector<int32_t> qualities;
  for (Correspondence& record : records) {
    record.to += randomVector(random, 0.003f);
    qualities.push_back(random.integer(0, 3'000'000));
  }
  plantOutliers(random, records);

  // The thresholds are squared radians. The last exceeds pi * pi, the largest squared angle, so it
  // lets even the outliers in.
  for (const float threshold : {1e-8f, 1.2e-7f, 2e-6f, 2e-5f, 0.2f, 20.0f}) {
    for (const RobustMethod method : {RobustMethod::kRansac, RobustMethod::kWeightedProsac}) {
      const auto run = [&](BearingPoseCalculator&& calculator) {
        // Restarting the generator gives both calculators the same sequence of samples, so a
        // difference can come only from the scoring.
        std::srand(1);
        calculator.setMaxTrials(200);
        calculator.setThreshold(threshold);
        std::vector<bool> mask;
        EXPECT_GT(calculator.estimateFrom(records, mask, qualities, method), 0u);
        return std::pair{mask, calculator.pose()};
      };
      EXPECT_EQ(run(BearingPoseCalculator()), run(PlainBearingCalculator())) << threshold;
    }
  }
}

}  // namespace
}  // namespace vopa::test
