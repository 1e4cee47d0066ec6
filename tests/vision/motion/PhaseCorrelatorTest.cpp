/*
 * Exercises the estimate of a shift between two images by phase correlation, from exact circular
 * shifts to scaled scenes and regions. A correlator takes a working size, has to accept an image
 * size through setSize, and then predicts from image pairs; prediction and confidence are read
 * afterwards. One correlator is often reused across calls, because results must depend on the
 * current pair alone, while a failed prediction must leave the previous one in place.
 */
#include "vision/motion/PhaseCorrelator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/Images.h"
#include "support/LogCapture.h"
#include "support/Random.h"
#include "vision/motion/shifts.h"

namespace vopa {
namespace {

using test::Scene;
using test::sceneImage;
using test::ShiftsBy;

/// The pixels moved by (dx, dy), with what leaves on one side coming back on the other.
std::vector<uint8_t> rolled(const std::vector<uint8_t>& pixels, Size size, int dx, int dy) {
  // The shifts must not go below minus one side, since a single period is added before the modulo.
  // At width 160, x = 1 moved by -3 lands on 158.
  std::vector<uint8_t> result(pixels.size());
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      result[(y + dy + size.height) % size.height * size.width +
             (x + dx + size.width) % size.width] = pixels[y * size.width + x];
    }
  }
  return result;
}

TEST(PhaseCorrelator, FindsCircularShiftsExactly) {
  const Size size(160, 120);
  const std::vector<uint8_t> pixels = Scene(size.width, size.height, 1).gray();
  const ImagePtr first = test::grayImage(pixels, size);
  PhaseCorrelator correlator(640);
  ASSERT_TRUE(correlator.setSize(size));

  // (80, 60) is exactly half of each side and (-79, -59) is the far end on the negative side, so
  // these two catch a wrong wrap between positive and negative shifts.
  for (const Point shift : {Point(3, -2), Point(0, 0), Point(80, 60), Point(-79, -59)}) {
    const ImagePtr second = test::grayImage(rolled(pixels, size, shift.x, shift.y), size);
    ASSERT_TRUE(correlator.predict(first.get(), second.get()));
    EXPECT_THAT(correlator.prediction(), ShiftsBy(shift.x, shift.y, size, 0.01));
    EXPECT_GT(correlator.confidence(), 0.95f);
    // A zero shift is predicted successfully and with high confidence, yet the result does not
    // count as valid.
    EXPECT_EQ(correlator.isValid(), shift != zeroPoint);
  }
}

