#include "base/geometry/Rect.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/geometry/Quadrangle.h"
#include "base/math/scalar.h"

namespace vopa {
namespace {

TEST(Rect, SidesWrapButTheAreaDoesNot) {
  const Rect wide(-30000, 0, 30000, 2);
  EXPECT_EQ(wide.width(), 60000 - 65536);
  EXPECT_EQ(wide.size(), Size(60000, 2));
  EXPECT_EQ(wide.area(), 120000);
  EXPECT_EQ(wide.translate({10000, 1}), Rect(-20000, 1, 40000 - 65536, 3));
  EXPECT_EQ(wide.translate({10000, 1}).translateBack({10000, 1}), wide);
  EXPECT_EQ(wide.scale(2), Rect(65536 - 60000, 0, 60000 - 65536, 4));
}

TEST(Rect, RoundsScalesHalfUpAndCentresTowardsZero) {
  EXPECT_EQ(Rect(-5, 3, 7, 9).scale(0.5f), Rect(-2, 2, 4, 5));
  EXPECT_EQ(Rect(-5, 3, 7, 9).scale(NAN), Rect());
  EXPECT_EQ(roundPoint({2.5f, -2.5f}), Point(3, -2));
  EXPECT_EQ(Rect(-3, -3, 0, 0).centre(), Point(-1, -1));

  const auto widened = [](Rect rect) {
    rect.scaleAboutCentre(1.5f);
    return rect;
  };
  EXPECT_EQ(widened({0, 0, 5, 5}), Rect(-1, -1, 6, 6));
  EXPECT_EQ(widened({-5, -5, 0, 0}), Rect(-6, -6, 1, 1));
  EXPECT_EQ(widened({100, 20, 140, 40}), Rect(90, 15, 150, 45));
}

TEST(Rect, Intersection) {
  const Rect square(0, 0, 10, 10);
  EXPECT_EQ(Rect::intersection(square, {4, -2, 20, 7}), Rect(4, 0, 10, 7));
  EXPECT_EQ(Rect::intersection(square, {10, 0, 20, 10}), Rect(10, 0, 10, 10));
  EXPECT_EQ(Rect::intersection(square, {11, 0, 20, 10}), Rect());
  EXPECT_EQ(Rect::intersection(square, {0, 11, 10, 20}), Rect());
  EXPECT_TRUE(Rect(10, 0, 10, 10).isEmpty());
  EXPECT_FALSE(Rect(11, 0, 10, 10).isEmpty());
}

TEST(Rect, ExtendTreatsAllZeroAsUnset) {
  Rect box;
  box.extend({5, 7});
  EXPECT_EQ(box, Rect(5, 7, 5, 7));
  box.extend({-1, 9});
  box.extend({6, 2});
  EXPECT_EQ(box, Rect(-1, 2, 6, 9));
}

TEST(Quadrangle, CachesChangeOnlyWhenUpdated) {
  Quadrangle quad{.x = {0, 0, 4, 4}, .y = {0, 3, 3, 0}};
  quad.rotateTranslate(kHalfPi, 10, 20);
  EXPECT_NEAR(quad.x[2], 13, 1e-4);
  EXPECT_NEAR(quad.y[2], 16, 1e-4);
  EXPECT_EQ(quad.area, -1);
  EXPECT_EQ(quad.centreX, 0);

  quad.updateMeanRadius();
  EXPECT_NEAR(quad.centreX, 11.5, 1e-4);
  EXPECT_NEAR(quad.centreY, 18, 1e-4);
  EXPECT_NEAR(quad.meanRadius, 2.5, 1e-4);
  EXPECT_NEAR(quad.updateArea(), 12, 1e-4);
}

}  // namespace
}  // namespace vopa
