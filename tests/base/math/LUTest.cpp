/*
 * Checks LU decomposition without and with row exchanges by planting solutions, multiplying back
 * and comparing. LUP is also run through a reference to LU, so both go through the same steps:
 * decompose first, then solve or inverse. The later tests fix the pivot choice and what remains
 * after a failure.
 */
#include "base/math/LU.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/Random.h"

namespace vopa {
namespace {

/// Each row has one dominant element, `offset` columns right of the diagonal.
Matrix<float> dominant(int n, int offset, test::Random& random) {
  Matrix<float> a(n, n);
  a.generate([&](int r, int c) {
    // With an offset other than 0 the large elements lie off the diagonal, which takes row
    // exchanges to handle well.
    return random.real(-1, 1) + (c == (r + offset) % n ? static_cast<float>(n) : 0);
  });
  return a;
}

void expectSolves(LU& lu, const Matrix<float>& a, test::Random& random) {
  const int n = a.rows();
  Matrix<float> planted(n, 1);
  planted.generate([&](int, int) { return random.real(-1, 1); });
  Matrix<float> b = a * planted;
  Vector<float> x;
  ASSERT_TRUE(lu.decompose(a));
  ASSERT_TRUE(lu.solve(b.columnView(0), x));
  ASSERT_EQ(x.size(), n);
  for (int i = 0; i < n; ++i) EXPECT_NEAR(x[i], planted(i, 0), 1e-5);

  Matrix<float> inverse(n, n);
  ASSERT_TRUE(lu.inverse(inverse));
  const Matrix<float> product = a * inverse;
  for (int i = 0; i < n * n; ++i) EXPECT_NEAR(product[i], i / n == i % n ? 1 : 0, 1e-5);
}

TEST(LU, FindsPlantedSolutions) {
  test::Random random(7);
  LU lu;
  LUP lup;
  // The same solver objects meet growing and shrinking sizes, so nothing may linger from a larger
  // matrix.
  for (const int n : {6, 1, 20, 3}) {
    expectSolves(lu, dominant(n, 0, random), random);
    for (int offset = 0; offset < n; ++offset)
      expectSolves(lup, dominant(n, offset, random), random);
  }
}

TEST(LU, OnlyPivotingCopesWithASmallFirstElement) {
  const Matrix<float> a(2, 2, {0.0005f, 1, 1, 1});
  LU lu;
  // Without exchanges 0.0005 would be the first pivot, and it is refused as too small although the
  // determinant is -0.9995.
  EXPECT_FALSE(lu.decompose(a));
  Vector<float> x{5, 5};
  EXPECT_FALSE(lu.solve({1, 2}, x));
  EXPECT_EQ(x[1], 0);

  LUP lup;
  ASSERT_TRUE(lup.decompose(a));
  EXPECT_FLOAT_EQ(lup.determinant(), -0.9995f);
}

TEST(LU, TheFirstOfEqualPivotsWinsAndTheDeterminantHasItsSign) {
  LUP lup;
  ASSERT_TRUE(lup.decompose(Matrix<float>(3, 3, {1, 0, 1, -2, 1, 0, 2, 3, 1})));
  // The first column offers -2 and 2, and the earlier row 1 wins. Row 2 follows with pivot 4,
  // leaving 0.875 for row 0; two exchanges keep the sign, so -2 * 4 * 0.875 = -7.
  EXPECT_EQ(lup.permutation()[0], 1);
  EXPECT_EQ(lup.permutation()[1], 2);
  EXPECT_FLOAT_EQ(lup.determinant(), -7);
  ASSERT_TRUE(lup.decompose(Matrix<float>()));
  // The determinant of an empty matrix is the empty product.
  EXPECT_EQ(lup.determinant(), 1);
}

TEST(LU, FailuresLeaveTheOutputsAlone) {
  const Matrix<float> regular(2, 2, {1, 2, 3, 4});
  Vector<float> x{5, 6};
  Matrix<float> inverse(2, 2);
  LUP lup;
  EXPECT_FALSE(lup.solve({}, x));
  for (const Matrix<float>& a :
       {Matrix<float>(2, 2, {1, 2, 2, 4}), Matrix<float>(2, 2, {NAN, 1, 0, 1}),
        Matrix<float>(2, 1, {1, 2}), Matrix<float>(1, 2, {1, 2})}) {
    // Decomposing a regular matrix first shows that a failure discards the older factors as well,
    // instead of letting solve go on using them.
    ASSERT_TRUE(lup.decompose(regular));
    EXPECT_FALSE(lup.decompose(a));
    EXPECT_FALSE(lup.solve({1, 2}, x));
    EXPECT_FALSE(lup.inverse(inverse));
    EXPECT_EQ(lup.determinant(), 0);
  }
  ASSERT_TRUE(lup.decompose(regular));
  EXPECT_FALSE(lup.solve({1}, x));
  EXPECT_FALSE(lup.solve({1, 2, 3}, x));
  Matrix<float> tooSmall(1, 1);
  EXPECT_FALSE(lup.inverse(tooSmall));
  // The same x went through the refused solves above, so its old value shows that none of them
  // wrote to this element.
  EXPECT_EQ(x[0], 5);
}

}  // namespace
}  // namespace vopa
