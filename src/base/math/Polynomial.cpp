#include "base/math/Polynomial.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

namespace vopa {
namespace {

using Roots = std::vector<double>;

constexpr double kZero = 1e-38;
/// A discriminant within this share of the square that it is made from counts as zero.
constexpr double kDoubleRootTolerance = 1e-12;
constexpr double kThird = 1.0 / 3;

bool haveSameSign(double a, double b) { return (a > 0 && b > 0) || (a < 0 && b < 0); }

Roots solveQuadratic(double a0, double a1, double a2) {
  const double scale = 1 / a2;
  const double half = a1 * 0.5 * scale;
  const double discriminant = std::fma(-a0, scale, half * half);
  const double tolerance = half * half * kDoubleRootTolerance;
  if (discriminant > tolerance) {
    return {-std::sqrt(discriminant) - half, std::sqrt(discriminant) - half};
  }
  if (discriminant >= -tolerance) return {-half};
  return {};
}

/// The roots of y^3 + 3 * p * y + q by Cardano's rule: y = u - p / u, where w = u^3 solves
/// w^2 + q * w - p^3.
Roots solveDepressedCubic(double p, double q) {
  constexpr double kSineOfThirdTurn = 0.8660254037844386;
  const double half = q / 2;
  const double discriminant = half * half + p * p * p;
  const double tolerance = half * half * kDoubleRootTolerance;
  const bool oneRoot = discriminant > tolerance;
  const bool threeRoots = discriminant < -tolerance;

  // Of two real w the larger one is free of cancellation.
  const double real = oneRoot ? -half - std::copysign(std::sqrt(discriminant), half) : -half;
  const double imaginary = threeRoots ? -std::sqrt(-discriminant) : 0;
  const double radius = std::pow(real * real + imaginary * imaginary, 1.0 / 6);
  if (radius < 1e-20) return {0};
  const double amplitude = radius - p / radius;
  if (oneRoot) return {real < 0 ? -amplitude : amplitude};

  const double angle = std::atan2(imaginary, real) * kThird;
  const double cosine = std::cos(angle);
  if (!threeRoots) return {real <= 0 ? -amplitude : -amplitude / 2, amplitude * cosine};
  const double turned = kSineOfThirdTurn * std::sin(angle);
  return {amplitude * cosine, amplitude * (-cosine / 2 - turned),
          amplitude * (turned - cosine / 2)};
}

Roots solveCubic(double a0, double a1, double a2, double a3) {
  const double scale = 1 / a3;
  const double shift = scale * a2 * kThird;
  const double p = (a1 * scale - a2 * scale * shift) * kThird;
  const double q = ((shift + shift) * shift - a1 * scale) * shift + a0 * scale;
  Roots roots = solveDepressedCubic(p, q);
  for (double& root : roots) root -= shift;
  return roots;
}

/// The roots of y^4 + p * y^2 + q * y + r by Ferrari's rule: it is the product of the quadratics
/// y^2 +- s * y + (p + z -+ t) / 2, where z = s^2 solves the resolvent cubic and s * t = q.
Roots solveDepressedQuartic(double p, double q, double r) {
  constexpr double kResolventNoise = 1e-8;
  const double e = p * p - 4 * r;
  double z = 0;
  for (const double root : solveCubic(-q * q, e, 2 * p, 1)) z = std::max(z, root);

  double s = std::sqrt(z);
  double t = 0;
  if (e >= 0 && z <= kResolventNoise * (std::abs(p) + std::sqrt(e))) {
    // So small a z is mostly rounding error, and q / s would magnify it.
    t = (q < 0 ? -1 : 1) * std::sqrt(std::max(0.0, (p + z) * (p + z) - 4 * r));
    s = t == 0 ? 0 : q / t;
  } else {
    t = q / s;
    if (!std::isfinite(t)) return {};
  }

  Roots roots = solveQuadratic((p + z - t) / 2, s, 1);
  for (const double root : solveQuadratic((p + z + t) / 2, -s, 1)) roots.push_back(root);
  return roots;
}

Roots solveQuartic(double a0, double a1, double a2, double a3, double a4) {
  const double scale = 1 / a4;
  const double half = scale * a3 * 0.5;
  const double shift = half * 0.5;
  const double p = a2 * scale - 3 * half * shift;
  const double q = (half * half - scale * a2) * half + scale * a1;
  const double r = ((a2 * scale - 3 * shift * shift) * shift - scale * a1) * shift + scale * a0;
  Roots roots = solveDepressedQuartic(p, q, r);
  for (double& root : roots) root -= shift;
  return roots;
}

/// Where the polynomial changes its sign in (low, high], to the last bit.
double bisect(const CoefficientVector& polynomial, double low, double high) {
  const double atHigh = polynomial.evaluate(high);
  if (atHigh == 0) return high;
  for (;;) {
    const double middle = std::midpoint(low, high);
    const double value = polynomial.evaluate(middle);
    if (value == 0 || !(low < middle && middle < high)) return middle;
    (haveSameSign(value, atHigh) ? high : low) = middle;
  }
}

/// A root in a narrow interval [low, high]. Without a change of sign it can only be a multiple one,
/// which a derivative shows; a linear derivative is deliberately not asked, so a quadratic's double
/// root is dropped and reaches callers unpolished, through roots().
std::optional<double> findRootInInterval(CoefficientVector polynomial, double low, double high) {
  for (;;) {
    const double atLow = polynomial.evaluate(low);
    if (atLow == 0) return low;
    if (!haveSameSign(atLow, polynomial.evaluate(high))) return bisect(polynomial, low, high);
    polynomial = polynomial.derivative();
    if (polynomial.degree() < 2) return std::nullopt;
  }
}

/// The remainder of a division without the leading coefficients that are only what rounding left of
/// a cancellation. Dividing by one of those would ruin the rest of a Sturm sequence.
CoefficientVector significantRemainder(const CoefficientVector& numerator,
                                       const CoefficientVector& denominator) {
  constexpr double kCancelled = 1e-12;
  CoefficientVector quotient;
  CoefficientVector remainder;
  CoefficientVector::divide(numerator, denominator, quotient, remainder);
  for (int i = remainder.degree(); i >= 0; --i) {
    double subtracted = 0;
    for (int k = 0; k <= std::min(i, quotient.degree()); ++k) {
      subtracted += std::abs(quotient[k] * denominator.at(i - k));
    }
    if (std::abs(remainder[i]) > kCancelled * subtracted) break;
    remainder[i] = 0;
  }
  remainder.removeLeadingZeros();
  return remainder;
}

using Sequence = std::vector<CoefficientVector>;

/// Euclid's algorithm: appends remainders up to the greatest common divisor of the first two.
Sequence extendRemainderSequence(Sequence members) {
  while (members.back().degree() > 0) {
    CoefficientVector remainder = significantRemainder(members[members.size() - 2], members.back());
    if (remainder.empty()) break;
    members.push_back(std::move(remainder));
  }
  return members;
}

/// A Sturm sequence may end with such a member. Asked only where a closed form answers.
bool keepsItsSign(const CoefficientVector& member) {
  return member.degree() <= 4 && !Polynomial(member).hasRealRoots();
}

/// The polynomial without repeated factors, its derivative, and then each time the negated
/// remainder of the two members before.
Sequence sturmSequence(const CoefficientVector& polynomial) {
  Sequence members = extendRemainderSequence({polynomial, polynomial.derivative()});
  if (members.back().degree() > 0) {
    CoefficientVector squareFree;
    CoefficientVector remainder;
    CoefficientVector::divide(polynomial, members.back(), squareFree, remainder);
    members = extendRemainderSequence({squareFree, squareFree.derivative()});
  }
  for (size_t k = 2; k < members.size(); ++k) {
    if (k % 4 >= 2) members[k].scale(-1);
    if (keepsItsSign(members[k])) members.resize(k + 1);
  }
  return members;
}

/// Finds the distinct real roots of a polynomial by counting them in ever smaller intervals.
class SturmSearch {
 public:
  explicit SturmSearch(const CoefficientVector& polynomial) : mMembers(sturmSequence(polynomial)) {}

