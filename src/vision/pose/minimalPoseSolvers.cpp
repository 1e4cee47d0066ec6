/*
 * Computes camera poses from two points with a known direction, from three points, or from three
 * bearings without a translation. The two-point solver aligns the known direction first, which
 * leaves one turn angle and reduces the problem to a quadratic. The three-point solver first finds
 * the distances of the corners from the camera through a quartic, then locates the camera centre,
 * and last reads the rotation off the sight lines. Points are row vectors, and a pose maps p to p
 * * rotation + translation.
 */
#include "vision/pose/minimalPoseSolvers.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/geometry/Quaternion.h"
#include "base/geometry/directions.h"
#include "base/math/Polynomial.h"

namespace vopa {
namespace {

constexpr float kNegligible = 1e-6f;

/// Ascending. When polishing confirms none, as for a double root, these are the unpolished ones.
std::vector<double> polishedRoots(Polynomial polynomial) {
  polynomial.realRoots(true);
  const std::span<const double> found = polynomial.roots().span();
  std::vector<double> roots(found.begin(), found.end());
  std::sort(roots.begin(), roots.end());
  return roots;
}

Matrix3x3 unitRows(const Vector3f& a, const Vector3f& b, const Vector3f& c) {
  return Matrix3x3::fromRows(fastNormalized(a), fastNormalized(b), fastNormalized(c));
}

// Two points. Everything is a quadratic in the tangent h of half the remaining turn, kept as its
// coefficients of 1, h and h^2: a vector of them for a scalar, the rows of a matrix for a vector.

/// ray x (the point turned about the axis), times 1 + h^2.
Matrix3x3 turnedMoment(const Vector3f& ray, const Vector3f& point, const Vector3f& axis) {
  // With h the tangent of half the angle, the cosine is (1 - h^2) / (1 + h^2) and the sine 2h / (1
  // + h^2). Multiplying the axis-angle formula by 1 + h^2 leaves the three polynomial terms in
  // these rows.
  return Matrix3x3::fromRows(cross3(ray, point), cross3(ray, 2 * cross3(axis, point)),
                             cross3(ray, 2 * dot3(axis, point) * axis - point));
}

/// The root of `constraint` on the side where `depth` / (1 + h^2) is above its mean. Infinite for
/// the half turn that a nearly linear constraint has lost as a root.
std::optional<float> chooseHalfTangent(const Vector3f& constraint, const Vector3f& depth) {
  const std::vector<double> roots = polishedRoots({constraint[0], constraint[1], constraint[2]});
  if (roots.empty()) return std::nullopt;
  const auto h = static_cast<float>(roots[0]);
  // Over a full turn, depth / (1 + h^2) swings about (depth[0] + depth[2]) / 2, and this tests for
  // the upper side without dividing. For depth (3, 0, 1) and h = 0.5, -1.5 <= 0 holds: the value
  // is 2.6 against a mean of 2.
  if ((depth[2] - depth[0]) * (1 - h * h) <= depth[1] * 2 * h) return h;
  if (roots.size() > 1) return static_cast<float>(roots[1]);
  // As the quadratic coefficient goes to 0, one root runs off to infinity, the tangent for a half
  // turn. If the coefficient is not negligible, no root was lost that way and there is no answer.
  if (std::abs(constraint[2]) >= kNegligible * std::abs(constraint[1])) return std::nullopt;
  return INFINITY;
}

// Three points.

double preciseDot(const Vector3f& a, const Vector3f& b) {
  // Widening before the multiplication makes each product of two floats exact.
  return double{a.x} * b.x + double{a.y} * b.y + double{a.z} * b.z;
}

/// One side of the model's triangle, and the angle under which the camera sees it.
struct Side {
  Side(const Correspondence& p, const Correspondence& q)
      : cosine(preciseDot(p.to, q.to) /
               std::sqrt(preciseDot(p.to, p.to) * preciseDot(q.to, q.to))) {
    for (int i = 0; i < 3; ++i) {
      const double difference = double{p.from[i]} - q.from[i];
      squaredLength += difference * difference;
    }
  }

