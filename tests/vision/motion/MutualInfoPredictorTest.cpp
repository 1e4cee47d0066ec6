#include "vision/motion/MutualInfoPredictor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "support/Images.h"
#include "support/LogCapture.h"
#include "vision/motion/shifts.h"

namespace vopa {
namespace {

using test::Scene;
using test::sceneImage;
using test::ShiftsBy;

double entropy(const std::map<int, int>& counts, int total) {
  double sum = 0;
  for (const auto& [bin, count] : counts)
    sum -= 1.0 * count / total * std::log(1.0 * count / total);
  return sum;
}

double naiveScore(const Image& a, const Image& b, int dx, int dy) {
  const int width = a.width();
  const int height = a.height();
  const int bins = std::min(static_cast<int>(std::sqrt(width * height)), 64);
  const auto binAt = [&](const Image& image, int x, int y) {
    return std::min(image.data()[y * width + x] * bins / 255, bins - 1);
  };
  std::map<int, int> ofA, ofB, joint;
  int pairs = 0;
  for (int y = std::max(0, -dy); y < std::min(height, height - dy); ++y) {
    for (int x = std::max(0, -dx); x < std::min(width, width - dx); ++x, ++pairs) {
      ++ofA[binAt(a, x, y)];
      ++ofB[binAt(b, x + dx, y + dy)];
      ++joint[binAt(a, x, y) * bins + binAt(b, x + dx, y + dy)];
    }
  }
  return (entropy(ofA, pairs) + entropy(ofB, pairs) - entropy(joint, pairs)) *
         std::sqrt(1.0 * pairs / (width * height));
}

struct Best {
  int dx = 0;
  int dy = 0;
  double score = 0;
};

Best naiveSearch(const Image& a, const Image& b, Point from, Point to) {
  Best best;
  for (int dy = from.y; dy <= to.y; ++dy) {
    for (int dx = from.x; dx <= to.x; ++dx) {
      const double score = naiveScore(a, b, dx, dy);
      if (score > best.score) best = {dx, dy, score};
    }
  }
  return best;
}

TEST(MutualInfoPredictor, AgreesWithANaiveSearchInBothHalves) {
  struct Case {
    Size size;
    test::View view;
    Point reach;
    Point secondFrom;  // The half of the range that the view's shift is not in.
    Point secondTo;
  };
  const Case cases[] = {
      {{33, 21}, {4.3f, -2}, {6, 4}, {-6, -4}, {0, 4}},
      {{21, 33}, {3, -5.4f}, {4, 6}, {-4, 0}, {4, 6}},
      {{24, 24}, {-2, 3}, {4, 4}, {-4, -4}, {4, 0}},
  };
  MutualInfoPredictor predictor(64, 0, 0.2f);
  for (const Case& c : cases) {
    const Scene scene(c.size.width, c.size.height, 1);
    const ImagePtr a = sceneImage(scene);
    const ImagePtr b = sceneImage(scene, c.view);
    const Best best = naiveSearch(*a, *b, {-c.reach.x, -c.reach.y}, c.reach);
    const Best second = naiveSearch(*a, *b, c.secondFrom, c.secondTo);

    ASSERT_TRUE(predictor.predict(a.get(), b.get()));
    EXPECT_THAT(predictor.prediction(), ShiftsBy(best.dx, best.dy, c.size, 1e-4));
    EXPECT_NEAR(predictor.confidence(), best.score, 1e-5);
    EXPECT_THAT(predictor.secondPrediction(), ShiftsBy(second.dx, second.dy, c.size, 1e-4));
    EXPECT_NEAR(predictor.secondConfidence(), second.score, 1e-5);
  }
}

TEST(MutualInfoPredictor, FindsAShiftThroughThePyramidEvenInANegative) {
  struct Case {
    uint16_t workingSize;
    int16_t pyramidLevel;
    float searchRange;
    int scoredLevel;
  };
  const Size size(96, 72);
  const Scene scene(size.width, size.height, 2);
  std::vector<uint8_t> negative = scene.gray({-10, 6});
  for (uint8_t& value : negative) value = 255 - value;
  const ImagePtr a = sceneImage(scene);
  const ImagePtr b = test::grayImage(negative, size);

  for (const Case c :
       {Case{96, 2, 0.3f, 0}, Case{95, 1, 0.3f, 1}, Case{24, -1, 0.2f, 1}, Case{48, 2, 1e30f, 1}}) {
    SCOPED_TRACE(c.workingSize);
    MutualInfoPredictor predictor(c.workingSize, c.pyramidLevel, c.searchRange);
    ASSERT_TRUE(predictor.predict(a.get(), b.get()));
    if (c.pyramidLevel < 0) {
      EXPECT_THAT(predictor.prediction(), ShiftsBy(-10, 6, size, 2.001));
      continue;
    }
    const int step = 1 << c.scoredLevel;
    EXPECT_THAT(predictor.prediction(), ShiftsBy(-10, 6, size, 1e-4));
    EXPECT_NEAR(
        predictor.confidence(),
        naiveScore(*a->level(c.scoredLevel), *b->level(c.scoredLevel), -10 / step, 6 / step), 1e-5);
  }
}

TEST(MutualInfoPredictor, FailsWhenThereIsNothingToMatch) {
  const ImagePtr picture = sceneImage(Scene(40, 30, 3));
  MutualInfoPredictor predictor(64, 1, 0.3f);
  ASSERT_TRUE(predictor.predict(picture.get(), picture.get()));

  const test::LogCapture log;
  for (const Size size : {Size(40, 30), Size(2, 2), Size(1, 1), Size(300, 3)}) {
    const ImagePtr flat = test::flatImage(size, 90);
    EXPECT_FALSE(predictor.predict(flat.get(), flat.get()));
  }
  EXPECT_FALSE(predictor.predict(nullptr, picture.get()));
  EXPECT_EQ(log.errorCount(), 0);
  EXPECT_FALSE(predictor.predict(picture.get(), test::flatImage({30, 40}, 0).get()));
  EXPECT_TRUE(log.contains("predict: Different size images\n"));
  EXPECT_FALSE(predictor.isValid());
  EXPECT_EQ(predictor.confidence(), 0);

  EXPECT_FALSE(MutualInfoPredictor(0, 0, 0.3f).predict(picture.get(), picture.get()));
  EXPECT_FALSE(MutualInfoPredictor(64, 100, 0.3f).predict(picture.get(), picture.get()));
  EXPECT_FALSE(MutualInfoPredictor(64, 0, -1).predict(picture.get(), picture.get()));
}

TEST(MutualInfoPredictor, ComposesItsShiftAfterATransform) {
  const Scene scene(40, 30, 4);
  RigidTransform halfTurn;
  halfTurn.setQuaternionTranslation({0, 0, 1, 0}, {1, 2, 3});
  MutualInfoPredictor predictor(64, 0, 0.2f);
  EXPECT_EQ(predictor.composeWith(halfTurn).translation(), halfTurn.translation());

  ASSERT_TRUE(predictor.predict(sceneImage(scene).get(), sceneImage(scene, {4, -2}).get()));
  EXPECT_LT((predictor.composeWith(halfTurn).translation() - Vector3f{1.1f, 1.95f, 3}).norm(),
            1e-5);
}

}  // namespace
}  // namespace vopa
