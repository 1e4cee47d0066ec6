#pragma once

#include "vision/pose/Homography.h"

namespace vopa {

/// The affine map that agrees with `homography` to first order at `point`.
Matrix3x3 localAffineApproximation(const Matrix3x3& homography, const Vector3f& point);

/// Robustly estimates an affine map, a homography whose last column is (0, 0, 1), and decomposes it
/// like its base. The threshold starts at 0.002.
class AffineHomography : public Homography {
 public:
  /// A positive `minOverlapArea` refuses models that keep less of the unit square in view.
  explicit AffineHomography(float minOverlapArea);

  /// How much the current model enlarges, and by how many radians it turns.
  float scale() const { return mScale; }
  float angle() const { return mAngle; }

  /// The estimate of CameraPoseCalculator: from the prior, with a single refit.
  [[nodiscard]] uint32_t estimate(std::vector<bool>& inlierMask, std::span<const int32_t> qualities,
                                  RobustMethod method) override {
    return estimateFromPrior(inlierMask, qualities, method);
  }

  /// Linearises the base's model at the origin.
  void setModel(const Matrix4x4& pose) override;

  std::string description() const override;
  uint32_t sampleSize() const override { return 3; }

  /// Exact for three points, least squares for more. Refuses a model that mirrors or collapses.
  [[nodiscard]] bool fitSample(std::span<const uint32_t> indices) override;

  /// The squared distance on the side of the larger scale; the threshold itself when the keypoints
  /// contradict the model.
  float residual(uint32_t index) const override;

  void restoreBestModel() override;

 protected:
  void setScaleAndAngle(float scale, float angle) {
    mScale = scale;
    mAngle = angle;
  }

 private:
  std::optional<Matrix3x3> fitThreePoints(std::span<const uint32_t> indices) const;
  std::optional<Matrix3x3> fitNormalEquations(std::span<const uint32_t> indices) const;
  void measureModel();

  float mMinOverlapArea;
  float mScale = 1;
  float mAngle = 0;
};

}  // namespace vopa
