/*
 * Fits affine maps between point pairs and scores them for the robust estimation in the base
 * classes. Points are row vectors, so the translation sits in the last row of a map. fitSample()
 * solves for a map and makes it the model only after it has passed the checks. Whenever the model
 * changes, measureModel() has to follow, because residual() uses the scale and angle to check the
 * keypoints and to choose the side on which it measures.
 */
#include "vision/pose/AffineHomography.h"

#include <cmath>

#include "base/geometry/Polygon.h"

namespace vopa {
namespace {

constexpr float kDefaultThreshold = 0.002f;
constexpr float kMinAreaRatio = 1e-6f;
constexpr float kMinSystemDeterminant = 0.001f;

/// The factor by which an affine map changes areas; negative when it mirrors.
float areaRatio(const Matrix3x3& affine) { return affine.row(0).xy().cross(affine.row(1).xy()); }

// Passing this test also makes the square root of the area ratio and the inverse usable: a ratio
// of at least 1e-6 is a scale of at least 0.001.
bool keepsOrientation(const Matrix3x3& affine) { return areaRatio(affine) >= kMinAreaRatio; }

/// The part of the unit square that its image covers, mapped in the direction that shrinks it.
float overlapArea(const Matrix3x3& affine) {
  // Enlarging by 2 about the centre and shrinking by 2 both give an overlap of 0.25. The area
  // ratio must not be negative here, so fitSample() tests the orientation first.
  const bool enlarges = std::sqrt(areaRatio(affine)) > 1;
  Polygon square = Polygon::fromHomography(Matrix3x3::identity, 0.5f);
  square.clip(Polygon::fromHomography(enlarges ? affine.inverseOrIdentity() : affine, 0.5f));
  return square.area();
}

Matrix3x3 outerProduct(const Vector3f& column, const Vector3f& row) {
  return Matrix3x3::fromRows(column.x * row, column.y * row, column.z * row);
}

/// The affine map whose first two columns solve `system * map = rightSide`.
std::optional<Matrix3x3> solveForColumns(const Matrix3x3& system, const Matrix3x3& rightSide) {
  // For three points with z = 1 the determinant is, up to its sign, twice the area of their
  // triangle, so nearly collinear points fail.
  if (std::abs(system.determinant()) < kMinSystemDeterminant) return std::nullopt;
  Matrix3x3 affine = system.inverse() * rightSide;
  affine(0, 2) = affine(1, 2) = 0;
  affine(2, 2) = 1;
  return affine;
}

}  // namespace

Matrix3x3 localAffineApproximation(const Matrix3x3& homography, const Vector3f& point) {
  const Vector3f image = point * homography;
  const auto slope = [&](int row) {
    // The quotient rule applied to image.xy / image.z; it needs an image.z other than 0.
    return homography.row(row).xy() / image.z -
           image.xy() * homography(row, 2) / (image.z * image.z);
  };
  const Vector2f byX = slope(0);
  const Vector2f byY = slope(1);
  // Chosen so that the map is exact at the point itself.
  const Vector2f shift = image.dehomogenized() - point.x * byX - point.y * byY;
  return {byX.x, byX.y, 0, byY.x, byY.y, 0, shift.x, shift.y, 1};
}

AffineHomography::AffineHomography(float minOverlapArea)
    : Homography(false), mMinOverlapArea(minOverlapArea) {
  CameraPoseCalculator::setThreshold(kDefaultThreshold);
}

void AffineHomography::setModel(const Matrix4x4& pose) {
  const Matrix3x3 affine = localAffineApproximation(inducedHomography(pose), {0, 0, 1});
  const bool isUsable = facesPlane(pose) && keepsOrientation(affine);
  // The fallback to the identity replaces the model and the prior alike, and it gives
  // measureModel() a positive area ratio.
  adoptModel(isUsable ? affine : Matrix3x3::identity);
  measureModel();
  setPrior(isUsable ? pose : Matrix4x4::identity);
}

std::string AffineHomography::description() const {
  return describeSettings() + ", AffineHomography";
}

bool AffineHomography::fitSample(std::span<const uint32_t> indices) {
  if (indices.size() < 3) return false;
  const std::optional<Matrix3x3> affine =
      indices.size() == 3 ? fitThreePoints(indices) : fitNormalEquations(indices);
  if (!affine || !keepsOrientation(*affine)) return false;
  if (mMinOverlapArea > 0 && overlapArea(*affine) < mMinOverlapArea) return false;
  adoptModel(*affine);
  measureModel();
  return true;
}

float AffineHomography::residual(uint32_t index) const {
  const Correspondence& record = correspondence(index);
  // markInliers() counts only errors below the threshold, so a value equal to it makes an outlier.
  if (!keypointsAgree(index, mScale, mAngle)) return threshold();
  // At scale 0.5 a distance of 0.02 among the `from` points is only 0.01 among the `to` points.
  // Measuring on the larger side keeps a shrinking map from looking better than it is.
  return mScale >= 1 ? transferError(record.from, model(), record.to)
                     : transferError(record.to, inverseModel(), record.from);
}

void AffineHomography::restoreBestModel() {
  adoptModel(bestModel());
  // A mirroring map has a negative area ratio and no real square root, so the scale and angle then
  // keep their values.
  if (keepsOrientation(model())) measureModel();
}

std::optional<Matrix3x3> AffineHomography::fitThreePoints(std::span<const uint32_t> indices) const {
  const Correspondence& a = correspondence(indices[0]);
  const Correspondence& b = correspondence(indices[1]);
  const Correspondence& c = correspondence(indices[2]);
  if (!isTriangleConsistent(a, b, c)) return std::nullopt;
  return solveForColumns(Matrix3x3::fromRows(a.from, b.from, c.from),
                         Matrix3x3::fromRows(a.to, b.to, c.to));
}

std::optional<Matrix3x3> AffineHomography::fitNormalEquations(
    std::span<const uint32_t> indices) const {
  Matrix3x3 system;
  Matrix3x3 rightSide;
  for (const uint32_t index : indices) {
    const Correspondence& record = correspondence(index);
    // Each pair adds its products to the sums, so the system stays 3 x 3 however many points there
    // are.
    system = system + outerProduct(record.from, record.from);
    rightSide = rightSide + outerProduct(record.from, record.to);
  }
  return solveForColumns(system, rightSide);
}

void AffineHomography::measureModel() {
  setScaleAndAngle(std::sqrt(areaRatio(model())), rollOf(model()));
}

}  // namespace vopa
