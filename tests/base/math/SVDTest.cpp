/*
 * Plants known singular values between random orthogonal matrices, decomposes the product with
 * each algorithm, and multiplies the factors together again to compare. The same few helpers build
 * the inputs and measure the errors. Further tests cover rank-deficient, overflowing and
 * non-finite input, and then solving, inverting and the 3 x 3 front end, all of which rest on a
 * decomposition made before. The random generators have fixed seeds, so a failure can be repeated.
 */
#include "base/math/SVD.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "base/math/Matrix3x3.h"
#include "support/LogCapture.h"
#include "support/Random.h"

namespace vopa {
namespace {

constexpr SVDType kTypes[] = {SVDType::kJacobiRowCyclic, SVDType::kJacobiThreshold,
                              SVDType::kIterative, SVDType::kHouseholder};

Matrix<float> identity(int n) {
  Matrix<float> m(n, n);
  m.setIdentity();
  return m;
}

// Turns each pair of columns once by a random angle. Rotations keep the columns orthonormal, so
// the result is orthogonal up to rounding. For n = 1 there is no pair and the identity comes back.
Matrix<float> randomOrthogonal(int n, test::Random& random) {
  Matrix<float> m = identity(n);
  for (int p = 0; p < n; ++p) {
    for (int q = p + 1; q < n; ++q) {
      const float angle = random.real(-3, 3);
      rotateColumns(m, p, q, std::cos(angle), std::sin(angle));
    }
  }
  return m;
}

// Needs at least as many rows in u as there are values, because the diagonal matrix between the
// two bases is u.rows() x values.size().
Matrix<float> compose(const Matrix<float>& u, const Vector<float>& values, const Matrix<float>& v) {
  Matrix<float> diagonal(u.rows(), values.size());
  for (int i = 0; i < values.size(); ++i) diagonal(i, i) = values[i];
  return u * diagonal * v.transposed();
}

Matrix<float> planted(int rows, const Vector<float>& values, test::Random& random) {
  // Drawn in a statement of its own: the order in which arguments are evaluated is not fixed, and
  // the random sequence would depend on it.
  const Matrix<float> u = randomOrthogonal(rows, random);
  return compose(u, values, randomOrthogonal(values.size(), random));
}

/// The largest difference; NaN when there is one.
float distance(const Matrix<float>& a, const Matrix<float>& b) {
  float largest = 0;
  for (int i = 0; i < a.rows() * a.cols(); ++i) {
    const float difference = std::abs(a[i] - b[i]);
    // A NaN compares false with any number, so it needs its own test. Once stored it stays, as no
    // difference is greater than NaN, and the EXPECT_LT of the callers then fails.
    if (std::isnan(difference) || difference > largest) largest = difference;
  }
  return largest;
}

// For orthonormal columns the product of the transpose with the matrix is the identity, so this
// returns 0 apart from rounding.
float orthogonalityError(const Matrix<float>& m) {
  return distance(m.transposed() * m, identity(m.cols()));
}

TEST(SVD, RecoversPlantedDecompositions) {
  struct Shape {
    int rows;
    Vector<float> values;
  };
  // The values must be listed in descending order, since they are compared index by index with the
  // sorted result. The shapes include a single column and a threefold value, whose singular
  // vectors are not unique; hence only the recomposed product is compared, not the vectors.
  const Shape shapes[] = {{1, {2}},
                          {4, {3}},
                          {2, {5, 2}},
                          {3, {9, 5, 2}},
                          {6, {8, 5, 3, 2}},
                          {3, {4, 4, 4}},
                          {12, {10, 8.5f, 7, 6, 5, 4, 3, 2.5f, 2}}};
  test::Random random(11);
  std::srand(1);
  for (const SVDType type : kTypes) {
    // The iterative algorithm is allowed a hundred times the orthogonality error of the others,
    // and Householder forty times their reconstruction error.
    const float orthogonality = type == SVDType::kIterative ? 5e-3f : 5e-5f;
    const float reconstruction = type == SVDType::kHouseholder ? 2e-3f : 5e-5f;
    for (const Shape& shape : shapes) {
      for (int trial = 0; trial < 10; ++trial) {
        const Matrix<float> a = planted(shape.rows, shape.values, random);
        SVD svd(type);
        SCOPED_TRACE(testing::Message() << svd.name() << " " << a.rows() << "x" << a.cols());
        ASSERT_TRUE(svd.decompose(a));
        const Matrix<float>& u = svd.leftSingularVectors();
        const Matrix<float>& v = svd.rightSingularVectors();
        // The left basis is complete even for a tall matrix: a 4 x 1 input gives a 4 x 4 u, of
        // which the input determines only one column.
        ASSERT_TRUE(u.hasShape(a.rows(), a.rows()) && v.hasShape(a.cols(), a.cols()));
        EXPECT_LT(orthogonalityError(u), orthogonality);
        EXPECT_LT(orthogonalityError(v), orthogonality);
        EXPECT_LT(distance(compose(u, svd.singularValues(), v), a), reconstruction);
        for (int i = 0; i < a.cols(); ++i) {
          EXPECT_NEAR(svd.singularValues()[i], shape.values[i], reconstruction);
        }
      }
    }
  }
}

TEST(SVD, BasesStayOrthonormalWhenAValueIsTinyOrZero) {
  test::Random random(12);
  std::srand(1);
  for (const SVDType type : kTypes) {
    // A left vector cannot be had by dividing by a zero value, so the basis has to be completed
    // some other way. For 0.01 beside 100 the ratio of the squares is 1e-8, below the precision of
    // float.
    for (const Vector<float>& values :
         {Vector<float>{20, 10, 0}, {0, 0, 0}, {2e4f, 1e4f, 0}, {100, 1, 0.01f}}) {
      for (int trial = 0; trial < 50; ++trial) {
        SVD svd = SVD::fromMatrix(planted(3, values, random), type);
        SCOPED_TRACE(testing::Message() << svd.name() << " " << values[0]);
        ASSERT_TRUE(svd.done());
        const float tolerance = type == SVDType::kIterative ? 5e-3f : 5e-5f;
        ASSERT_LT(orthogonalityError(svd.leftSingularVectors()), tolerance);
        ASSERT_LT(orthogonalityError(svd.rightSingularVectors()), tolerance);
      }
    }
  }
}

TEST(SVD, HouseholderCopesWithExactlySingularMatrices) {
  test::Random random(15);
  for (int trial = 0; trial < 300; ++trial) {
    Matrix<float> sparse(4, 4);
    // Small integers with many zeros make exactly dependent rows and columns likely, which the
    // rounded products of planted() would hardly contain.
    sparse.generate([&](int, int) {
      return random.integer(0, 1) == 0 ? 0 : static_cast<float>(random.integer(-2, 2));
    });
    SVD svd = SVD::fromMatrix(sparse, SVDType::kHouseholder);
    ASSERT_TRUE(svd.done()) << trial;
    const Matrix<float>& u = svd.leftSingularVectors();
    ASSERT_LT(orthogonalityError(u), 5e-5f) << trial;
    ASSERT_LT(distance(compose(u, svd.singularValues(), svd.rightSingularVectors()), sparse), 2e-3f)
        << trial;
  }
}

TEST(SVD, CompletionStaysOrthogonalNextToAnAxis) {
  // The first column leans only 0.0015 away from the first axis. Completing the basis from that
  // axis would leave a remainder about 0.0015 long, and scaling it to length 1 would magnify its
  // rounding error several hundred times.
  Matrix<float> m(2, 2, {std::cos(0.0015f), 0, std::sin(0.0015f), 0});
  Vector<bool> valid{true, false};
  completeOrthonormalColumns(m, valid);
  EXPECT_TRUE(valid[1]);
  EXPECT_LT(orthogonalityError(m), 1e-6f);
}

TEST(SVD, EqualValuesKeepTheirOrder) {
  // The 4 moves to the front and the two 2s keep their order, so the columns of the identity
  // appear as 1, 0, 2. The comparison is exact and covers the signs too.
  const SVD svd = SVD::fromMatrix(Matrix<float>(3, 3, {2, 0, 0, 0, 4, 0, 0, 0, 2}));
  EXPECT_EQ(distance(svd.rightSingularVectors(), Matrix<float>(3, 3, {0, 1, 0, 1, 0, 0, 0, 0, 1})),
            0);
}

TEST(SVD, HostileInputEndsInFailureOrTheRightAnswer) {
  test::Random random(13);
  for (const SVDType type : kTypes) {
    SVD svd(type);
    SCOPED_TRACE(svd.name());
    // More columns than rows, a NaN and an infinity are all refused, and a refusal leaves no
    // results behind.
    for (const Matrix<float>& a : {Matrix<float>(2, 3), Matrix<float>(1, 1, {NAN}),
                                   Matrix<float>(2, 2, {1, INFINITY, 2, 3})}) {
      EXPECT_FALSE(svd.decompose(a));
      EXPECT_TRUE(svd.singularValues().empty() && svd.rightSingularVectors().empty() &&
                  svd.leftSingularVectors().empty());
    }
    // The square of 3e30 is beyond the range of float. An algorithm may give up on such input, but
    // if it reports success the values must be right to one part in a thousand.
    for (const Vector<float>& values :
         {Vector<float>{3e10f, 2e10f, 1e10f}, {3e30f, 2e30f, 1e30f}, {10, 9.9f, 9.8f}}) {
      if (!svd.decompose(planted(3, values, random))) continue;
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(svd.singularValues()[i] / values[i], 1, 1e-3);
    }
  }
}

TEST(SVD, AnIterationLimitFailsAllButTheCyclicAlgorithm) {
  test::Random random(14);
  const Matrix<float> a = planted(5, {9, 7, 4, 2}, random);
  for (const SVDType type : kTypes) {
    EXPECT_EQ(SVD(type, 1).decompose(a), type == SVDType::kJacobiRowCyclic);
  }
  // A type that names no algorithm still decomposes, under the general name.
  SVD unknown(static_cast<SVDType>(7));
  EXPECT_STREQ(unknown.name(), "SVD");
  EXPECT_TRUE(unknown.decompose(a));
}

TEST(SVD, SolvesAndSaysHowWell) {
  struct Case {
    Matrix<float> a;
    Vector<float> b;
    SVDStatus status;
    std::vector<float> x;
  };
  const Matrix<float> tall(3, 2, {1, 1, 0, 2, 0, 0});
  const Matrix<float> deficient(2, 2, {1, 0, 0, 0});
  // The tall system says x0 + x1 = 3 and 2 * x1 = 4, so x is (1, 2). Its third row is zero: a 1 on
  // the right cannot be reached and remains as residual. An x that is too long is padded with
  // zeros, a shorter one gets only the leading elements. The deficient system cannot give 1 in its
  // second row, but 0.0005 is small enough to pass for zero.
  const Case cases[] = {
      {tall, {3, 4, 0}, SVDStatus::kSolved, {1, 2, 0}},
      {tall, {3, 4, 1}, SVDStatus::kResidual, {1, 2}},
      {tall, {3, 4, 0}, SVDStatus::kSolved, {1}},
      {tall, {3, 4}, SVDStatus::kFailed, {9, 9}},
      {deficient, {1, 1}, SVDStatus::kInconsistent, {9, 9}},
      {deficient, {1, 0.0005f}, SVDStatus::kSolved, {1, 0}},
  };
  for (const Case& c : cases) {
    SVD svd = SVD::fromMatrix(c.a);
    Vector<float> x(static_cast<int>(c.x.size()));
    // The 9s reveal both an x that was left alone, as the failing cases expect, and a padding
    // element that was not cleared.
    x.fill(9);
    EXPECT_EQ(svd.solveWithStatus(c.b, x), c.status);
    for (int i = 0; i < x.size(); ++i) EXPECT_NEAR(x[i], c.x[i], 1e-5);
    EXPECT_EQ(svd.solve(c.b, x), c.status == SVDStatus::kSolved);

    x.fill(9);
    // The normal equations give the least-squares answer, so a residual counts as success here,
    // whereas solve() reports it as false. After a failure x is not looked at.
    const bool solvable = c.status == SVDStatus::kSolved || c.status == SVDStatus::kResidual;
    EXPECT_EQ(svd.solveNormal(c.b, x), solvable);
    for (int i = 0; solvable && i < x.size(); ++i) EXPECT_NEAR(x[i], c.x[i], 1e-5);
  }

  Vector<float> x;
  // An object that never decomposed anything fails. An empty matrix does decompose, and although
  // the status says that left vectors are lacking, solve() accepts it.
  EXPECT_EQ(SVD().solveWithStatus({}, x), SVDStatus::kFailed);
  SVD empty = SVD::fromMatrix({});
  EXPECT_EQ(empty.solveWithStatus({}, x), SVDStatus::kNoLeftVectors);
  EXPECT_TRUE(empty.solve({}, x));
}

TEST(SVD, InvertsOnlyRegularSquareMatrices) {
  SVD svd = SVD::fromMatrix(Matrix<float>(2, 2, {0, 2, 4, 2}));
  Matrix<float> inverse;
  ASSERT_TRUE(svd.inverse(inverse));
  EXPECT_LT(distance(inverse, Matrix<float>(2, 2, {-0.25f, 0.25f, 0.5f, 0})), 1e-6f);
  // The true determinant is 0 * 2 - 2 * 4 = -8. Singular values carry no sign, so only the
  // magnitude can be expected.
  EXPECT_NEAR(svd.determinant(), 8, 1e-5);

  // 0.0005 beside 2 is treated as zero, which makes the matrix singular.
  EXPECT_FALSE(SVD::fromMatrix(Matrix<float>(2, 2, {2, 0, 0, 0.0005f})).inverse(inverse));
  SVD tall = SVD::fromMatrix(Matrix<float>(2, 1, {1, 2}));
  EXPECT_FALSE(tall.inverse(inverse));
  EXPECT_EQ(tall.determinant(), 0);
}

TEST(SVD, OfAMatrix3x3HasTheVectorsInRows) {
  Matrix3x3 a{2, -1, 0.5f, 1, 3, -2, 0, 1, 4};
  Matrix3x3 vt;
  Matrix3x3 ut;
  Vector3f s;
  ASSERT_TRUE(a.svd(vt, s, ut));
  EXPECT_TRUE(s.x > s.y && s.y > s.z);
  // Both outputs hold their vectors in rows, so it is ut that has to be transposed here, while vt
  // is used as it stands.
  const Matrix3x3 product = ut.transposed() * Matrix3x3{s.x, 0, 0, 0, s.y, 0, 0, 0, s.z} * vt;
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(product[i], a[i], 1e-5);

  test::LogCapture log;
  const Vector3f before = s;
  a[4] = NAN;
  EXPECT_FALSE(a.svd(vt, s, ut));
  // A failed call leaves the earlier values in the output.
  EXPECT_EQ(s, before);
  EXPECT_TRUE(log.contains("INFO Matrix3x3.cpp(325): svd: SVD decompose failed"));
}

}  // namespace
}  // namespace vopa
