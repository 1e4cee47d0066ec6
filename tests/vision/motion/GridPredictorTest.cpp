#include "vision/motion/GridPredictor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "support/Images.h"
#include "support/LogCapture.h"
#include "support/Random.h"
#include "vision/motion/MutualInfoPredictor.h"
#include "vision/motion/shifts.h"

namespace vopa {
namespace {

using test::Scene;
using test::sceneImage;
using test::ShiftsBy;

constexpr float kDegree = std::numbers::pi_v<float> / 180;

/// The roll of the content from the first image to the second: the prediction turns it back.
float rollOf(const RigidTransform& prediction) {
  return -std::atan2(prediction.rotation()(0, 1), prediction.rotation()(0, 0));
}

/// `background` with the cells of a `gridSize` grid for which `isTaken(index)` from `foreground`.
template <class Predicate>
ImagePtr mosaic(std::vector<uint8_t> background, const std::vector<uint8_t>& foreground, Size size,
                int gridSize, Predicate isTaken) {
  for (int i = 0; i < size.width * size.height; ++i) {
    const int row = i / size.width * gridSize / size.height;
    const int column = i % size.width * gridSize / size.width;
    if (isTaken(row * gridSize + column)) background[i] = foreground[i];
  }
  return test::grayImage(background, size);
}

TEST(GridPredictor, FindsShiftsOfBothSignsAndARoll) {
  struct Preset {
    const GridPredictorSettings* settings;
    float pixels;
    float degrees;
  };
  const test::View views[] = {
      {}, {-16, -16}, {30, -7, kDegree}, {-30, 21, -kDegree}, {2.5f, 30, 0.5f * kDegree}};
  for (const Size size : {Size(640, 480), Size(1024, 768)}) {
    const Scene scene(size.width, size.height, 1);
    const ImagePtr a = sceneImage(scene);
    for (const test::View& view : views) {
      const ImagePtr b = sceneImage(scene, view);
      for (const Preset preset : {Preset{&kPhaseCorrelationGrid, 0.7f, 0.15f},
                                  Preset{&kMutualInformationGrid, 1.3f, 0.25f}}) {
        SCOPED_TRACE(testing::Message() << size.width << " wide, grid of "
                                        << preset.settings->gridSize << ", dx " << view.dx);
        GridPredictor predictor(preset.settings);
        ASSERT_TRUE(predictor.setSize(size));
        ASSERT_TRUE(predictor.predict(a.get(), b.get()));
        EXPECT_THAT(predictor.prediction(), ShiftsBy(view.dx, view.dy, size, preset.pixels));
        EXPECT_NEAR(rollOf(predictor.prediction()) / kDegree, view.roll / kDegree, preset.degrees);
        EXPECT_GT(predictor.confidence(), 0.8f);
      }
    }
  }
}

TEST(GridPredictor, CountsOnlyTheCellsThatAgree) {
  const Size size(320, 240);
  const Scene scene(size.width, size.height, 2);
  const ImagePtr a = sceneImage(scene);
  const ImagePtr b =
      mosaic(scene.gray(), scene.gray({6, 0}), size, 5, [](int cell) { return cell % 5 == 0; });

  GridPredictorSettings settings = kMutualInformationGrid;
  for (const float minInlierRatio : {0.79f, 0.8f}) {
    settings.minInlierRatio = minInlierRatio;
    GridPredictor predictor(&settings);
    ASSERT_TRUE(predictor.setSize(size));
    EXPECT_EQ(predictor.predict(a.get(), b.get()), minInlierRatio < 0.8f);
    EXPECT_EQ(predictor.confidence(), 0.8f);
    EXPECT_NEAR(rollOf(predictor.prediction()), 0, 1e-5);
  }
}

TEST(GridPredictor, NeedsThreeCellsAndAQuarterOfTheGrid) {
  struct Case {
    int gridSize;
    int texturedCells;
    bool succeeds;
  };
  const Size size(160, 160);
  const std::vector<uint8_t> picture = Scene(size.width, size.height, 3).gray();
  for (const Case c : {Case{5, 6, false}, Case{5, 7, true}, Case{2, 2, false}, Case{2, 3, true}}) {
    GridPredictorSettings settings = kMutualInformationGrid;
    settings.gridSize = c.gridSize;
    const ImagePtr image = mosaic(std::vector<uint8_t>(picture.size()), picture, size, c.gridSize,
                                  [&](int cell) { return cell < c.texturedCells; });
    GridPredictor predictor(&settings);
    ASSERT_TRUE(predictor.setSize(size));
    EXPECT_EQ(predictor.predict(image.get(), image.get()), c.succeeds) << c.texturedCells;
  }
}

TEST(GridPredictor, HasNoConfidenceWhenEveryCellIsOnlyJustReliable) {
  // The four cells are alike and equally far from the centre, so each weighs exactly the mean.
  const std::vector<uint8_t> tile = Scene(32, 32, 7).gray();
  std::vector<uint8_t> tiled(size_t{64} * 64);
  for (size_t i = 0; i < tiled.size(); ++i) tiled[i] = tile[i / 64 % 32 * 32 + i % 32];
  const ImagePtr cell = test::grayImage(tile, {32, 32});
  const ImagePtr image = test::grayImage(tiled, {64, 64});

  GridPredictorSettings settings = kMutualInformationGrid;
  MutualInfoPredictor cellPredictor(settings.subSize, settings.subLevel, settings.subSearchRange);
  ASSERT_TRUE(cellPredictor.predict(cell.get(), cell.get()));
  settings.gridSize = 2;
  settings.minReliability = cellPredictor.confidence() * std::exp(-1.1f / 4);
  settings.minRetryConfidence = 100;

  GridPredictor predictor(&settings);
  ASSERT_TRUE(predictor.setSize(image->size()));
  EXPECT_FALSE(predictor.predict(image.get(), image.get()));
  EXPECT_EQ(predictor.confidence(), 0);
}

TEST(GridPredictor, StartsFromNoShiftWhenTheWholeImageIsUnsure) {
  const Size size(128, 96);
  // One white pixel in ten carries about 0.3 nats; one in two carries 0.7.
  for (const auto& [oneIn, start] : {std::pair{10, "(0,0)"}, {2, "(8,0)"}}) {
    std::vector<uint8_t> pixels = test::Random(8).bytes(size_t{size.width} * size.height + 8);
    for (uint8_t& value : pixels) value = value % oneIn == 0 ? 255 : 0;
    const ImagePtr a = test::grayImage({pixels.begin() + 8, pixels.end()}, size);
    const ImagePtr b = test::grayImage(pixels, size);
    GridPredictorSettings settings = kMutualInformationGrid;
    settings.mainLevel = 0;
    settings.mainSearchRange = 0.07f;
    settings.subLevel = 0;
    settings.subSearchRange = 0.45f;

    GridPredictor predictor(&settings);
    const test::LogCapture log;
    ASSERT_TRUE(predictor.setSize(size) && predictor.predict(a.get(), b.get()));
    EXPECT_TRUE(log.contains(std::string("Translation: ") + start));
  }
}

TEST(GridPredictor, RetriesFromTheRunnerUpOnlyWhenThatIsConfident) {
  const Size size(160, 120);
  const Scene scene(size.width, size.height, 4);
  const ImagePtr a = sceneImage(scene);
  const ImagePtr b = sceneImage(scene, {12, 0});
  GridPredictorSettings settings = kMutualInformationGrid;
  settings.minReliability = 100;
  for (const int passes : {1, 2}) {
    settings.minRetryConfidence = passes == 2 ? 0.1f : 100;
    GridPredictor predictor(&settings);
    const test::LogCapture log;
    ASSERT_TRUE(predictor.setSize(size));
    EXPECT_FALSE(predictor.predict(a.get(), b.get()));
    EXPECT_EQ(log.count("gridElaboration: Translation: (12,0)\n"), 1);
    EXPECT_EQ(log.count("Reliability of grid translations is too small\n"), passes);
  }
}

TEST(GridPredictor, ReportsAGridThatCannotBeLaid) {
  const ImagePtr image = sceneImage(Scene(64, 48, 5));
  const auto errorsOf = [&](GridPredictorSettings settings, uint32_t gridSize, Size announced) {
    settings.gridSize = gridSize;
    GridPredictor predictor(&settings);
    const test::LogCapture log;
    predictor.setSize(announced);
    EXPECT_FALSE(predictor.predict(image.get(), image.get()));
    return testing::PrintToString(log.lines());
  };
  using testing::HasSubstr;
  EXPECT_THAT(errorsOf(kPhaseCorrelationGrid, 4, {16, 16}),
              HasSubstr("setSize: failed to set size to subpredictor"));
  EXPECT_THAT(errorsOf(kMutualInformationGrid, 0x10000, {64, 48}),
              HasSubstr("Incorrect grid size mWidthNumber: 0, mHeightNumber: 0"));
  EXPECT_THAT(errorsOf(kMutualInformationGrid, 5, {4, 4}), HasSubstr("Zero subpredictor size"));
  EXPECT_THAT(errorsOf(kMutualInformationGrid, 50, {64, 48}),
              HasSubstr("gridElaboration: First subimage cannot be calculated for w: 0, h: 0"));
}

TEST(GridPredictor, StaysFiniteOnUnrelatedImagesOfAnySize) {
  test::Random random(6);
  for (const GridPredictorSettings* settings : {&kPhaseCorrelationGrid, &kMutualInformationGrid}) {
    GridPredictor predictor(settings);
    for (int trial = 0; trial < 60; ++trial) {
      const Size size(random.integer(1, 90), random.integer(1, 90));
      const size_t area = size_t{size.width} * size.height;
      const ImagePtr a = test::grayImage(random.bytes(area), size);
      const ImagePtr b = trial % 2 ? a : test::grayImage(random.bytes(area), size);
      predictor.setSize(size);
      const bool succeeded = predictor.predict(a.get(), b.get());
      EXPECT_EQ(succeeded, predictor.isValid());
      EXPECT_TRUE(std::isfinite(predictor.confidence() + rollOf(predictor.prediction()) +
                                predictor.prediction().translation().norm()));
    }
  }
}

}  // namespace
}  // namespace vopa
