#include <gmock/gmock.h>

#include <cmath>

#include "vision/localization/labelledFrames.h"
#include "vision/localization/objects/TrackedObjectList.h"

namespace vopa::test {
namespace {

using testing::ElementsAre;

/// Keeps what it is given, and takes the first records for its inliers.
class ScriptedEstimator : public CameraPoseCalculator {
 public:
  explicit ScriptedEstimator(uint32_t inliers) : mInliers(inliers) {}

  uint32_t estimate(std::vector<bool>& mask, std::span<const int32_t>, RobustMethod) override {
    given.assign(correspondences().begin(), correspondences().end());
    std::fill_n(mask.begin(), std::max(mInliers, 1u), true);  // A failure may leave marks too.
    return mInliers;
  }

  std::vector<Correspondence> given;

 private:
  uint32_t mInliers;
};

/// A quarter turn about the optical axis.
RigidTransform turnAndShift(const Vector3f& shift) {
  return RigidTransform::fromRotationTranslation({0, 1, 0, -1, 0, 0, 0, 0, 1}, shift);
}

MATCHER_P2(IsNear, expected, tolerance, "") { return (arg - expected).norm() < tolerance; }

/// Two stored frames, of which the query shows 30 keypoints moved by (64, 0) and 12 by (0, -32).
class PoseFromMatchesTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(mMap->insertFrame(labelled(0, 100).get()), 0);
    ASSERT_EQ(mMap->insertFrame(labelled(100, 12).get()), 1);
    addLabels(*mQuery, 100, 12, {0, -32});
    ASSERT_EQ(mMap->matchFrame(mQuery.get()), 42);
  }

  int32_t estimate(CameraPoseCalculator* estimator, uint32_t frameId) {
    return mMap->estimatePose(mQuery.get(), estimator, frameId, nullptr, nullptr);
  }

  RefPtr<KDTreeLocalizingMap> mMap = labelMap();
  FramePtr mQuery = labelled(0, 30, {64, 0});
};

TEST_F(PoseFromMatchesTest, OutliersAreSetAsideAndOnlyInliersExtendTheBounds) {
  Rect expected;
  for (int i = 0; i < 30; ++i) expected.extend(mQuery->keypoints[i].position());
  addLabels(*mQuery, 30, 3, {-400, 300});
  mMap->matchFrame(mQuery.get());

  Rect stored, seen;
  EXPECT_EQ(mMap->estimatePose(mQuery.get(), mMap->poseEstimator(), 0, &stored, &seen), 30);
  EXPECT_EQ(mMap->lastCorrespondences(), 33);
  EXPECT_THAT(mMap->poseEstimator()->pose().translation(), IsNear(Vector3f{0.1f, 0, 0}, 1e-3f));
  EXPECT_THAT(liveByFrame(*mMap), ElementsAre(30, 12));
  EXPECT_EQ(mMap->matches().back().storedNumber, -33);
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(stored, expected.translateBack({64, 0}));
}

TEST_F(PoseFromMatchesTest, AFailedEstimateSetsAllOfItsFrameAsideButAMissingArgumentNothing) {
  ScriptedEstimator failing(0);
  EXPECT_EQ(estimate(&failing, 1), 0);
  EXPECT_EQ(estimate(nullptr, 0), 0);
  EXPECT_EQ(mMap->estimatePose(nullptr, &failing, 0, nullptr, nullptr), 0);
  mMap->setDetector(nullptr);
  EXPECT_EQ(estimate(&failing, 0), 0);
  EXPECT_THAT(liveByFrame(*mMap), ElementsAre(30, 0));
}

TEST_F(PoseFromMatchesTest, AMatchLivesIfAnyOfItsCorrespondencesIsAnInlier) {
  struct DoublingDetector : IdleDetector {
    void addCorrespondence(const KeypointMatch& match, const Frame& query,
                           std::vector<Correspondence>& records,
                           std::vector<int32_t>& distances) const override {
      for (int i = 0; i < 2; ++i) IdleDetector::addCorrespondence(match, query, records, distances);
    }
  };
  mMap->setDetector(std::make_unique<DoublingDetector>());
  ScriptedEstimator estimator(5);
  EXPECT_EQ(estimate(&estimator, 1), 5);
  EXPECT_THAT(liveByFrame(*mMap), ElementsAre(30, 3));
}

TEST_F(PoseFromMatchesTest, TheWeightGoesByTheInliersAndTheirShare) {
  const std::tuple<int, int, float> kCases[] = {{9, 9, 0},        {10, 7, 0},      {10, 8, 1},
                                                {40, 10, 0.375f}, {100, 20, 0.3f}, {100, 21, 1}};
  for (const auto& [matches, inliers, weight] : kCases) {
    mQuery = labelled(0, matches);
    mMap->matchFrame(mQuery.get());
    ScriptedEstimator estimator(inliers);
    estimate(&estimator, 0);
    EXPECT_FLOAT_EQ(mMap->matchWeight(), weight) << inliers << " of " << matches;
  }
}

TEST_F(PoseFromMatchesTest, APriorIsAppliedFirstAndIncludedInTheResult) {
  const RigidTransform prior = turnAndShift({0.2f, 0, 0.5f});
  CameraPoseCalculator& estimator = *mMap->poseEstimator();
  ASSERT_EQ(mMap->estimatePoseWithPrior(mQuery.get(), &estimator, 0, prior), 30);
  const RigidTransform whole = RigidTransform::fromPose4x4(estimator.pose());
  EXPECT_THAT(whole.apply({0.2f, 0.1f, 1}), IsNear(Vector3f{0.3f, 0.1f, 1}, 1e-3f));

  ScriptedEstimator scripted(1);
  ASSERT_EQ(mMap->estimatePoseWithPrior(mQuery.get(), &scripted, 0, prior), 1);
  EXPECT_EQ(scripted.given.at(0).from, prior.apply(mMap->matches()[0].point));
}

TEST_F(PoseFromMatchesTest, FramesWithAKnownPoseJoinInOneEstimate) {
  TrackedObjectList objects;
  CameraPoseCalculator* estimator = mMap->poseEstimator();
  EXPECT_EQ(mMap->estimatePoseMultiFrame(mQuery.get(), estimator, 0, nullptr), 0);
  objects[objects.findOrCreate(0)].setPose(turnAndShift({1, 2, 3}), 1);
  EXPECT_EQ(mMap->estimatePoseMultiFrame(mQuery.get(), estimator, 1, &objects), 0);
  EXPECT_EQ(mMap->estimatePoseMultiFrame(mQuery.get(), estimator, 0, &objects), 30);
  EXPECT_THAT(liveByFrame(*mMap), ElementsAre(30, 12));

  // Frame 1 lies at (-0.1, -0.05) in frame 0, which the quarter turn makes (0.05, -0.1).
  objects[objects.findOrCreate(1)].setPose(turnAndShift({1.05f, 1.9f, 3}), 1);
  EXPECT_EQ(mMap->estimatePoseMultiFrame(mQuery.get(), estimator, 1, &objects), 42);
  EXPECT_THAT(estimator->pose().translation(), IsNear(Vector3f{0, -0.05f, 0}, 1e-3f));
}

}  // namespace
}  // namespace vopa::test
