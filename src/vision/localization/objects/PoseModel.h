#pragma once

#include <cstdint>
#include <memory>

#include "base/geometry/RigidTransform.h"

namespace vopa {

/// Follows an object's measured pose over time and predicts the pose to show. This one predicts
/// what it last measured. Times are in any unit that the caller keeps to.
class PoseModel {
 public:
  PoseModel();
  PoseModel(const PoseModel&) = delete;
  PoseModel& operator=(const PoseModel&) = delete;
  virtual ~PoseModel() = default;

  /// A new model with the same settings and none of the state.
  virtual std::unique_ptr<PoseModel> clone() const { return std::make_unique<PoseModel>(); }

  /// Starts over from `pose`, and makes the model valid(). Always true.
  virtual bool set(const RigidTransform& pose, float weight);
  /// Takes the next measurement. This model keeps the weight that set() gave it.
  virtual void update(const RigidTransform& pose, float weight, int32_t time);
  /// Brings predictedPose() to `time`.
  virtual void predict(int32_t /*time*/) {}

  virtual float weight() const { return mWeight; }
  bool valid() const { return mValid; }
  const RigidTransform& pose() const { return mPose; }
  const RigidTransform& predictedPose() const { return mPredictedPose; }

 protected:
  RigidTransform mPose;
  RigidTransform mPredictedPose;
  float mWeight = 0;

 private:
  bool mValid = false;
};

/// The models that follow one object.
struct PoseModelPair {
  std::unique_ptr<PoseModel> current;
  /// May be null.
  std::unique_ptr<PoseModel> predicting;

  /// The clone() of each. Null for a pair without a `current`.
  std::unique_ptr<PoseModelPair> clone() const;
};

}  // namespace vopa
