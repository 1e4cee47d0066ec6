#pragma once

#include <vector>

#include "vision/pose/CameraPoseCalculator.h"

namespace vopa {

/// Estimates the motion of a camera that only turns, reading both sides of a correspondence as
/// directions of any length.
///
/// Its pose runs the other way than its base's: `to * rotation` points along `from`. The rotation
/// block is a linear map of determinant 1 and not orthogonal, so a quaternion cannot hold it.
class BearingPoseCalculator : public CameraPoseCalculator {
 public:
  [[nodiscard]] uint32_t estimate(std::vector<bool>& inlierMask, std::span<const int32_t> qualities,
                                  RobustMethod method) override;

  /// Takes exactly three indices; any other number fails and keeps the current model.
  [[nodiscard]] bool fitSample(std::span<const uint32_t> indices) override;

  /// The squared angle, in radians, between `from` and the mapped `to`. It comes from a cosine in
  /// single precision, so no value lies between 0 and 1.2e-7; callers' thresholds count on that.
  float residual(uint32_t index) const override;

  /// Ignored: samples always have three points.
  void setFlag(bool /*twoPointMode*/) override {}

 protected:
  /// Only during estimate(), which prepares the directions.
  void residuals(float limit, std::span<float> out) const override;

 private:
  /// Vectors stored coordinate by coordinate, so that a loop over them vectorises.
  struct VectorColumns {
    std::vector<float> x, y, z;

    void resize(size_t count);
    void set(size_t i, const Vector3f& v);
    Vector3f operator[](size_t i) const { return {x[i], y[i], z[i]}; }
  };

  VectorColumns mUnitBearings;
  VectorColumns mRays;
};

}  // namespace vopa
