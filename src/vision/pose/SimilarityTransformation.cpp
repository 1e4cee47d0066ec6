/*
 * Fits a scale, a turn and a shift in the image plane, and converts between such models and poses.
 * Points are row vectors on the left of the matrix, so its first row holds the complex factor (a,
 * b) and its last row the shift. The fits refuse a degenerate sample before they touch the current
 * model. Otherwise they adopt a new matrix and then store its scale and angle, which residual()
 * reads beside the matrix, so the two steps belong together.
 */
#include "vision/pose/SimilarityTransformation.h"

#include <cmath>

#include "base/math/scalar.h"

namespace vopa {
namespace {

constexpr float kDefaultThreshold = 0.01f;
constexpr float kNoOverlapTest = -1;
constexpr float kNegligible = 1e-6f;

/// `turn` is the complex factor (a, b).
Matrix3x3 similarity(const Vector2f& turn, const Vector2f& shift) {
  return {turn.x, turn.y, 0, -turn.y, turn.x, 0, shift.x, shift.y, 1};
}

/// The similarity with this complex factor that maps `record` exactly.
Matrix3x3 similarityThrough(const Correspondence& record, const Vector2f& turn) {
  const Vector3f& p = record.from;
  const Vector3f& q = record.to;
  // The shift is what remains of q after p has been turned and scaled. For p = (1, 0), q = (2, 3)
  // and turn = (0, 1), p goes to (0, 1) and the shift is (2, 2).
  return similarity(turn, {q.x - turn.x * p.x + turn.y * p.y, q.y - turn.y * p.x - turn.x * p.y});
}

/// The cosine and sine of the turn about `axis` that clears one column of the rotation's last row.
Vector2f tiltSeenIn(int column, const Matrix4x4& pose, const Vector2f& axis) {
  // After withoutTilt() applies its turn, this column of the last row is sine * (y * m0 - x * m1)
  // + cosine * m2, with m0 to m2 the column's old entries. It vanishes when cosine : sine is the
  // ratio returned here.
  return {pose(1, column) * axis.x - pose(0, column) * axis.y, pose(2, column)};
}

/// Turns the rotation about an axis in the model's xy plane until it leaves the z axis alone.
Matrix4x4 withoutTilt(const Matrix4x4& pose) {
  // This is the cross product of the turned z axis and the camera's z axis, taken back to the
  // model's frame, where its z component is 0. Its length is the sine of the tilt, so an untilted
  // pose leaves no axis to normalise and returns unchanged.
  Vector2f axis{pose(0, 0) * pose(2, 1) - pose(0, 1) * pose(2, 0),
                pose(1, 0) * pose(2, 1) - pose(1, 1) * pose(2, 0)};
  if (!(axis.norm() > kNegligible)) return pose;
  axis /= axis.norm();

  // A tilt about the camera's x axis leaves no trace in the first column.
  constexpr float kMinTrace = 1e-3f;
  Vector2f tilt = tiltSeenIn(0, pose, axis);
  if (tilt.norm() < kMinTrace) tilt = tiltSeenIn(1, pose, axis);
  if (!(tilt.norm() > 0)) return pose;
  // The ratio fixes the turn only up to 180 degrees. A non-negative cosine selects the turn of at
  // most 90 degrees: (-0.6, 0.8) becomes (0.6, -0.8).
  tilt /= tilt.x < 0 ? -tilt.norm() : tilt.norm();

  const auto [x, y] = axis;
  const auto [cosine, sine] = tilt;
  const float versine = 1 - cosine;
  const Matrix3x3 untilt = Matrix3x3::fromRows(
      {x * x * versine + cosine, x * y * versine, -y * sine},
      {x * y * versine, y * y * versine + cosine, x * sine}, {y * sine, -x * sine, cosine});
  // The turn acts on model points before the pose does, so the pose's translation stays as it was.
  return Matrix4x4::fromRotationTranslation(untilt, {}) * pose;
}

}  // namespace

SimilarityTransformation::SimilarityTransformation(Algorithm algorithm)
    : AffineHomography(kNoOverlapTest), mAlgorithm(algorithm) {
  // Residuals are squared distances, so 0.01 admits points less than 0.1 away.
  CameraPoseCalculator::setThreshold(kDefaultThreshold);
}

void SimilarityTransformation::setModel(const Matrix4x4& pose) {
  const Matrix4x4 upright = withoutTilt(pose);
  adoptModel(inducedHomography(upright));
  measureSimilarity();
  setPrior(upright);
}

bool SimilarityTransformation::acceptModel(const std::vector<bool>& /*inlierMask*/) {
  // The pose moves a model point from depth 1 to depth 1 / s, and projection then divides by that
  // depth, which restores the scale s. A scale of 2 gives a z translation of -0.5. A zero scale
  // makes the product non-finite, which the next line rejects.
  const Matrix3x3 unitScale = model() * (1 / scale());
  if (!unitScale.isFinite()) return false;
  const Vector3f opticalAxis{0, 0, 1};
  setCandidate(Matrix3x3::fromRows(unitScale.row(0), unitScale.row(1), opticalAxis),
               unitScale.row(2) - opticalAxis);
  return true;
}

std::string SimilarityTransformation::description() const {
  return describeSettings() + "SimilarityTransformation, algo " +
         (mAlgorithm == OnePointAlgorithm ? "OnePointAlgorithm" : "TwoPointsAlgorithm");
}

uint32_t SimilarityTransformation::sampleSize() const {
  return mAlgorithm == OnePointAlgorithm && hasScaleAngleRecords() ? 1 : 2;
}

bool SimilarityTransformation::fitSample(std::span<const uint32_t> indices) {
  switch (indices.size()) {
    case 0:
      return false;
    case 1:
      return hasScaleAngleRecords() && fitOnePoint(indices[0]);
    case 2:
      return fitTwoPoints(indices[0], indices[1]);
    default:
      return fitManyPoints(indices);
  }
}

float SimilarityTransformation::residual(uint32_t index) const {
  const Vector2f from = correspondence(index).from.xy();
  const Vector2f to = correspondence(index).to.xy();
  // Inliers lie strictly below the threshold, so twice its value marks an outlier.
  if (!keypointsAgree(index, scale(), angle())) return 2 * threshold();
  // At scale 4, an error of 0.2 among the `to` points counts as 0.05 among the `from` points, a
  // residual of 0.0025.
  const Vector2f error = scale() <= 1 ? (homogeneous(from) * model()).xy() - to
                                      : (homogeneous(to) * inverseModel()).xy() - from;
  return error.squaredNorm();
}

void SimilarityTransformation::restoreBestModel() {
  // Only a matrix is read back here, so the scale and angle of the last trial must be replaced by
  // measuring it again.
  adoptModel(bestModel());
  measureSimilarity();
}

bool SimilarityTransformation::fitOnePoint(uint32_t index) {
  const float newScale = scaleAngleRecord(index).scaleRatio();
  const float newAngle = scaleAngleRecord(index).rotation();
  const Vector2f turn = newScale * Vector2f{fastCos(newAngle), fastSin(newAngle)};
  adoptModel(similarityThrough(correspondence(index), turn));
  setScaleAndAngle(newScale, newAngle);
  return true;
}

bool SimilarityTransformation::fitTwoPoints(uint32_t first, uint32_t second) {
  const Correspondence& anchor = correspondence(first);
  const Vector2f fromSpan = (anchor.from - correspondence(second).from).xy();
  const Vector2f toSpan = (anchor.to - correspondence(second).to).xy();
  if (fromSpan.squaredNorm() < kNegligible) return false;
  if (std::abs(toSpan.x) < kNegligible && std::abs(toSpan.y) < kNegligible) return false;

  // Complex division of the spans. From (2, 0) to (0, 4) the dot product is 0 and the cross
  // product 8, so the factor is (0, 2): scale 2 and a quarter turn.
  const Vector2f turn =
      Vector2f{fromSpan.dot(toSpan), fromSpan.cross(toSpan)} / fromSpan.squaredNorm();
  const float newScale = turn.norm();
  const float newAngle = std::atan2(turn.y, turn.x);
  if (!keypointsAgree(first, newScale, newAngle) || !keypointsAgree(second, newScale, newAngle)) {
    return false;
  }
  adoptModel(similarityThrough(anchor, turn));
  setScaleAndAngle(newScale, newAngle);
  return true;
}

bool SimilarityTransformation::fitManyPoints(std::span<const uint32_t> indices) {
  float squares = 0;
  Vector2f sum;
  Vector4f rightSide;
  for (const uint32_t index : indices) {
    const Vector2f from = correspondence(index).from.xy();
    const Vector2f to = correspondence(index).to.xy();
    squares += from.squaredNorm();
    sum += from;
    rightSide += Vector4f{from.dot(to), from.cross(to), to.x, to.y};
  }

  // The normal equations of the unknowns (a, b, tx, ty).
  const auto count = static_cast<float>(indices.size());
  Matrix4x4 normal;
  normal.setRow(0, {squares, 0, sum.x, sum.y});
  normal.setRow(1, {0, squares, -sum.y, sum.x});
  normal.setRow(2, {sum.x, -sum.y, count, 0});
  normal.setRow(3, {sum.y, sum.x, 0, count});
  // The determinant is (count * squares - |sum|^2)^2, which is 0 when the points coincide. For two
  // points it is the fourth power of their distance.
  if (normal.determinant() < kNegligible) return false;

  // The matrix is symmetric, so multiplying a row vector by its inverse solves the system as well.
  const Vector4f solution = rightSide * normal.inverse();
  adoptModel(similarity({solution.x, solution.y}, {solution.z, solution.w}));
  measureSimilarity();
  return true;
}

void SimilarityTransformation::measureSimilarity() {
  const Vector2f turn = model().row(0).xy();
  setScaleAndAngle(turn.norm(), std::atan2(turn.y, turn.x));
}

}  // namespace vopa
