/*
 * Fits a plane-to-plane map to correspondences and turns it into a camera motion. estimate() runs
 * the inherited search, which calls back into fitSample() and residual(), then refits the result
 * and has acceptModel() split it into motion and plane. Points are row vectors, so in a product of
 * matrices the leftmost acts first. The model and its inverse change together in adoptModel(), and
 * the model is kept as the start of the next estimate.
 */
#include "vision/pose/Homography.h"

#include "base/math/SVD.h"
#include "vision/pose/fourPointHomography.h"
#include "vision/pose/homographyDecomposition.h"

namespace vopa {
namespace {

constexpr float kDefaultThreshold = 0.008f;

/// Moves a set of points to the origin and scales it to a spread of sqrt(2).
class Normalisation {
 public:
  explicit Normalisation(const PointSpread& points)
      : mMean(points.mean), mScale(1.4142135f / points.spread) {}

  Vector3f apply(const Vector3f& point) const { return homogeneous((point.xy() - mMean) * mScale); }
  // Expands (p - mean) * scale: with mean 3 and scale 2 the shift is -6, and 5 goes to 4.
  Matrix3x3 matrix() const { return scaleThenShift(mScale, -mScale * mMean); }

  /// Written out, because the determinant for pixel coordinates can pass for singular.
  Matrix3x3 inverse() const { return scaleThenShift(1 / mScale, mMean); }

 private:
  static Matrix3x3 scaleThenShift(float scale, const Vector2f& shift) {
    return {scale, 0, 0, 0, scale, 0, shift.x, shift.y, 1};
  }

