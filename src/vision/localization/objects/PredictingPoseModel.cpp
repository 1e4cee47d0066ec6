#include "vision/localization/objects/PredictingPoseModel.h"

#include <cmath>

namespace vopa {
namespace {

/// Deliberately minds the quaternions' signs, so that opposite ones are far apart. The thresholds
/// are meant for this measure, and spreading such a change moves nothing.
float halfAngleBetween(const RigidTransform& a, const RigidTransform& b) {
  const Quaternion turn = a.quaternion() * b.quaternion().conjugate();
  return std::atan2(norm3({turn.x, turn.y, turn.z}), turn.w);
}

Vector2f imageOfCentre(const RigidTransform& pose) { return pose.apply({0, 0, 1}).dehomogenized(); }

}  // namespace

std::unique_ptr<PoseModel> PredictingPoseModel::clone() const {
  return std::make_unique<PredictingPoseModel>(mSettings);
}

bool PredictingPoseModel::set(const RigidTransform& pose, float weight) {
  mMoving = false;
  return PoseModel::set(pose, weight);
}

void PredictingPoseModel::update(const RigidTransform& pose, float weight, int32_t time) {
  // The argument may be this model's own prediction, which is about to change.
  const RigidTransform measured = pose;
  predict(time);
  if (!mMoving && isJump(measured)) {
    const RigidTransform step = RigidTransform::relative(mPredictedPose, measured);
    mTranslationStep = step.translation();
    mRotationStep = step.quaternion();
    mMotionStart = time;
    mMoving = true;
  }
  mPose = measured;
  mWeight = weight;
}

void PredictingPoseModel::predict(int32_t time) {
  if (mMoving && time >= mMotionStart) {
    const int64_t timeLeft = int64_t{mMotionStart} + mSettings.duration - time;
    if (timeLeft > 0) {
      const float fraction = static_cast<float>(timeLeft) / static_cast<float>(mSettings.duration);
      const auto stepLeft = RigidTransform::fromQuaternion(
          Quaternion::slerp({}, mRotationStep, fraction), fraction * mTranslationStep);
      mPredictedPose = RigidTransform::compose(stepLeft, mPose);
      return;
    }
    mMoving = false;
  }
  mPredictedPose.setPose4x4(mPose.toPose4x4());
}

bool PredictingPoseModel::isJump(const RigidTransform& pose) const {
  const Vector3f shift = pose.translation() - mPredictedPose.translation();
  const Vector2f imageShift = imageOfCentre(pose) - imageOfCentre(mPredictedPose);
  return shift.squaredNorm() > mSettings.translationThreshold ||
         halfAngleBetween(pose, mPredictedPose) > mSettings.rotationThreshold ||
         imageShift.squaredNorm() > mSettings.imageShiftThreshold;
}

}  // namespace vopa