  /// The distinct roots in (low, high], ascending.
  Roots roots(double low, double high) const {
    Roots found;
    isolateRoots(low, signChanges(low), high, signChanges(high), found);
    return found;
  }

 private:
  /// Falls by one as x reaches a root.
  int signChanges(double x) const {
    int count = 0;
    double previous = mMembers[0].evaluate(x);
    for (size_t k = 1; k < mMembers.size(); ++k) {
      const double value = mMembers[k].evaluate(x);
      if (haveSameSign(value, -previous)) ++count;
      if (std::abs(value) > kZero) previous = value;
    }
    return count;
  }

  void isolateRoots(double low, int lowChanges, double high, int highChanges, Roots& found) const {
    while (lowChanges > highChanges) {
      const double middle = std::midpoint(low, high);
      const bool isolated = lowChanges - highChanges == 1 &&
                            !haveSameSign(mMembers[0].evaluate(low), mMembers[0].evaluate(high));
      if (isolated || !(low < middle && middle < high)) {
        // The first member has the same roots, all simple, so it crosses zero at each of them.
        found.push_back(bisect(mMembers[0], low, high));
        return;
      }
      // Rounding can make the counts disagree.
      const int middleChanges = std::clamp(signChanges(middle), highChanges, lowChanges);
      if (middleChanges == highChanges) {
        high = middle;
        continue;
      }
      isolateRoots(low, lowChanges, middle, middleChanges, found);
      low = middle;
      lowChanges = middleChanges;
    }
  }

