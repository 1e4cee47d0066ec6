/*
 * Fits a linear map that turns `to` rays into `from` bearings and scores it by the angle that
 * remains between them. estimate() normalises the bearings and stores both directions before the
 * robust search starts, because residuals() reads those columns, whereas residual() works from the
 * records themselves.
 */
#include "vision/pose/BearingPoseCalculator.h"

#include <algorithm>
#include <cmath>

#include "base/geometry/directions.h"

namespace vopa {
namespace {

/// Many times the rounding error of cos() and acos(), so that no inlier is taken for an outlier.
constexpr float kCosineMargin = 2e-6f;

inline float cosineBetween(const Vector3f& unitBearing, const Vector3f& ray,
                           const Matrix3x3& rotation, const Vector3f& translation) {
  return dot3(fastNormalized(ray * rotation + translation), unitBearing);
}

float squaredAngle(float cosine) {
  const float angle = clampedAcos(cosine);
  return angle * angle;
}

}  // namespace

void BearingPoseCalculator::VectorColumns::resize(size_t count) {
  for (std::vector<float>* column : {&x, &y, &z}) column->resize(count);
}

void BearingPoseCalculator::VectorColumns::set(size_t i, const Vector3f& v) {
  x[i] = v.x;
  y[i] = v.y;
  z[i] = v.z;
}

uint32_t BearingPoseCalculator::estimate(std::vector<bool>& inlierMask,
                                         std::span<const int32_t> qualities, RobustMethod method) {
  const std::span<const Correspondence> records = correspondences();
  mUnitBearings.resize(records.size());
  mRays.resize(records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    mUnitBearings.set(i, fastNormalized(records[i].from));
    mRays.set(i, records[i].to);
  }
  return estimateFromPrior(inlierMask, qualities, method);
}

bool BearingPoseCalculator::fitSample(std::span<const uint32_t> indices) {
  // A refit to more than three inliers ends here with the model untouched, and refitToInliers()
  // then restores the best one.
  if (indices.size() != 3) return false;
  const std::optional<Matrix3x3> rayToBearing = solveBearingPose(
      correspondence(indices[0]), correspondence(indices[1]), correspondence(indices[2]));
  if (rayToBearing) {
    setCandidate(*rayToBearing, {});
  } else {
    dropCandidate();
  }
  return hasCandidate();
}

float BearingPoseCalculator::residual(uint32_t index) const {
  const Correspondence& record = correspondence(index);
  if (!hasCandidate()) return kWorstResidual;
  return squaredAngle(cosineBetween(fastNormalized(record.from), record.to, pose().rotation(),
                                    pose().translation()));
}

void BearingPoseCalculator::residuals(float limit, std::span<float> out) const {
  const Matrix3x3 rotation = pose().rotation();
  const Vector3f translation = pose().translation();
  for (size_t i = 0; i < out.size(); ++i) {
    out[i] = cosineBetween(mUnitBearings[i], mRays[i], rotation, translation);
  }

  // The angle stops at pi, beyond which the cosine would rise again. For a limit of 0.01 the angle
  // is 0.1 and its cosine about 0.995, so a ray with a cosine of 0.98 gets kWorstResidual without
  // the cost of an arc cosine. The others get their squared angle, and markInliers() makes the
  // final comparison.
  const float outlierCosine = std::cos(std::min(std::sqrt(limit), kPi)) - kCosineMargin;
  for (float& value : out) value = value < outlierCosine ? kWorstResidual : squaredAngle(value);
}

}  // namespace vopa
