/*
 * Checks the map that carries four points to four others. mapSquare() builds records from the
 * corners of a square and a known map, solve() passes them on in order, and the result must equal
 * the known map up to a factor.
 */
#include "vision/pose/fourPointHomography.h"

#include <gtest/gtest.h>

#include <array>

#include "plantedMotion.h"

namespace vopa::test {
namespace {

Records mapSquare(float side, const Matrix3x3& map) {
  Records records;
  for (const Vector3f& corner : {Vector3f{0, 0, 1}, {side, 0, 1}, {side, side, 1}, {0, side, 1}}) {
    records.push_back({corner, corner * map});
  }
  return records;
}

bool solve(const Records& records, Matrix3x3& homography) {
  return homographyFromFourPoints(records[0], records[1], records[2], records[3], homography);
}

TEST(FourPointHomography, IsExactAndUnnormalisedOnSimpleSquares) {
  const Matrix3x3 stretch{2, 0, 0, 0, 3, 0, 5, 7, 1};
  Matrix3x3 homography;
  ASSERT_TRUE(solve(mapSquare(1, stretch), homography));
  EXPECT_EQ(homography, stretch);
  ASSERT_TRUE(solve(mapSquare(2, Matrix3x3::identity), homography));
  // The result keeps a factor that depends on the points, here 2 * 2 = 4, so a caller that needs
  // element (2, 2) to be 1 must divide by it.
  EXPECT_EQ(homography, Matrix3x3::identity * 4);
}

TEST(FourPointHomography, RecoversAPerspectiveMapInAnyOrderAndAtAnyWeights) {
  const Matrix3x3 planted{0.9f, 0.2f, 0.3f, -0.1f, 1.1f, -0.2f, 0.3f, -0.4f, 1};
  Records records = mapSquare(0.8f, planted);
  // A homogeneous point may carry any weight but zero, even a negative one; that changes only the
  // factor, which the division below removes.
  records[1].from *= 2;
  records[2].to *= -0.5f;
  std::array order{0, 1, 2, 3};
  do {
    Matrix3x3 homography;
    ASSERT_TRUE(solve({records[order[0]], records[order[1]], records[order[2]], records[order[3]]},
                      homography));
    EXPECT_LT(maxDifference(homography / homography(2, 2), planted), 1e-5);
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST(FourPointHomography, RefusesAnyThreeCollinearPointsAndNonFiniteOnes) {
  // The last column (0, 0, 1) keeps z = 1 on both sides, so a mix of 0.3 and 0.7 lies on the line
  // through two other corners.
  const Matrix3x3 skew{0.9f, 0.2f, 0, -0.1f, 1.1f, 0, 0.3f, -0.4f, 1};
  for (const auto side : {&Correspondence::from, &Correspondence::to}) {
    for (int i = 0; i < 4; ++i) {
      Records records = mapSquare(0.7f, skew);
      records[i].*side = 0.3f * records[(i + 1) % 4].*side + 0.7f * records[(i + 2) % 4].*side;
      Matrix3x3 homography = skew;
      EXPECT_FALSE(solve(records, homography)) << i;
      for (const float value : {NAN, INFINITY}) {
        (records[i].*side).x = value;
        EXPECT_FALSE(solve(records, homography));
      }
      EXPECT_EQ(homography, skew);
    }
  }
}

}  // namespace
}  // namespace vopa::test
