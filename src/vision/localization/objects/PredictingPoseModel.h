#pragma once

#include "vision/localization/objects/PoseModel.h"

namespace vopa {

/// A pose model that hides a sudden jump of the measured pose: the prediction first stays where it
/// was, and then closes the gap evenly, riding on the measurements that arrive meanwhile.
class PredictingPoseModel final : public PoseModel {
 public:
  struct Settings {
    /// The time over which a jump is spread.
    int32_t duration = 0;
    /// A change is a jump when it exceeds any of these: the squared shift of the point (0, 0, 1) in
    /// the normalised image, the squared change of the translation, half the angle in radians.
    float imageShiftThreshold = 0;
    float translationThreshold = 0;
    float rotationThreshold = 0;
  };

  explicit PredictingPoseModel(const Settings& settings) : mSettings(settings) {}

  std::unique_ptr<PoseModel> clone() const override;
  bool set(const RigidTransform& pose, float weight) override;
  /// Looks for a jump, unless one is still being spread at `time`. The prediction stays that of
  /// the earlier measurement until the next predict().
  void update(const RigidTransform& pose, float weight, int32_t time) override;
  void predict(int32_t time) override;

  /// Whether a jump is being spread.
  bool moving() const { return mMoving; }

 private:
  bool isJump(const RigidTransform& pose) const;

  Settings mSettings;
  bool mMoving = false;
  int32_t mMotionStart = 0;
  /// While moving: the way from the pose after the jump back to the prediction before it.
  Vector3f mTranslationStep;
  Quaternion mRotationStep;
};

}  // namespace vopa