  /// The law of cosines, for the squared distances of the side's ends from the camera.
  bool closesWith(double p2, double q2) const {
    return std::abs((p2 + q2) - 2 * cosine * std::sqrt(p2 * q2) - squaredLength) < 1e-7;
  }

  double cosine;
  double squaredLength = 0;
};

/// Its roots are the ratios of the distances of B and A from the camera.
Polynomial distanceRatioQuartic(const Side& ab, const Side& bc, const Side& ac) {
  // Dividing the three laws of cosines by the squared distance of A leaves only the ratios for B
  // and C. Eliminating the ratio for C gives this quartic, with coefficients from the constant
  // term upwards. AB and AC must have non-zero length.
  const double k1 = bc.squaredLength / ab.squaredLength;
  const double k2 = bc.squaredLength / ac.squaredLength;
  const double cos2Bc = bc.cosine * bc.cosine;
  const double cos2Ac = ac.cosine * ac.cosine;
  const double high = k1 * k2 - k1 - k2;
  const double low = k1 * k2 + k2 - k1;
  const double middle = 2 * k1 * (1 - k2) * ab.cosine;
  const double mixed = bc.cosine * ac.cosine * (k1 * k2 + k1 - k2);
  return {low * low - 4 * k1 * k2 * k2 * cos2Ac,
          4 * k2 * (2 * k1 * k2 * ab.cosine * cos2Ac + mixed) + 2 * middle * low,
          2 * high * low + middle * middle +
              4 * k2 *
                  ((1 - k1) * k2 * cos2Ac + (k2 - k1) * cos2Bc -
                   2 * (k2 + 1) * k1 * ab.cosine * ac.cosine * bc.cosine),
          4 * k2 * (2 * k1 * ab.cosine * cos2Bc + mixed) + 2 * middle * high,
          high * high - 4 * k1 * k2 * cos2Bc};
}

/// Every way to place the triangle on its rays, as the squared distances of its corners.
std::vector<Vector3f> squaredDistanceTriples(const Side& ab, const Side& bc, const Side& ac) {
  constexpr double kMinSquaredDistance = 0.001f;
  std::vector<Vector3f> triples;
  for (const double ratio : polishedRoots(distanceRatioQuartic(ab, bc, ac))) {
    // The law of cosines on AB, solved for the distance of A. With a squared length of 1, a cosine
    // of 0.5 and a ratio of 1, a2 and b2 are both 1.
    const double a2 = ab.squaredLength / (ratio * ratio - 2 * ratio * ab.cosine + 1);
    const double b2 = a2 * ratio * ratio;
    if (a2 <= kMinSquaredDistance || b2 <= kMinSquaredDistance) continue;

    const auto tryRatioToC = [&](double ratioToC) {
      const double c2 = a2 * ratioToC * ratioToC;
      // C was placed using only A and side AC, so the test on BC decides whether it also fits B.
      // The test on AC rejects a C that was placed although the discriminant was clearly negative.
      if (c2 > kMinSquaredDistance && ac.closesWith(a2, c2) && bc.closesWith(b2, c2)) {
        triples.push_back({static_cast<float>(a2), static_cast<float>(b2), static_cast<float>(c2)});
      }
    };
    // The ratio for C solves r^2 - 2 * r * cosine + 1 = squaredLength / a2. With a2 = 1, a squared
    // length of 1 and a cosine of 0.5 this is 0.25, so r is 1 or 0, and the zero distance is
    // dropped. At 0 the two roots merge, and rounding may take that case slightly negative.
    const double discriminant = (ac.cosine * ac.cosine - 1) + ac.squaredLength / a2;
    if (discriminant <= 0) {
      tryRatioToC(ac.cosine);
    } else {
      tryRatioToC(ac.cosine + std::sqrt(discriminant));
      tryRatioToC(ac.cosine - std::sqrt(discriminant));
    }
  }
  return triples;
}

/// The point at these squared distances from a, b and c, on the same side of them as `reference`.
std::optional<Vector3f> trilaterate(const Vector3f& a, const Vector3f& b, const Vector3f& c,
                                    const Vector3f& squaredDistances, const Vector3f& reference) {
  const Vector3f base = b - a;
  const float footFraction = dot3(base, c - a) / base.squaredNorm();
  const Vector3f altitude = (c - a) - footFraction * base;
  const float baseLength = base.norm();
  const float altitudeLength = altitude.norm();
  if (baseLength < kNegligible || altitudeLength < kNegligible) return std::nullopt;

  const auto [a2, b2, c2] = squaredDistances;
  const float foot = footFraction * baseLength;
  // Works in the triangle's plane, with a as the origin, x along the base and y along the
  // altitude. For a = (0, 0, 0), b = (2, 0, 0), c = (0, 2, 0) and squared distances of 3, x and y
  // are both 1, which leaves a squared height of 1.
  const float x = ((a2 - b2) + base.squaredNorm()) / (2 * baseLength);
  const float y =
      (((a2 - c2) + foot * foot + altitude.squaredNorm()) / 2 - x * foot) / altitudeLength;
  const Vector3f normal = cross3(base, c - a);
  // Measured in lengths of the unnormalised normal, so that `lift` needs no unit vector. In the
  // example the normal is (0, 0, 4), this is 1 / 16 and the lift is (0, 0, 1).
  const float squaredHeight = (a2 - x * x - y * y) / normal.squaredNorm();
  if (squaredHeight < 0) return std::nullopt;

  const Vector3f inPlane = a + x * base / baseLength + y * altitude / altitudeLength;
  const Vector3f lift = std::sqrt(squaredHeight) * normal;
  const auto side = [&](const Vector3f& point) { return dot3(normal, point) - dot3(normal, a); };
  // The distances fit two mirror points, one on either side of the triangle. A reference in the
  // triangle's plane makes the product 0 and selects the side the normal points to.
  return side(inPlane + lift) * side(reference) < 0 ? inPlane - lift : inPlane + lift;
}

bool isOrthogonal(const Matrix3x3& matrix) {
  float deviation = 0;
  const Matrix3x3 difference = matrix * matrix.transposed() - Matrix3x3::identity;
  for (const float element : difference.m) deviation += element * element;
  return deviation < kNegligible;
}

Vector3f cameraCentre(const Matrix4x4& pose) {
  // The centre is the point that the pose takes to the origin: centre * rotation + translation =
  // 0.
  return -(pose.translation() * pose.rotation().inverseOrIdentity());
}

}  // namespace

bool solvePoseTwoPoints(const Correspondence& a, const Correspondence& b,
                        const PriorDirections& prior, Matrix4x4& pose) {
  const Vector3f& axis = prior.camera;
  Quaternion alignment = Quaternion::fromTwoVectors(prior.model, axis);
  const Matrix3x3 momentA = turnedMoment(a.to, alignment.rotate(a.from), axis);
  // A point plus the translation lies along its ray, so ray x point = -(ray x translation).
  // Subtracting the two equations leaves the translation only in a product with the difference of
  // the rays.
  const Matrix3x3 moments = momentA - turnedMoment(b.to, alignment.rotate(b.from), axis);

  const Vector2f gap = (a.to - b.to).xy();
  // For rays of equal z, the x and y parts of that equation both contain the z translation. This
  // combination cancels it and leaves a condition on the turn alone.
  const Vector3f constraint = gap.x * moments.column(0) + gap.y * moments.column(1);
  // The z translation times 1 + h^2, taken from whichever part has the larger divisor.
  const Vector3f depth =
      std::abs(gap.x) >= std::abs(gap.y) ? moments.column(1) / gap.x : moments.column(0) / -gap.y;
  const std::optional<float> halfTangent = chooseHalfTangent(constraint, depth);
  if (!halfTangent) return false;

  const float h = *halfTangent;
  const bool isHalfTurn = std::abs(h) > 1e15f;
  Quaternion turn;
  // The quaternion (h * axis, 1) divided by h, which has a finite limit at the half turn. A turn
  // near 0 is left out because 1 / h would grow without bound.
  if (std::abs(h) >= kNegligible) turn.set(true, axis.x, axis.y, axis.z, isHalfTurn ? 0 : 1 / h);

  // For an infinite h only the h^2 terms count, and 1 takes the place of the divisor 1 + h^2.
  const Vector3f powers = isHalfTurn ? Vector3f{0, 0, 1} : Vector3f{1, h, h * h};
  const Vector3f moment = powers * momentA;
  // With the z translation known, the cross product with a's ray, whose z is taken as 1, yields x
  // and y.
  const Vector3f scaledTranslation = dot3(powers, depth) * a.to + Vector3f{-moment.y, moment.x, 0};
  pose.setRotation((turn * alignment).toRotation());
  pose.setTranslation(scaledTranslation / (powers[0] + powers[2]));
  return true;
}

size_t solvePoseMinimal(const Correspondence& a, const Correspondence& b, const Correspondence& c,
                        PoseCandidates& candidates, float maxTranslation2) {
  constexpr int kSortKey = 3;
  // Negated so that NaN is turned away as well.
  if (!(triangleOrientationProduct(a, b, c) >= kNegligible)) return 0;
  const Matrix3x3 rays = unitRows(a.to, b.to, c.to);
  if (rays(0, 2) <= 0 || rays(1, 2) <= 0 || rays(2, 2) <= 0) return 0;

  const bool isBounded = maxTranslation2 > 0;
  // With a bound, candidates[0] is an input, the pose from which travel is measured. It has to be
  // read before the loop overwrites it. Without a bound the model's origin is the reference for
  // choosing the side.
  const Vector3f reference = isBounded ? cameraCentre(candidates[0]) : Vector3f{};
  size_t count = 0;
  for (const Vector3f& distances : squaredDistanceTriples({a, b}, {b, c}, {a, c})) {
    const std::optional<Vector3f> centre =
        trilaterate(a.from, b.from, c.from, distances, reference);
    if (!centre) continue;
    const float travel2 = isBounded ? (*centre - reference).squaredNorm() : 0;
    if (isBounded && !(travel2 < maxTranslation2)) continue;

    const Matrix3x3 sightLines = unitRows(a.from - *centre, b.from - *centre, c.from - *centre);
    // The rotation takes the unit sight lines in the model frame to the unit rays in the camera
    // frame. It comes out orthogonal only if both triads enclose the same angles, so the check
    // below discards inconsistent distances.
    const Matrix3x3 rotation = sightLines.inverseOrIdentity() * rays;
    if (!isOrthogonal(rotation) || count == candidates.size()) continue;
    candidates[count] = Matrix4x4::fromRotationTranslation(rotation, -(*centre * rotation));
    // This matrix element carries the squared travel as the sort key and still holds it on return.
    // Without a bound the keys are all 0, and the stable sort keeps the order in which the poses
    // were found.
    candidates[count++][kSortKey] = travel2;
  }
  std::stable_sort(
      candidates.begin(), candidates.begin() + static_cast<ptrdiff_t>(count),
      [](const Matrix4x4& p, const Matrix4x4& q) { return p[kSortKey] < q[kSortKey]; });
  return count;
}

std::optional<Matrix3x3> solveBearingPose(const Correspondence& a, const Correspondence& b,
                                          const Correspondence& c) {
  constexpr float kMinVolume = 0.001f;
  constexpr float kMinVolumeRatio = 0.001f;
  const Matrix3x3 bearings = unitRows(a.from, b.from, c.from);
  const Matrix3x3 rays = unitRows(a.to, b.to, c.to);
  const float bearingVolume = bearings.determinant();
  const float rayVolume = rays.determinant();
  if (!(std::abs(bearingVolume) > kMinVolume && std::abs(rayVolume) > kMinVolume)) {
    return std::nullopt;
  }
  const float ratio = bearingVolume / rayVolume;
  // A negative ratio means that one triad is the mirror image of the other, which no rotation can
  // bridge. The logarithm below also needs a positive value.
  if (ratio < kMinVolumeRatio) return std::nullopt;

  const Matrix3x3 bearingToRay = bearings.inverseOrIdentity() * rays;
  // The determinant of bearingToRay is 1 / ratio, so scaling by the cube root of the ratio makes
  // it 1. A ratio of 8 gives a factor of 2, and 2^3 / 8 = 1. The inverse returned takes rays to
  // bearings.
  return (bearingToRay * std::exp(std::log(ratio) / 3)).inverseOrIdentity();
}

}  // namespace vopa
