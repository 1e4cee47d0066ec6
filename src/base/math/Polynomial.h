#pragma once

#include <initializer_list>

#include "base/math/Vector.h"

namespace vopa {

/// The coefficients of a polynomial, lowest degree first. Magnitudes up to 1e-38 count as zero.
class CoefficientVector : public Vector<double> {
 public:
  CoefficientVector() = default;
  /// Both copy the coefficients and remove the leading zeros.
  explicit CoefficientVector(const Vector<double>& coefficients);
  CoefficientVector(std::initializer_list<double> coefficients);

  /// -1 without coefficients.
  int degree() const { return size() - 1; }

  /// Drops the highest coefficients as long as they count as zero.
  void removeLeadingZeros();
  /// 0 without coefficients.
  double evaluate(double x) const;
  CoefficientVector derivative() const;
  void scale(double factor);
  /// The largest magnitude among the coefficients up to that degree; -1 when there are none.
  double maxAbsCoefficient(int highestDegree) const;

  /// Long division. A remainder that is mere rounding error comes out empty. A zero denominator
  /// leaves the whole numerator as the remainder.
  static void divide(const CoefficientVector& numerator, const CoefficientVector& denominator,
                     CoefficientVector& quotient, CoefficientVector& remainder);
};

/// A polynomial with its real roots: in closed form up to degree 4, by Sturm's bisection above.
/// The roots are cached, and changing a coefficient does not clear them.
///
/// Well separated roots are reliable; unpolished, those of a nearly symmetric quartic may have only
/// eight digits. Rounding may split a repeated root into close ones or lose it, and above degree 4,
/// rarely, simple roots along with it.
class Polynomial : public CoefficientVector {
 public:
  using CoefficientVector::CoefficientVector;

  /// Removes the leading zeros, then computes and caches the roots. Polished roots are refined by
  /// bisection, ascending and distinct; polishing drops those it cannot confirm, among them the
  /// double root of a quadratic. Unpolished roots come in no particular order below degree 5.
  void realRoots(bool polish);

  /// The cached roots. When there are none it first solves again, without polishing.
  const Vector<double>& roots();

  /// Avoids solving where the degree or the discriminant tells. True for the zero polynomial.
  bool hasRealRoots();

 private:
  Vector<double> mCachedRoots;
};

}  // namespace vopa
