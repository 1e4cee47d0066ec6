// What all five estimators have in common.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "plantedMotion.h"
#include "vision/pose/BearingPoseCalculator.h"
#include "vision/pose/SimilarityTransformation.h"

namespace vopa::test {
namespace {

using Estimator = std::unique_ptr<CameraPoseCalculator>;

struct Family {
  const char* name;
  Estimator (*make)();
  Matrix4x4 motion;
  // True if the estimator returns the inverse of motion, so that the test inverts what it expects.
  bool isReversed = false;
};

// Taking the arguments as template parameters makes each instantiation a plain function that fits
// Family::make.
template <class Type, auto... kArguments>
Estimator make() {
  return std::make_unique<Type>(kArguments...);
}

Estimator makeTwoPointCalculator() {
  Estimator estimator = make<CameraPoseCalculator>();
  estimator->setFlag(true);
  return estimator;
}

Estimator makeAffine() { return std::make_unique<AffineHomography>(0.5f); }

// Both motions must stand before kFamilies, which copies them, because objects at this level are
// initialised in the order of their definitions.
const Matrix4x4 kFreeMotion = makePose({0.1f, -0.15f, 0.2f}, {0.1f, -0.2f, 0.3f});
// Turning about z alone keeps the plane z = 1 parallel to the image. All depths become 1.2 and the
// map is a similarity, which the affine and similarity estimators can represent.
const Matrix4x4 kUprightMotion = makePose({0, 0, 0.3f}, {0.1f, -0.05f, 0.2f});

const Family kFamilies[] = {
    {"ThreePointPose", make<CameraPoseCalculator>, kFreeMotion},
    {"TwoPointPose", makeTwoPointCalculator, kUprightMotion},
    {"Bearing", make<BearingPoseCalculator>, makePose({0.1f, -0.15f, 0.2f}), true},
    {"Homography", make<Homography, false>, kFreeMotion},
    {"NormalisedHomography", make<Homography, true>, kFreeMotion},
    {"Affine", makeAffine, kUprightMotion},
    {"Similarity", make<SimilarityTransformation, SimilarityTransformation::TwoPointsAlgorithm>,
     kUprightMotion}};

class Estimators : public ::testing::TestWithParam<Family> {};

TEST_P(Estimators, FindThePlantedMotionAmongOutliersWithEveryStrategy) {
  const Family& family = GetParam();
  const Matrix4x4 expected = family.isReversed ? family.motion.inverse() : family.motion;
  // Fourteen points keep the subsets few, C(14, 4) = 1001 for samples of four, and 70 points with
  // qualities lead kAutomatic to weighted PROSAC.
  for (const auto& [method, count] : {std::pair{RobustMethod::kExhaustive, 14},
                                      {RobustMethod::kRansac, 40},
                                      {RobustMethod::kProsac, 150},
                                      {RobustMethod::kWeightedProsac, 150},
                                      {RobustMethod::kAutomatic, 70}}) {
    SCOPED_TRACE(static_cast<int>(method));
    Random random(count);
    Records records = observeRandomPoints(random, count, family.motion);
    const std::vector<bool> isInlier = plantOutliers(random, records);
    std::vector<int32_t> qualities;
    // Inliers get 0 to 99 and outliers 30 to 129, so the qualities favour inliers without telling
    // them apart.
    for (const bool good : isInlier) qualities.push_back(random.integer(0, 99) + (good ? 0 : 30));

    std::srand(1);
    const Estimator estimator = family.make();
    // Outlying rays are at least 0.3 off, 0.09 when squared, while the others are off only by
    // rounding, so mask must match isInlier record for record.
    estimator->setThreshold(1e-5f);
    std::vector<bool> mask;
    EXPECT_EQ(estimator->estimateFrom(records, mask, qualities, method), countOf(isInlier));
    EXPECT_EQ(mask, isInlier);
    EXPECT_LT(maxDifference(estimator->pose(), expected), 1e-3);
  }
}

TEST_P(Estimators, FailOnTooFewDegenerateOrNonFiniteRecords) {
  const Estimator estimator = GetParam().make();
  // Caps the random search, which finds no good model here that would end it early.
  estimator->setMaxTrials(200);
  Random random(1);
  const int tooFew = static_cast<int>(estimator->sampleSize()) - 1;
  EXPECT_EQ(estimateOn(*estimator, observeRandomPoints(random, tooFew, kFreeMotion)), 0u);
  EXPECT_EQ(estimateOn(*estimator, {}), 0u);
  // Twelve equal records make every sample degenerate, and 1e30 overflows a float when squared.
  for (const float value : {0.3f, 1e30f, INFINITY, NAN}) {
    const Records same(12, {{value, 0, 1}, {0, -value, 1}});
    for (const RobustMethod method : {RobustMethod::kExhaustive, RobustMethod::kRansac}) {
      EXPECT_EQ(estimateOn(*estimator, same, method), 0u) << value;
    }
  }
}

TEST_P(Estimators, ForgetRecordsThatWereOnlyLentForOneEstimate) {
  const Estimator estimator = GetParam().make();
  Random random(2);
  // The records are a temporary that dies with this statement, so the estimator must let go of
  // them: estimate() then finds no inliers and residual() throws.
  ASSERT_EQ(estimateOn(*estimator, observeRandomPoints(random, 12, GetParam().motion)), 12u);
  std::vector<bool> mask;
  EXPECT_EQ(estimator->estimate(mask, {}, RobustMethod::kRansac), 0u);
  EXPECT_THROW(estimator->residual(0), std::out_of_range);
}

// GoogleTest builds the test names from these, so they must be unique and hold no spaces or
// dashes.
INSTANTIATE_TEST_SUITE_P(All, Estimators, ::testing::ValuesIn(kFamilies),
                         [](const auto& instance) { return instance.param.name; });

TEST(EstimatorDescriptions, NameTheClassAndItsSettings) {
  // Builds the part that all the descriptions begin with; only the threshold in it differs.
  const auto root = [](const std::string& threshold) {
    return "CameraPoseCalculator, maxReprojectionError2 = " + threshold +
           ", maxTranslation2 = 0, maxTrials = 10000000";
  };
  EXPECT_EQ(BearingPoseCalculator().description(), root("0.0002"));
  EXPECT_EQ(Homography(false).description(), root("0.008") + ", Homography");
  EXPECT_EQ(AffineHomography(-1).description(), root("0.002") + ", AffineHomography");
  EXPECT_EQ(SimilarityTransformation(SimilarityTransformation::OnePointAlgorithm).description(),
            root("0.01") + "SimilarityTransformation, algo OnePointAlgorithm");
}

}  // namespace
}  // namespace vopa::test
