#pragma once

#include <optional>

#include "base/geometry/Plane.h"
#include "base/math/Matrix3x3.h"
#include "vision/pose/CameraPoseCalculator.h"

namespace vopa {

/// Robustly estimates the homography that takes each `from` to its `to`, and splits it into the
/// camera's motion, which pose() returns, and the plane that the points lie on.
///
/// Coordinates are those of camera rays, about the unit square around the origin; `from.z` is taken
/// to be 1. The threshold starts at 0.008.
class Homography : public CameraPoseCalculator {
 public:
  /// With `normalisePoints` the estimate works on copies of both sides that are centred and scaled
  /// to a spread of sqrt(2), and the threshold is in those units.
  explicit Homography(bool normalisePoints);

  /// The current homography, up to a factor.
  const Matrix3x3& model() const { return mModel; }

  /// The plane of the last decomposition; z = 1 before the first.
  const Vector3f& planeNormal() const { return mPlaneNormal; }
  float planeDistance() const { return mPlaneDistance; }
  const Plane& plane() const { return mPlane; }

  /// Starts from the last result rather than from the prior, and refits for as long as that gains
  /// inliers. Needs more than four of them, and a model that neither folds nor mirrors the unit
  /// square.
  [[nodiscard]] uint32_t estimate(std::vector<bool>& inlierMask, std::span<const int32_t> qualities,
                                  RobustMethod method) override;

  /// The model becomes what `pose` does to the plane z = 1. A pose that does not face the plane's
  /// front counts as the identity.
  void setModel(const Matrix4x4& pose) override;

  /// Decomposes the model, preferring the plane nearest to the last one. False, with nothing
  /// changed, when that fails or the mask does not match the records.
  [[nodiscard]] bool acceptModel(const std::vector<bool>& inlierMask) override;

  std::string description() const override;
  uint32_t sampleSize() const override { return 4; }

  /// Exact for four points, which must pass isQuadConsistent(); least squares for more.
  [[nodiscard]] bool fitSample(std::span<const uint32_t> indices) override;
  [[nodiscard]] bool nextSolution() override { return false; }

  /// The squared distance on the `from` side.
  float residual(uint32_t index) const override;

  void saveBestModel() override { mBestModel = mModel; }
  void restoreBestModel() override { adoptModel(mBestModel); }

 protected:
  /// The rotation block with the translation added to its bottom row.
  static Matrix3x3 inducedHomography(const Matrix4x4& pose);

  /// Whether the camera looks towards the plane z = 1 from the side of the model's origin.
  static bool facesPlane(const Matrix4x4& pose);

  /// The squared distance between the image of `point` and `target`.
  static float transferError(const Vector3f& point, const Matrix3x3& map, const Vector3f& target) {
    return ((point * map).dehomogenized() - target.xy()).squaredNorm();
  }

  /// Makes `model` current. Every change of the model goes through here.
  void adoptModel(const Matrix3x3& model);

  const Matrix3x3& bestModel() const { return mBestModel; }

  /// The identity for a singular model.
  const Matrix3x3& inverseModel() const { return mInverseModel; }

 private:
  uint32_t fitAndRefit(std::vector<bool>& inlierMask, std::span<const int32_t> qualities,
                       RobustMethod method);
  uint32_t fitNormalised(std::vector<bool>& inlierMask, std::span<const int32_t> qualities,
                         RobustMethod method);
  std::optional<Matrix3x3> fitFourPoints(std::span<const uint32_t> indices) const;
  std::optional<Matrix3x3> fitLeastSquares(std::span<const uint32_t> indices) const;

  bool mNormalisePoints;
  Matrix3x3 mModel = Matrix3x3::identity;
  Matrix3x3 mInverseModel = Matrix3x3::identity;
  Matrix3x3 mBestModel = Matrix3x3::identity;
  Vector3f mPlaneNormal{0, 0, 1};
  float mPlaneDistance = 1;
  Plane mPlane;
};

}  // namespace vopa