  Sequence mMembers;
};

Roots solveSturm(const CoefficientVector& a) {
  const double cauchyBound = a.maxAbsCoefficient(a.degree() - 1) / std::abs(a[a.degree()]) + 1;
  if (!std::isfinite(cauchyBound)) return {};
  return SturmSearch(a).roots(-cauchyBound, cauchyBound);
}

/// For degree 1 and above.
Roots solve(const CoefficientVector& a) {
  for (int i = 0; i < a.size(); ++i) {
    if (!std::isfinite(a[i])) return {};
  }
  switch (a.degree()) {
    case 1:
      return {-a[0] / a[1]};
    case 2:
      return solveQuadratic(a[0], a[1], a[2]);
    case 3:
      return solveCubic(a[0], a[1], a[2], a[3]);
    case 4:
      return solveQuartic(a[0], a[1], a[2], a[3], a[4]);
    default:
      return solveSturm(a);
  }
}

void removeRepeats(Roots& roots) {
  roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
}

Roots polished(const CoefficientVector& polynomial, Roots roots) {
  constexpr double kReach = 1e-5;
  std::sort(roots.begin(), roots.end());
  removeRepeats(roots);
  Roots refined;
  for (size_t i = 0; i < roots.size(); ++i) {
    double low = roots[i] - kReach;
    double high = roots[i] + kReach;
    if (i > 0 && low < roots[i - 1]) low = std::midpoint(roots[i - 1], roots[i]);
    if (i + 1 < roots.size() && high > roots[i + 1]) high = std::midpoint(roots[i], roots[i + 1]);
    if (const auto root = findRootInInterval(polynomial, low, high)) refined.push_back(*root);
  }
  std::sort(refined.begin(), refined.end());
  removeRepeats(refined);
  return refined;
}

}  // namespace

CoefficientVector::CoefficientVector(const Vector<double>& coefficients) {
  assign(coefficients);
  removeLeadingZeros();
}

CoefficientVector::CoefficientVector(std::initializer_list<double> coefficients)
    : Vector(coefficients) {
  removeLeadingZeros();
}

void CoefficientVector::removeLeadingZeros() {
  int count = size();
  while (count > 0 && std::abs((*this)[count - 1]) <= kZero) --count;
  static_cast<void>(resize(count));  // Shrinking cannot fail.
}

double CoefficientVector::evaluate(double x) const {
  if (empty()) return 0;
  double value = (*this)[degree()];
  for (int i = degree() - 1; i >= 0; --i) value = std::fma(value, x, (*this)[i]);
  return value;
}

CoefficientVector CoefficientVector::derivative() const {
  CoefficientVector result;
  if (!result.resize(degree())) return {};
  for (int i = 1; i <= degree(); ++i) result[i - 1] = i * (*this)[i];
  result.removeLeadingZeros();
  return result;
}

void CoefficientVector::scale(double factor) {
  for (int i = 0; i < size(); ++i) (*this)[i] *= factor;
}

double CoefficientVector::maxAbsCoefficient(int highestDegree) const {
  double largest = -1;
  for (int i = 0; i <= std::min(highestDegree, degree()); ++i) {
    largest = std::max(largest, std::abs((*this)[i]));
  }
  return largest;
}

void CoefficientVector::divide(const CoefficientVector& numerator,
                               const CoefficientVector& denominator, CoefficientVector& quotient,
                               CoefficientVector& remainder) {
  constexpr double kRoundingError = 1e-14;
  CoefficientVector rest = numerator;
  CoefficientVector divisor = denominator;
  rest.removeLeadingZeros();
  divisor.removeLeadingZeros();

  CoefficientVector factors;
  if (!divisor.empty() && factors.resize(rest.degree() - divisor.degree() + 1)) {
    for (int k = factors.degree(); k >= 0; --k) {
      factors[k] = std::exchange(rest[k + divisor.degree()], 0) / divisor[divisor.degree()];
      for (int j = 0; j < divisor.degree(); ++j) {
        rest[k + j] = std::fma(-factors[k], divisor[j], rest[k + j]);
      }
    }
    rest.removeLeadingZeros();
    const int top = rest.degree();
    if (rest.maxAbsCoefficient(top) / numerator.maxAbsCoefficient(top) < kRoundingError) rest = {};
  }
  quotient = std::move(factors);
  remainder = std::move(rest);
}

void Polynomial::realRoots(bool polish) {
  removeLeadingZeros();
  if (degree() < 1) return;
  Roots found = solve(*this);
  std::erase_if(found, [](double root) { return !std::isfinite(root); });
  if (polish) found = polished(*this, std::move(found));
  mCachedRoots.assign(Vector<double>(found.data(), static_cast<int>(found.size())));
}

const Vector<double>& Polynomial::roots() {
  if (mCachedRoots.empty()) realRoots(false);
  return mCachedRoots;
}

bool Polynomial::hasRealRoots() {
  if (empty() || degree() % 2 == 1) return true;
  if (degree() == 0) return false;
  if (degree() == 2) return (*this)[1] * (*this)[1] >= (*this)[0] * 4 * (*this)[2];
  return !roots().empty();
}

}  // namespace vopa