TEST(PhaseCorrelator, FindsAShiftOfTheSceneToAFractionOfAPixel) {
  struct Case {
    const char* what;
    uint32_t workingSize;
    Size announced;
    Size size;
    float tolerance;
  };
  // The announced size goes to setSize and the second size is that of the images, so the last two
  // cases feed pictures that differ from what was announced. The tolerance grows where the working
  // size forces a coarser level.
  const Case cases[] = {
      {"the whole image", 640, {320, 240}, {320, 240}, 0.2f},
      {"a window inside odd sides", 640, {211, 157}, {211, 157}, 0.2f},
      {"upright, with an odd window height", 135, {150, 260}, {150, 260}, 0.2f},
      {"two levels down", 64, {340, 270}, {340, 270}, 0.8f},
      {"a level finer than announced", 64, {256, 256}, {250, 250}, 0.4f},
      {"a level coarser than announced", 128, {128, 128}, {300, 280}, 0.4f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Scene scene(c.size.width, c.size.height, 2);
    PhaseCorrelator correlator(c.workingSize);
    ASSERT_TRUE(correlator.setSize(c.announced));
    ASSERT_TRUE(
        correlator.predict(sceneImage(scene).get(), sceneImage(scene, {-13.5f, 9.7f}).get()));
    // The translation is in units of the announced longer side, even if the images are larger:
    // -13.5 pixels in the 300 by 280 image come out as -13.5 / 128, about -0.105.
    EXPECT_THAT(correlator.prediction(), ShiftsBy(-13.5, 9.7, c.announced, c.tolerance));
  }
}

TEST(PhaseCorrelator, GivesTheSameResultWhateverItSawBefore) {
  const Size size(100, 90);
  const Scene scene(size.width, size.height, 3);
  const ImagePtr a = test::flatImage(size, 0);
  const ImagePtr b = test::flatImage(size, 0);
  // The same two images are overwritten in place, so their addresses stay equal while the content
  // changes. A result remembered by address would be stale.
  const auto refill = [&](Image& image, float dx) {
    std::vector<uint8_t> pixels = scene.gray({std::trunc(dx), 0});
    // A fraction stands for a picture that differs in the window's very last pixel only.
    if (dx != std::trunc(dx)) pixels.back() ^= 0x80;
    std::copy(pixels.begin(), pixels.end(), image.writableData());
  };

  PhaseCorrelator reused(640);
  // Neighbouring pairs share pictures in different roles: the second becomes the first, the first
  // stays, both swap, or both are equal. 2.5 after 2 and 4.5 after 4 differ in one pixel only,
  // which a partial comparison would miss.
  const float pairs[][2] = {{0, 2}, {2, 5}, {2, 7}, {7, 2}, {2, 2}, {2.5f, 4}, {9, 4}, {4, 4.5f}};
  for (const auto& pair : pairs) {
    refill(*a, pair[0]);
    refill(*b, pair[1]);
    PhaseCorrelator fresh(640);
    ASSERT_TRUE(fresh.setSize(size) && fresh.predict(a.get(), b.get()));
    ASSERT_TRUE(reused.setSize(size) && reused.predict(a.get(), b.get()));
    // The comparison is exact, so a reused correlator must repeat the arithmetic of a fresh one to
    // the last bit.
    EXPECT_EQ(reused.prediction().translation(), fresh.prediction().translation());
    EXPECT_EQ(reused.confidence(), fresh.confidence());
  }

  // The images stay 100 by 90 while 64 by 64 is announced. The expected shift is zero, so the size
  // given to the matcher does not matter.
  ASSERT_TRUE(reused.setSize({64, 64}) && reused.predict(a.get(), a.get()));
  EXPECT_THAT(reused.prediction(), ShiftsBy(0, 0, size, 0.01));
}

TEST(PhaseCorrelator, CarriesNothingOverToAnotherSize) {
  PhaseCorrelator reused(640);
  for (const Size size : {Size(64, 48), Size(48, 64), Size(96, 80), Size(32, 32)}) {
    // The same leading bytes each time, so that a stale spectrum would be taken for this window's.
    const std::vector<uint8_t> pixels = test::Random(1).bytes(size_t{size.width} * size.height);
    const ImagePtr a = test::grayImage(pixels, size);
    const ImagePtr b = test::grayImage(rolled(pixels, size, 3, -2), size);
    ASSERT_TRUE(reused.setSize(size) && reused.predict(a.get(), b.get()));
    EXPECT_THAT(reused.prediction(), ShiftsBy(3, -2, size, 0.01));

    const ImagePtr black = test::grayImage(std::vector<uint8_t>(pixels.size()), size);
    // Going to another size and back must drop what was kept. Black holds no shift to find, so a
    // spectrum of the earlier picture surviving the two changes would show up as a success.
    ASSERT_TRUE(reused.setSize({16, 16}) && reused.setSize(size));
    EXPECT_FALSE(reused.predict(black.get(), b.get()));
    // The failure just before must not stick either: the textured pair has to work again without
    // another setSize.
    ASSERT_TRUE(reused.predict(a.get(), b.get()));
  }
}

TEST(PhaseCorrelator, FailsWithoutAPeakAndKeepsItsLastPrediction) {
  const Size size(160, 120);
  const Scene scene(size.width, size.height, 4);
  PhaseCorrelator correlator(640);
  ASSERT_TRUE(correlator.setSize(size));
  ASSERT_TRUE(correlator.predict(sceneImage(scene).get(), sceneImage(scene, {4, 0}).get()));

  test::Random random(4);
  // Each call draws new bytes, so the two pictures are unrelated and their correlation has no
  // distinct peak.
  const auto noise = [&] { return test::grayImage(random.bytes(160 * 120), size); };
  EXPECT_FALSE(correlator.predict(noise().get(), noise().get()));
  // Confidence falls to zero with the failed attempt, whereas the prediction still holds the shift
  // by 4 pixels from before.
  EXPECT_EQ(correlator.confidence(), 0);
  EXPECT_THAT(correlator.prediction(), ShiftsBy(4, 0, size, 0.1));
}

TEST(PhaseCorrelator, FailsOnUniformImages) {
  PhaseCorrelator correlator(640);
  // Sides full of threes are those whose transform rounds the most.
  for (const Size size : {Size(160, 120), Size(540, 486)}) {
    ASSERT_TRUE(correlator.setSize(size));
    for (const uint8_t value : {0, 77, 255}) {
      const ImagePtr flat = test::flatImage(size, value);
      EXPECT_FALSE(correlator.predict(flat.get(), flat.get())) << int{value};
    }
  }
}

TEST(PhaseCorrelator, RefusesWhatItCannotTransform) {
  const ImagePtr image = sceneImage(Scene(64, 64, 5));
  PhaseCorrelator correlator(640);
  EXPECT_FALSE(correlator.predict(image.get(), image.get()));
  ASSERT_TRUE(correlator.setSize({64, 64}));
  // The first refusal must also cancel the 64 by 64 accepted above, or predict would go on with
  // it. 7 by 7 comes twice because asking again for a refused size must not pass as an unchanged
  // one.
  for (const Size size : {Size(0, 0), Size(1, 100), Size(100, 0), Size(7, 7), Size(7, 7)}) {
    EXPECT_FALSE(correlator.setSize(size)) << size.width << " x " << size.height;
    EXPECT_FALSE(correlator.predict(image.get(), image.get()));
  }
  EXPECT_FALSE(PhaseCorrelator(0).setSize({64, 64}));

  const test::LogCapture log;
  ASSERT_TRUE(correlator.setSize({64, 64}));
  EXPECT_FALSE(correlator.predict(image.get(), nullptr));
  // One missing row is enough for a refusal: 64 by 63 against the announced 64 by 64.
  EXPECT_FALSE(correlator.predict(image.get(), test::flatImage({64, 63}, 0).get()));
  EXPECT_TRUE(log.contains("spectrum: Image dimesions too small for spectrum calculation\n"));

  // At twice the announced sides the picture has to be scaled down first, and that is the step
  // which fails for this format.
  const ImagePtr unscalable = blankImage(128, 128, media::FORMAT_YV16);
  EXPECT_FALSE(correlator.predict(unscalable.get(), unscalable.get()));
  EXPECT_TRUE(log.contains("spectrum: Input image cannot be scaled\n"));
}

TEST(PhaseCorrelator, GivesFiniteResultsAtEverySmallSize) {
  test::Random random(6);
  PhaseCorrelator correlator(16);
  for (int width = 1; width <= 36; ++width) {
    for (int height = 1; height <= 36; ++height) {
      const Size size(width, height);
      const ImagePtr image =
          test::grayImage(random.bytes(static_cast<size_t>(width) * height), size);
      // Refusing is allowed only while the shorter side is below 12; from 12 by 12 on, both calls
      // must succeed. A result that is not a number fails the matcher, as its comparisons are then
      // false.
      if (!correlator.setSize(size) || !correlator.predict(image.get(), image.get())) {
        EXPECT_LT(std::min(width, height), 12);
        continue;
      }
      EXPECT_THAT(correlator.prediction(), ShiftsBy(0, 0, size, 0.5));
    }
  }
}

TEST(PhaseCorrelator, MeasuresARegionAlone) {
  const Size size(300, 140);
  const Scene scene(size.width, size.height, 7);
  std::vector<uint8_t> split = scene.gray({6, 2});
  const std::vector<uint8_t> rightHalf = scene.gray({-4, 8});
  // Columns 0 to 149 move by (6, 2) and the rest by (-4, 8), so a region that picked up the other
  // half would miss its expected shift.
  for (size_t i = 0; i < split.size(); ++i) {
    if (i % size.width >= 150) split[i] = rightHalf[i];
  }
  const ImagePtr a = sceneImage(scene);
  const ImagePtr b = test::grayImage(split, size);
  PhaseCorrelator correlator(64);
  EXPECT_FALSE(correlator.predictInRegion(a.get(), b.get(), {0, 0}, {140, 140}));
  ASSERT_TRUE(correlator.setSize(size));

  ASSERT_TRUE(correlator.predictInRegion(a.get(), b.get(), {0, 0}, {140, 140}));
  EXPECT_THAT(correlator.prediction(), ShiftsBy(6, 2, size, 0.3));
  // The two points are opposite corners: from 280 to 322 and from -10 to 22 make a region of 42 by
  // 32 that reaches past the right and upper borders and is still accepted.
  ASSERT_TRUE(correlator.predictInRegion(a.get(), b.get(), {280, -10}, {322, 22}));
  EXPECT_THAT(correlator.prediction(), ShiftsBy(-4, 8, size, 0.3));

  const ImagePtr small = test::flatImage({63, 100}, 0);
  // One pixel less than 42 by 32 in either direction is refused.
  EXPECT_FALSE(correlator.predictInRegion(a.get(), b.get(), {0, 0}, {41, 32}));
  EXPECT_FALSE(correlator.predictInRegion(a.get(), b.get(), {0, 0}, {42, 31}));
  EXPECT_FALSE(correlator.predictInRegion(a.get(), small.get(), {0, 0}, {60, 60}));
  EXPECT_FALSE(correlator.predictInRegion(small.get(), small.get(), {0, 0}, {60, 60}));
  // Unlike a search that finds no peak, these refusals leave the confidence of the last
  // measurement alone.
  EXPECT_GT(correlator.confidence(), 0);
}

TEST(PhaseCorrelator, AddsItsShiftAtTheDepthOfATransform) {
  const Size size(100, 80);
  const Scene scene(size.width, size.height, 8);
  PhaseCorrelator correlator(640);
  ASSERT_TRUE(correlator.setSize(size));
  // A turn by 60 degrees about x leaves (0, 0, 1) at depth 0.5, and the translation adds 2.
  RigidTransform tilted;
  tilted.setQuaternionTranslation({0.5f, 0, 0, std::sqrt(0.75f)}, {1, -1, 2});

  ASSERT_TRUE(correlator.predict(sceneImage(scene).get(), sceneImage(scene, {10, -4}).get()));
  const RigidTransform composed = correlator.composeWith(tilted);
  // The depth is 0.5 + 2 = 2.5. The shift is 10 / 100 = 0.1 and -4 / 100 = -0.04 of the longer
  // side, so x becomes 1 + 0.25 and y becomes -1 - 0.1, while z and the rotation stay.
  EXPECT_LT((composed.translation() - Vector3f{1.25f, -1.1f, 2}).norm(), 0.005f);
  EXPECT_FLOAT_EQ(composed.quaternion().x, 0.5f);

  ASSERT_TRUE(correlator.predict(sceneImage(scene).get(), sceneImage(scene).get()));
  EXPECT_EQ(correlator.composeWith(tilted).translation(), tilted.translation());
}

}  // namespace
}  // namespace vopa
