#pragma once

#include "base/geometry/RigidTransform.h"

namespace vopa {

/// A camera with a pose, which takes model points to camera coordinates and starts as the identity.
class CameraModel {
 public:
  virtual ~CameraModel() = default;

  const RigidTransform& pose() const { return mPose; }
  void setPose(const RigidTransform& pose) { mPose = pose; }

 private:
  RigidTransform mPose;
};

}  // namespace vopa
