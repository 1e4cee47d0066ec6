/*
 * Checks root finding and arithmetic on polynomials whose coefficients start with the constant
 * term. Fixed cases settle which roots are reported and in what order. Random polynomials are then
 * multiplied together from chosen factors, so that their real roots are known beforehand, and
 * solved with and without polishing.
 */
#include "base/math/Polynomial.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "support/Random.h"

namespace vopa {
namespace {

using ::testing::DoubleNear;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pointwise;
using Numbers = std::vector<double>;

Numbers numbers(const Vector<double>& v) { return {v.span().begin(), v.span().end()}; }

// The coefficients come by value, so the array behind the vector handed to p lives as long as p
// does.
Numbers rootsOf(Numbers coefficients, bool polish) {
  Polynomial p(Vector<double>(coefficients.data(), static_cast<int>(coefficients.size())));
  p.realRoots(polish);
  return numbers(p.roots());
}

// Multiplies two coefficient lists: {-2, 1} and {-3, 1} give {6, -5, 1}. Neither may be empty, or
// the size computed for the result is wrong.
Numbers product(const Numbers& a, const Numbers& b) {
  Numbers result(a.size() + b.size() - 1);
  for (size_t i = 0; i < a.size(); ++i) {
    for (size_t j = 0; j < b.size(); ++j) result[i + j] += a[i] * b[j];
  }
  return result;
}

TEST(Polynomial, KnownRootsInTheirOrder) {
  // A repeated root is listed once. The order is part of the expectation and is not the same
  // throughout: the cubic with roots 1, 2 and 3 reports them downwards, the quartic with 1 to 4
  // upwards. A leading 1e-39 is negligible beside 4, so the first case is solved as 2 + 4x. A NaN
  // or an infinity among the coefficients means no roots.
  const std::pair<Numbers, Numbers> cases[] = {
      {{2, 4, 0, 1e-39}, {-0.5}},
      {{6, -5, 1}, {2, 3}},
      {{1, -2, 1}, {1}},
      {{1, 0, 1}, {}},
      {{-6, 11, -6, 1}, {3, 2, 1}},
      {{2, -3, 0, 1}, {-2, 1}},
      {{-2, -3, 0, 1}, {-1, 2}},
      {{-8, 12, -6, 1}, {2}},
      {{-8, 0, 0, 1}, {2}},
      {{1e6, 0, 0, 1}, {-100}},
      {{24, -50, 35, -10, 1}, {1, 2, 3, 4}},
      {{4, 0, -5, 0, 1}, {-2, -1, 1, 2}},
      {{-3, 0, 2, 0, 1}, {-1, 1}},
      {{1, 0, 0, 0, 1}, {}},
      {{0, 4, 0, -5, 0, 1}, {-2, -1, 0, 1, 2}},
      {{0, 0, 0, 0, 0, 0, 1}, {0}},
      {product({1, -2, 1}, {24, -2, -5, 1}), {-2, 1, 3, 4}},
      {product({4, -12, 13, -6, 1}, {1, 0, 1}), {1, 2}},
      {{1, 0, 0, 0, 0, 0, 1}, {}},
      {{5}, {}},
      {{1, NAN, 2, 1}, {}},
      {{1, 2, 3, 4, INFINITY, 1}, {}},
      {{1e300, 0, 0, 0, 0, 1e-30}, {}},
  };
  for (const auto& [coefficients, roots] : cases) {
    // Pointwise also compares the lengths, so a missing or surplus root fails.
    EXPECT_THAT(rootsOf(coefficients, false), Pointwise(DoubleNear(1e-9), roots))
        << testing::PrintToString(coefficients);
  }
}

TEST(Polynomial, FindsPlantedRoots) {
  test::Random random(21);
  for (int degree = 1; degree <= 7; ++degree) {
    for (int trial = 0; trial < 200; ++trial) {
      Numbers coefficients{random.real(0.5f, 3) * (trial % 2 == 0 ? 1 : -1)};
      const int complexPairs = random.integer(0, degree / 2);
      for (int i = 0; i < complexPairs; ++i) {
        const double re = random.real(-3, 3);
        // This factor is (x - re)^2 plus at least 0.25, so its complex roots stay at least 0.5
        // away from the real axis and cannot pass for a real double root.
        coefficients = product(coefficients, {re * re + random.real(0.25f, 4), -2 * re, 1});
      }
      Numbers roots;
      // The root moves up by 0.3 or more before it is stored, which keeps the planted roots apart
      // and already sorted.
      for (double root = random.real(-5, 0); std::ssize(roots) < degree - 2 * complexPairs;) {
        roots.push_back(root += random.real(0.3f, 2));
        coefficients = product(coefficients, {-root, 1});
      }
      const auto near = Pointwise(DoubleNear(degree <= 4 ? 1e-9 : 1e-6), roots);
      // Unpolished roots may come in another order and are sorted first. The polished ones below
      // have to arrive in ascending order by themselves.
      Numbers rough = rootsOf(coefficients, false);
      std::sort(rough.begin(), rough.end());
      ASSERT_THAT(rough, near) << testing::PrintToString(coefficients);
      ASSERT_THAT(rootsOf(coefficients, true), near) << testing::PrintToString(coefficients);
    }
  }
}

TEST(Polynomial, PolishingConfirmsDoubleRootsExceptThatOfAQuadratic) {
  // This is (x - 1)^2 (x + 2).
  EXPECT_THAT(rootsOf({2, -3, 0, 1}, true), Pointwise(DoubleNear(1e-12), {-2.0, 1.0}));

  // Asking for the roots then solves again, without polishing.
  Polynomial square{1, -2, 1};
  square.realRoots(true);
  // Leaves x^2 - 2x. Roots remembered from before this write would still be around 1.
  square[0] = 0;
  EXPECT_THAT(numbers(square.roots()), ElementsAre(0, 2));
}

TEST(Polynomial, HasRealRoots) {
  // The polynomial without coefficients counts as having roots, unlike the constant 5 below. The
  // cubic must cross zero because its degree is odd.
  for (Polynomial p : {Polynomial{}, {1, -2, 1}, {1, 1, 1, 1}, {-1, 0, 0, 0, 1}}) {
    EXPECT_TRUE(p.hasRealRoots()) << p.degree();
  }
  for (Polynomial p : {Polynomial{5}, {1, 0, 1}, {1, 0, 0, 0, 1}}) {
    EXPECT_FALSE(p.hasRealRoots()) << p.degree();
  }
}

TEST(CoefficientVector, Arithmetic) {
  const CoefficientVector p{3, -7, 0, 2};
  EXPECT_EQ(p.evaluate(2), 5);
  EXPECT_THAT(numbers(p.derivative()), ElementsAre(-7, 0, 6));
  EXPECT_THAT(numbers(CoefficientVector{7}.derivative()), IsEmpty());
  // The argument is the last index looked at: -1 looks at none and yields -1, and 9 is cut down to
  // the end.
  EXPECT_THAT((Numbers{p.maxAbsCoefficient(-1), p.maxAbsCoefficient(0), p.maxAbsCoefficient(9)}),
              ElementsAre(-1, 3, 7));
}

TEST(CoefficientVector, Divides) {
  struct Case {
    CoefficientVector numerator;
    CoefficientVector denominator;
    Numbers quotient;
    Numbers remainder;
  };
  // In the second case the remainder is 0.02 - 0.1 * 0.2, zero but for rounding, and has to come
  // out empty. A denominator that is zero or of higher degree leaves the numerator as the
  // remainder.
  const Case cases[] = {
      {{1, 0, 1}, {0, 1}, {0, 1}, {1}},
      {{0.02, -0.3, 1}, {-0.1, 1}, {-0.2, 1}, {}},
      {{1, 2}, {1, 2, 3}, {}, {1, 2}},
      {{1, 2}, {0}, {}, {1, 2}},
  };
  for (const Case& c : cases) {
    // The 9s would show if an output were left unwritten.
    CoefficientVector quotient{9};
    CoefficientVector remainder{9};
    CoefficientVector::divide(c.numerator, c.denominator, quotient, remainder);
    EXPECT_THAT(numbers(quotient), Pointwise(DoubleNear(1e-15), c.quotient));
    EXPECT_EQ(numbers(remainder), c.remainder);
  }
}

}  // namespace
}  // namespace vopa
