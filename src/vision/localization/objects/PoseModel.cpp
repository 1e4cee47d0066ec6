#include "vision/localization/objects/PoseModel.h"

namespace vopa {

PoseModel::PoseModel() {
  Quaternion noRotation;
  noRotation.normalize();
  mPose.setQuaternionTranslation(noRotation, {});
}

bool PoseModel::set(const RigidTransform& pose, float weight) {
  mPose = pose;
  mPredictedPose = pose;
  mWeight = weight;
  mValid = true;
  return true;
}

void PoseModel::update(const RigidTransform& pose, float /*weight*/, int32_t /*time*/) {
  mPose = pose;
  mPredictedPose = pose;
}

std::unique_ptr<PoseModelPair> PoseModelPair::clone() const {
  if (!current) return nullptr;
  auto copy = std::make_unique<PoseModelPair>();
  copy->current = current->clone();
  if (predicting) copy->predicting = predicting->clone();
  return copy;
}

}  // namespace vopa
