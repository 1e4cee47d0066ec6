/*
 * Recovers a camera motion and a plane normal from a homography by working in the frames of its
 * singular vectors, where the matrix is diagonal and the motion has a closed form. The singular
 * values give the normal up to signs, and the inliers and the previous normal settle those. The
 * sign of the determinant tells on which sides of the plane the cameras are and so selects the
 * formula for the motion. The result is then carried back through the two sets of singular
 * vectors, which makes the order of these steps binding.
 */
#include "vision/pose/homographyDecomposition.h"

#include <cmath>

namespace vopa {
namespace {

/// Singular values that spread less than this say nothing about the plane.
constexpr float kMinParallax = 0.001f;

/// Singular values that differ by no more than this are equal.
constexpr float kEqualValues = 1e-6f;

/// A motion between the frames of the left and the right singular vectors.
struct CanonicalMotion {
  Matrix3x3 rotation;
  Vector3f translation;
};

float rootOfRatio(float numerator, float denominator) {
  // Rounding can push the difference of two nearly equal squares below 0, where the root would be
  // NaN.
  return numerator > 0 ? std::sqrt(numerator / denominator) : 0;
}

/// The plane's normal in the frame of the left singular vectors, up to the signs of its components.
Vector3f unsignedNormal(const Vector3f& singularValues) {
  const auto [d1, d2, d3] = singularValues;
  // With so little spread the normal is zero, which also zeroes the translation in
  // sameSideMotion(): the camera only turned.
  if (d1 - d3 < kMinParallax) return {};
  const float range = d1 * d1 - d3 * d3;
  // The numerators add up to the range, so the length is 1. Singular values (2, 1, 0.5) give a
  // range of 3.75 and the roots of 0.8 and 0.2, about (0.894, 0, 0.447).
  return {rootOfRatio(d1 * d1 - d2 * d2, range), 0, rootOfRatio(d2 * d2 - d3 * d3, range)};
}

bool facesInliers(const Vector3f& normal, std::span<const Correspondence> records,
                  const std::vector<bool>& inlierMask) {
  for (size_t i = 0; i < records.size(); ++i) {
    // One inlier behind the plane rules the normal out; a point exactly on it does not.
    if (inlierMask[i] && dot3(normal, records[i].from) < 0) return false;
  }
  return true;
}

Vector3f chooseNormal(const Vector3f& magnitudes, const Matrix3x3& left,
                      std::span<const Correspondence> records, const std::vector<bool>& inlierMask,
                      const Vector3f& previousNormal) {
  const Vector3f mirrored{magnitudes.x, 0, -magnitudes.z};
  Vector3f best = previousNormal;
  // Below the dot product of any two unit vectors, so the first normal that faces the inliers
  // replaces the fallback even if it points away from the previous one.
  float bestAgreement = -2;
  for (const Vector3f& canonical : {magnitudes, -magnitudes, mirrored, -mirrored}) {
    const Vector3f normal = canonical * left;
    const float agreement = dot3(normal, previousNormal);
    if (agreement > bestAgreement && facesInliers(normal, records, inlierMask)) {
      best = normal;
      bestAgreement = agreement;
    }
  }
  return best;
}

bool areDistinct(const Vector3f& singularValues) {
  return singularValues[0] - singularValues[1] > kEqualValues &&
         singularValues[1] - singularValues[2] > kEqualValues;
}

/// For two cameras on the same side of the plane.
CanonicalMotion sameSideMotion(const Vector3f& singularValues, const Vector3f& normal) {
  const auto [d1, d2, d3] = singularValues;
  const float spread = d1 - d3;
  if (spread <= kEqualValues) return {Matrix3x3::identity, {}};
  const Vector3f translation{spread * normal.x, 0, -spread * normal.z};
  // When two neighbouring values are equal, x or z of the normal is 0, so the sine vanishes and
  // the rotation is the identity.
  if (!areDistinct(singularValues)) return {Matrix3x3::identity, translation};

  // Singular values (2, 1, 0.5) with x * z = 0.4 give a cosine of 2 / 2.5 = 0.8 and a sine of 1.5
  // * 0.4 = 0.6.
  const float cosine = (d1 * d3 + d2 * d2) / (d2 * (d1 + d3));
  const float sine = spread * normal.x * normal.z / d2;
  return {{cosine, 0, sine, 0, 1, 0, -sine, 0, cosine}, translation};
}

/// For cameras on opposite sides of the plane, which see it mirrored.
CanonicalMotion oppositeSideMotion(const Vector3f& singularValues, const Vector3f& normal) {
  const auto [d1, d2, d3] = singularValues;
  const float x = normal.x;
  const float z = normal.z;
  if (d1 - d3 <= kEqualValues) {
    return {{2 * x * x - 1, 0, 2 * x * z, 0, -1, 0, 2 * x * z, 0, 2 * z * z - 1},
            {2 * d2 * x, 0, 2 * d2 * z}};
  }
  const Vector3f translation{(d1 + d3) * x, 0, (d1 + d3) * z};
  if (!areDistinct(singularValues)) return {{-1, 0, 0, 0, -1, 0, 0, 0, 1}, translation};

  // The same singular values (2, 1, 0.5) give a cosine of 0 and a sine of 0.4 * 2.5 = 1 here.
  const float cosine = (d1 * d3 - d2 * d2) / (d2 * (d1 - d3));
  const float sine = x * z * (d1 + d3) / d2;
  return {{cosine, 0, sine, 0, -1, 0, sine, 0, -cosine}, translation};
}

}  // namespace

std::optional<PlanarMotion> decomposeHomography(const Matrix3x3& homography,
                                                std::span<const Correspondence> records,
                                                const std::vector<bool>& inlierMask,
                                                const Vector3f& previousNormal) {
  // The division removes the arbitrary scale and also the arbitrary sign, on which the handedness
  // below depends. A zero element gives non-finite values, caught before the decomposition.
  const Matrix3x3 scaled = homography / homography(2, 2);
  Matrix3x3 left;
  Matrix3x3 right;
  Vector3f singularValues;
  if (!scaled.isFinite() || !scaled.svd(right, singularValues, left)) return std::nullopt;

  PlanarMotion motion;
  motion.normal = previousNormal;
  Vector3f canonicalNormal = unsignedNormal(singularValues);
  if (singularValues[0] - singularValues[2] > kMinParallax) {
    motion.normal = chooseNormal(canonicalNormal, left, records, inlierMask, previousNormal);
    // The motion formulas need the signs that were chosen, or the fallback normal, in the left
    // singular frame. `left` is orthogonal, so its transpose undoes the product in chooseNormal().
    canonicalNormal = motion.normal * left.transposed();
  }

  const float handedness = right.determinant() * left.determinant();
  const CanonicalMotion canonical = handedness > 0
                                        ? sameSideMotion(singularValues, canonicalNormal)
                                        : oppositeSideMotion(singularValues, canonicalNormal);
  // Either set of singular vectors may contain a reflection. The factor of -1 cancels a single
  // one, which leaves a proper rotation.
  motion.rotation = handedness * left.transposed() * canonical.rotation * right;
  motion.distance = std::abs(handedness) * singularValues[1];
  // The canonical translation is still multiplied by the distance. If the middle singular value is
  // 0, this division is not finite and the result is refused below.
  motion.translation = canonical.translation * right / motion.distance;
  if (!motion.rotation.isFinite() || !std::isfinite(motion.translation.norm())) return std::nullopt;
  return motion;
}

}  // namespace vopa
