#include "vision/localization/objects/PoseModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "vision/localization/objects/PredictingPoseModel.h"

namespace vopa {
namespace {

using Settings = PredictingPoseModel::Settings;

constexpr Settings kEverythingJumps = {.duration = 4};

RigidTransform rolled(float angle, const Vector3f& translation = {}) {
  return RigidTransform::fromQuaternion({0, 0, std::sin(angle / 2), std::cos(angle / 2)},
                                        translation);
}

/// The tolerance is what the approximate sine of Quaternion::slerp() needs.
testing::AssertionResult predicts(const PoseModel& model, const RigidTransform& pose) {
  const Matrix4x4 actual = model.predictedPose().toPose4x4();
  const Matrix4x4 expected = pose.toPose4x4();
  for (int i = 0; i < 16; ++i) {
    if (!(std::abs(actual[i] - expected[i]) < 1e-4f)) {
      return testing::AssertionFailure() << i << ": " << actual[i] << " for " << expected[i];
    }
  }
  return testing::AssertionSuccess();
}

TEST(PoseModel, PredictsTheLastMeasurementAndKeepsTheWeightItWasSetTo) {
  PoseModel model;
  EXPECT_FALSE(model.valid());
  model.set(rolled(0.1f), 0.5f);
  model.update(rolled(0.7f, {1, 2, 3}), 0.9f, 1);
  model.predict(2);
  EXPECT_TRUE(model.valid());
  EXPECT_TRUE(predicts(model, rolled(0.7f, {1, 2, 3})));
  EXPECT_EQ(model.weight(), 0.5f);
}

TEST(PredictingPoseModel, SpreadsAJumpOverItsDuration) {
  PredictingPoseModel model(kEverythingJumps);
  model.set(rolled(0), 1);
  model.update(rolled(0.8f, {0, 0, 4}), 0.5f, 10);
  EXPECT_EQ(model.weight(), 0.5f);

  model.predict(9);
  EXPECT_TRUE(predicts(model, model.pose()));
  for (int step = 0; step <= 4; ++step) {
    const auto done = static_cast<float>(step);
    model.predict(10 + step);
    EXPECT_TRUE(predicts(model, rolled(0.2f * done, {0, 0, done}))) << step;
    EXPECT_EQ(model.moving(), step < 4) << step;
  }
}

TEST(PredictingPoseModel, TheRestOfAJumpRidesOnLaterMeasurements) {
  const RigidTransform before = rolled(0.3f, {1, 0, 0});
  PredictingPoseModel model(kEverythingJumps);
  model.set(before, 1);
  model.update(rolled(-0.5f, {0, 2, 0}), 1, 10);
  model.predict(10);
  EXPECT_TRUE(predicts(model, before));

  model.update(rolled(-0.5f, {0, 2, 7}), 1, 10);
  model.predict(10);
  EXPECT_TRUE(predicts(model, rolled(0.3f, {1, 0, 7})));

  model.set(before, 1);
  model.predict(11);
  EXPECT_TRUE(predicts(model, before));
}

TEST(PredictingPoseModel, EachThresholdAloneMakesAJump) {
  const struct {
    const char* change;
    RigidTransform pose;
    bool jumps;
  } cases[] = {
      {"none", rolled(0), false},
      {"depth at the threshold", rolled(0, {0, 0, 2}), false},
      {"depth", rolled(0, {0, 0, 2.1f}), true},
      {"small roll", rolled(0.19f), false},
      {"roll", rolled(-0.21f), true},
      {"shift seen from afar", rolled(0, {0.6f, 0, 1}), false},
      {"shift", rolled(0, {0.6f, 0, 0}), true},
  };
  for (const auto& [change, pose, jumps] : cases) {
    PredictingPoseModel model({.duration = 4,
                               .imageShiftThreshold = 0.25f,
                               .translationThreshold = 4,
                               .rotationThreshold = 0.1f});
    model.update(pose, 1, 0);
    EXPECT_EQ(model.moving(), jumps) << change;
  }
}

TEST(PredictingPoseModel, TakesExtremeTimesAndDurations) {
  constexpr int32_t kLast = std::numeric_limits<int32_t>::max();
  for (const int32_t duration : {-1, 0, kLast}) {
    PredictingPoseModel model({.duration = duration});
    model.update(rolled(1), 1, kLast);
    model.predict(kLast);
    EXPECT_TRUE(predicts(model, rolled(duration > 0 ? 0 : 1))) << duration;
  }
}

TEST(PoseModelPair, AClonePassesOnSettingsButNoState) {
  PoseModelPair pair;
  EXPECT_FALSE(pair.clone());
  pair.current = std::make_unique<PoseModel>();
  EXPECT_FALSE(pair.clone()->predicting);
  pair.predicting = std::make_unique<PredictingPoseModel>(kEverythingJumps);
  pair.current->set(rolled(1), 1);
  pair.predicting->set(rolled(1), 1);

  const auto copy = pair.clone();
  EXPECT_FALSE(copy->current->valid());
  EXPECT_TRUE(predicts(*copy->current, {}));
  copy->predicting->update(rolled(0.4f), 1, 0);
  copy->predicting->predict(1);
  EXPECT_TRUE(predicts(*copy->predicting, rolled(0.1f)));
}

}  // namespace
}  // namespace vopa