  Vector2f mMean;
  float mScale;
};

// Each triangle of corners has a doubled area of 1, so the products are the signed doubled areas
// of the image: shrinking the square to a side of 0.03 gives 0.0009 and fails.
bool keepsUnitSquareInShape(const Matrix3x3& model) {
  const auto corner = [&](float x, float y) {
    const Vector3f point{x, y, 1};
    return Correspondence{point, point * model};
  };
  return isQuadConsistent(corner(-0.5f, -0.5f), corner(-0.5f, 0.5f), corner(0.5f, 0.5f),
                          corner(0.5f, -0.5f));
}

}  // namespace

Homography::Homography(bool normalisePoints) : mNormalisePoints(normalisePoints) {
  CameraPoseCalculator::setThreshold(kDefaultThreshold);
}

uint32_t Homography::estimate(std::vector<bool>& inlierMask, std::span<const int32_t> qualities,
                              RobustMethod method) {
  if (correspondences().size() < sampleSize()) return 0;
  const uint32_t count = mNormalisePoints ? fitNormalised(inlierMask, qualities, method)
                                          : fitAndRefit(inlierMask, qualities, method);
  // Four points fit a homography exactly, so four inliers prove nothing. acceptModel() comes last
  // because it overwrites the plane and the candidate.
  return count > sampleSize() && keepsUnitSquareInShape(mModel) && acceptModel(inlierMask) ? count
                                                                                           : 0;
}

void Homography::setModel(const Matrix4x4& pose) {
  const Matrix4x4& usable = facesPlane(pose) ? pose : Matrix4x4::identity;
  adoptModel(inducedHomography(usable));
  setPrior(usable);
}

bool Homography::acceptModel(const std::vector<bool>& inlierMask) {
  const std::span<const Correspondence> records = correspondences();
  if (records.size() < sampleSize() || inlierMask.size() != records.size()) return false;
  const std::optional<PlanarMotion> motion =
      decomposeHomography(mModel, records, inlierMask, mPlaneNormal);
  if (!motion) return false;

  mPlaneDistance = motion->distance;
  mPlaneNormal = motion->normal;
  mPlane.setPlane(mPlaneNormal, mPlaneDistance * mPlaneNormal);
  setCandidate(motion->rotation, motion->translation);
  return true;
}

std::string Homography::description() const { return describeSettings() + ", Homography"; }

bool Homography::fitSample(std::span<const uint32_t> indices) {
  if (indices.size() < 4) return false;
  const std::optional<Matrix3x3> fitted =
      indices.size() == 4 ? fitFourPoints(indices) : fitLeastSquares(indices);
  if (fitted) adoptModel(*fitted);
  return fitted.has_value();
}

float Homography::residual(uint32_t index) const {
  const Correspondence& record = correspondence(index);
  return transferError(record.to, mInverseModel, record.from);
}

Matrix3x3 Homography::inducedHomography(const Matrix4x4& pose) {
  Matrix3x3 homography = pose.rotation();
  // On the plane z = 1 a point multiplies row 2 by 1, so a translation added there shifts every
  // point by it: without rotation, (0.5, 0, 1) moved by (0.1, 0, 0) gives (0.6, 0, 1).
  homography.setRow(2, homography.row(2) + pose.translation());
  return homography;
}

bool Homography::facesPlane(const Matrix4x4& pose) {
  const Vector3f normal = pose.rotation().row(2);
  // The camera's centre has a model z of -dot(translation, normal), which must stay below 1.
  // Unrotated and with translation (0, 0, -1.5) it sits at z = 1.5, beyond the plane.
  return normal.z > 0 && dot3(pose.translation(), normal) > -1;
}

void Homography::adoptModel(const Matrix3x3& model) {
  mModel = model;
  mInverseModel = model.inverseOrIdentity();
}

uint32_t Homography::fitAndRefit(std::vector<bool>& inlierMask, std::span<const int32_t> qualities,
                                 RobustMethod method) {
  uint32_t count = findConsensus(inlierMask, qualities, method);
  // Ends because the count has to rise each time and cannot exceed the number of records: 40, 46,
  // 46 stops after the second refit. A count of 0 skips the loop.
  for (uint32_t previous = 0; count > previous;) {
    previous = count;
    count = refitToInliers(inlierMask, count);
  }
  return count;
}

uint32_t Homography::fitNormalised(std::vector<bool>& inlierMask,
                                   std::span<const int32_t> qualities, RobustMethod method) {
  PointPairSpread spread;
  if (!pointPairNormalisation(correspondences(), spread)) return 0;
  const Normalisation from(spread.from);
  const Normalisation to(spread.to);
  std::vector<Correspondence> normalised;
  normalised.reserve(correspondences().size());
  for (const Correspondence& record : correspondences()) {
    normalised.push_back({from.apply(record.from), to.apply(record.to)});
  }

  // Declared after `normalised`, so the original records are back in place before the copies are
  // destroyed.
  const ScopedCorrespondences borrowed(*this, normalised);
  const Matrix3x3 modelOnEntry = mModel;
  // However the fit ends, the next estimate must not start from a normalised model.
  const auto leaveWith = [this](const Matrix3x3& model) {
    adoptModel(model);
    saveBestModel();
  };
  try {
    // Undoes the normalisation of the model side, applies the model held on entry, then normalises
    // the rays. The conversion after the fit is the reverse.
    adoptModel(from.inverse() * modelOnEntry * to.matrix());
    const uint32_t count = fitAndRefit(inlierMask, qualities, method);
    leaveWith(count > 0 ? from.matrix() * mModel * to.inverse() : modelOnEntry);
    return count;
  } catch (...) {
    leaveWith(modelOnEntry);
    throw;
  }
}

std::optional<Matrix3x3> Homography::fitFourPoints(std::span<const uint32_t> indices) const {
  const Correspondence& a = correspondence(indices[0]);
  const Correspondence& b = correspondence(indices[1]);
  const Correspondence& c = correspondence(indices[2]);
  const Correspondence& d = correspondence(indices[3]);
  Matrix3x3 fitted;
  if (isQuadConsistent(a, b, c, d) && homographyFromFourPoints(a, b, c, d, fitted)) return fitted;
  return std::nullopt;
}

/// The direct linear transform: each record gives two equations in the model's three columns.
std::optional<Matrix3x3> Homography::fitLeastSquares(std::span<const uint32_t> indices) const {
  Matrix<float> equations(2 * static_cast<int>(indices.size()), 9);
  for (int row = 0; row < equations.rows(); ++row) {
    const Correspondence& record = correspondence(indices[row / 2]);
    const Vector3f from = homogeneous(record.from.xy());
    const int axis = row % 2;
    for (int i = 0; i < 3; ++i) {
      equations(row, 3 * axis + i) = from[i];
      // Each row states from . column(axis) = to[axis] * (from . column 2), which takes `to.z` as
      // 1.
      equations(row, 6 + i) = -record.to[axis] * from[i];
    }
  }
  const SVD svd = SVD::fromMatrix(equations, SVDType::kJacobiRowCyclic);
  if (!svd.rightSingularVectors().hasShape(9, 9)) return std::nullopt;

  Matrix3x3 transposed;
  // The last right singular vector belongs to the smallest singular value, so it leaves the least
  // error in the equations.
  for (int i = 0; i < 9; ++i) transposed[i] = svd.rightSingularVectors()(i, 8);
  // The unknowns run column by column, so reading them in as rows gave the transpose.
  return transposed.transposed();
}

}  // namespace vopa
