#include "vision/features/InvariantFAST_Detector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "base/core/FailingAllocation.h"
#include "base/math/scalar.h"
#include "support/Images.h"
#include "support/Random.h"
#include "vision/features/pictures.h"
#include "vision/features/scaleSpace.h"

namespace vopa::test {
namespace {

constexpr FastSettings kRanked = {.gridCells = -1, .orientationEnabled = true};
constexpr PyramidSettings kReduced = {.topWidth = 80, .bottomWidth = 200, .scale = 1.8f};

const Scene& scene() {
  static const Scene kScene(640, 480, 7);
  return kScene;
}

std::map<int, int> countByScaleCode(const std::vector<Keypoint>& keypoints) {
  std::map<int, int> counts;
  for (const Keypoint& keypoint : keypoints) ++counts[keypoint.scaleCode];
  return counts;
}

/// A bright Gaussian spot in the middle of a dark image.
ImagePtr spot(double sigma) {
  ImagePtr image = flatImage(256, 256, 0);
  uint8_t* pixels = image->writableData();
  for (int i = 0; i < 256 * 256; ++i) {
    const double distance = std::hypot(i % 256 - 128, i / 256 - 128) / sigma;
    pixels[i] = static_cast<uint8_t>(250 * std::exp(-distance * distance / 2));
  }
  return image;
}

TEST(InvariantFAST, BuildsLayersASquareRootOfTwoApart) {
  struct Case {
    PyramidSettings pyramid;
    Size image;
    std::vector<int> widths;
  };
  for (const Case& c : {Case{kReduced, {640, 480}, {160, 113, 80}},
                        {kReduced, {200, 200}, {200, 141, 100, 70, 50}},
                        {kReduced, {80, 60}, {80}},
                        {kReduced, {900, 6}, {}},
                        {{.topWidth = 300, .bottomWidth = 200}, {640, 480}, {640, 453, 320}},
                        {{.topWidth = 0}, {640, 480}, {640, 453, 320, 226, 160, 113, 80, 56, 40}},
                        {{.topWidth = 0}, {400, 14}, {400, 283, 200}}}) {
    InvariantFAST_Detector detector({}, c.pyramid);
    std::vector<int> widths;
    for (const PyramidLayer& layer :
         detector.buildLayers(flatImage(c.image.width, c.image.height, 0).get())) {
      widths.push_back(layer.image->width());
      EXPECT_NEAR(static_cast<float>(c.image.width) * layer.scaleFactor, widths.back(), 1);
      EXPECT_NEAR(layer.factor * layer.scaleFactor, 1, 1e-5);
    }
    EXPECT_EQ(widths, c.widths);
  }
}

TEST(InvariantFAST, PlacesKeypointsInInputPixelsAndMovesThemTowardsTheArc) {
  struct Case {
    bool oriented, bright;
    Point expected;
  };
  // The corner is pixel (20, 10) of the one layer, which is a quarter of the size.
  for (const Case& c :
       {Case{false, true, {82, 42}}, {true, true, {79, 39}}, {true, false, {79, 39}}}) {
    const ImagePtr image = flatImage(160, 120, c.bright ? 200 : 55);
    paint(*image, {80, 40, 160, 120}, c.bright ? 100 : 155);
    paint(*image, {80, 40, 84, 44}, c.bright ? 90 : 165);
    InvariantFAST_Detector detector({.gridCells = -1, .orientationEnabled = c.oriented},
                                    {.topWidth = 40, .bottomWidth = 40, .scale = 2});
    const std::vector<Keypoint> keypoints = detectIn(image, detector, 10);
    ASSERT_EQ(positionsOf(keypoints), std::vector{c.expected});
    EXPECT_EQ(keypoints[0].scaleCode, keypointScaleCode(8));
    EXPECT_EQ(keypoints[0].orientation, !c.oriented ? 0 : c.bright ? -23562 : 7854);
  }
}

TEST(InvariantFAST, SharesTheKeypointsAmongTheLayers) {
  const ImagePtr image = sceneImage(scene());
  for (const int32_t shiTomasiThreshold : {0, 8}) {
    for (const int32_t gridCells : {-1, 0, 20}) {
      InvariantFAST_Detector detector(
          {.shiTomasiThreshold = shiTomasiThreshold, .gridCells = gridCells}, kReduced);
      std::map<int, int> counts = countByScaleCode(detectIn(image, detector, 150));
      ASSERT_EQ(counts.size(), 3u);
      for (const int code : {9060, 9572, 10084}) {
        EXPECT_NEAR(counts[code], 48, 8) << gridCells << ", " << shiTomasiThreshold;
      }
    }
  }
}

TEST(InvariantFAST, PassesAnUnusedShareOnToTheFinerLayers) {
  const ImagePtr image = sceneImage(scene());
  InvariantFAST_Detector detector({.gridCells = 20}, kReduced);
  std::map<int, int> all = countByScaleCode(detectIn(image, detector, UINT32_MAX));
  const int share = all[10084] + 20;
  ASSERT_GT(all[9572], share + 10);
  EXPECT_EQ(countByScaleCode(detectIn(image, detector, 3 * share))[9572], share + 10);
}

TEST(InvariantFAST, KeypointsFollowAShift) {
  InvariantFAST_Detector detector(kRanked, kReduced);
  const std::vector<Keypoint> before = detectIn(sceneImage(scene()), detector, 600);
  const std::vector<Keypoint> after = detectIn(sceneImage(scene(), {13, -7}), detector, 600);
  ASSERT_GT(before.size(), 400u);
  size_t repeated = 0;
  for (const Keypoint& a : before) {
    repeated += std::any_of(after.begin(), after.end(), [&](const Keypoint& b) {
      return a.kind == b.kind && a.scaleCode == b.scaleCode &&
             std::hypot(b.x - a.x - 13, b.y - a.y + 7) <= 8;
    });
  }
  EXPECT_GT(repeated, before.size() / 2);
}

TEST(InvariantFAST, OnlyALargeClosedContourConfinesDetection) {
  for (const auto& [block, confines] :
       {std::pair(Rect(40, 40, 120, 100), true), {{40, 40, 70, 100}, false}}) {
    const ImagePtr image = flatImage(160, 120, 30);
    paint(*image, block, 150);
    const std::vector<Point> dots = {{55, 70}, {140, 70}};
    for (const Point dot : dots) paint(*image, Rect::fromPointAndSize(dot, {1, 1}), 255);
    InvariantFAST_Detector detector({.gridCells = -1}, {.topWidth = 160});
    const std::vector<Point> expected(dots.begin(), dots.end() - confines);
    EXPECT_EQ(positionsOf(detectIn(image, detector, 100)), expected);
  }
}

TEST(InvariantFAST, RejectedCandidatesStayOutWhenAKeptOneScoresZero) {
  const ImagePtr image = sceneImage(scene());
  InvariantFAST_Detector detector({.shiTomasiThreshold = 1000000, .gridCells = -1}, kReduced);
  EXPECT_TRUE(detectIn(image, detector, 30).empty());
}

TEST(InvariantFAST, ScoresEqualToTheCutAreDroppedWithoutAGrid) {
  const ImagePtr image = flatImage(60, 40, 0);
  paint(*image, {10, 10, 11, 11}, 16);
  paint(*image, {40, 20, 41, 21}, 17);
  InvariantFAST_Detector detector({.initialThreshold = 15}, {});
  EXPECT_EQ(positionsOf(detectIn(image, detector, 10)), (std::vector<Point>{{40, 20}}));
}

TEST(InvariantFAST, OtherStatusesDetectInOneLevel) {
  const ImagePtr image = sceneImage(scene());
  InvariantFAST_Detector detector({}, {});
  FastDetector plain({});
  RegionOfInterest& roi = *detector.regionOfInterest();
  roi.set(0, 0, 399, 300);
  roi.enabled = true;
  EXPECT_EQ(countByScaleCode(detectIn(image, detector, 100, 1)).begin()->first, kUnitScaleCode);
  EXPECT_TRUE(roi.enabled);

  roi.right = 400;
  std::vector<Point> expected = positionsOf(detectIn(image->level(1), plain, 100, 1));
  for (Point& point : expected) point = {2 * point.x, 2 * point.y};
  const std::vector<Keypoint> keypoints = detectIn(image, detector, 100, 1);
  ASSERT_EQ(positionsOf(keypoints), expected);
  EXPECT_EQ(keypoints.at(0).scaleCode, keypointScaleCode(2));
  EXPECT_FALSE(roi.enabled);
}

TEST(InvariantFAST, ScaleSpaceFindsASpotStrongestAtItsOwnScale) {
  InvariantFAST_Detector detector({.mode = FastSuppression::kCluster},
                                  {.topWidth = 16, .scale = -1});
  for (const float sigma : {1.3f, 2.0f, 3.0f, 4.0f, 6.0f, 9.0f}) {
    const std::vector<Keypoint> keypoints = detectIn(spot(sigma), detector, 100);
    ASSERT_FALSE(keypoints.empty());
    const Keypoint& best = *std::max_element(keypoints.begin(), keypoints.end(),
                                             [](auto& a, auto& b) { return a.score < b.score; });
    const float scale = keypointScale(best.scaleCode);
    EXPECT_LT(std::abs(std::log2(scale / sigma)), 0.5f) << "a layer or more from " << sigma;
    EXPECT_LE(std::hypot(best.x - 128, best.y - 128), scale) << sigma;
  }
}

TEST(InvariantFAST, ScaleSpaceGivesEachLayerASmallerBudgetAndTheCutOfTheOneBefore) {
  const ImagePtr image = sceneImage(scene());
  InvariantFAST_Detector detector({}, {.topWidth = 80, .bottomWidth = 200, .scale = -1});
  const std::vector<PyramidLayer> layers = detector.buildLayers(image.get());
  ASSERT_EQ(layers.size(), 3u);
  // 1.2 times the number wanted, shared 3 : 2 : 1.
  for (const uint32_t share : {5u, 20u, 60u}) {
    FastDetector cutter({});
    uint8_t cut = cutter.threshold();
    size_t peaks = 0;
    for (uint32_t i = 0; i < 3; ++i) {
      const FastCandidates corners =
          FastKernel(9).findCorners(layers[i].region.pixels, cut, FastSuppression::kNonMaximum);
      cutter.chooseScoreCut(corners, (3 - i) * share);
      cut = cutter.scoreCut();
      for (const FastCandidate& corner : corners) {
        peaks += corner.score > cut && peakFactor(FastKernel(9), layers, i, corner);
      }
    }
    EXPECT_GT(peaks, share);
    EXPECT_EQ(detectIn(image, detector, 5 * share).size(), peaks) << share;
  }
}

TEST(InvariantFAST, ScaleSpaceKeepsOnlyPeaksAndInterpolatesThem) {
  const auto peakOf = [](std::array<int, 3> scores, size_t index) {
    constexpr int16_t kDots[] = {20, 14, 10};
    std::vector<PyramidLayer> layers(3);
    for (int i = 0; i < 3; ++i) {
      layers[i].image = flatImage(40, 40, 0);
      paint(*layers[i].image, Rect::fromPointAndSize({kDots[i], kDots[i]}, {1, 1}), scores[i] + 1);
      layers[i].factor = static_cast<float>(1 << i);
      layers[i].region.circle = fastCircleOffsets(40);
    }
    const FastCandidate dot = {kDots[index], kDots[index], static_cast<uint8_t>(scores[index])};
    return peakFactor(FastKernel(9), layers, index, dot);
  };
  // On the parabola 200 - 16 (factor - 2.25)^2.
  EXPECT_EQ(peakOf({175, 199, 151}, 1), 2.25f);
  EXPECT_EQ(peakOf({199, 199, 151}, 1), std::nullopt);
  EXPECT_EQ(peakOf({175, 199, 199}, 1), std::nullopt);
  EXPECT_EQ(peakOf({175, 199, 200}, 2), 4.0f);
  EXPECT_EQ(peakOf({175, 199, 199}, 2), std::nullopt);
  EXPECT_EQ(peakOf({175, 100, 100}, 0), std::nullopt) << "the inner ring sees a dot as well";
}

TEST(InvariantFAST, LayerWalkGivesInputPixelsWhateverTheFirstLayer) {
  const ImagePtr image = sceneImage(scene());
  InvariantFAST_Detector detector({}, kReduced);
  std::vector<Keypoint> reduced(3);
  std::vector<Keypoint> whole;
  const int32_t count = detector.detectInImage(image->level(2).get(), reduced, 0);
  ASSERT_EQ(count, static_cast<int32_t>(reduced.size()));
  ASSERT_GT(count, 100);
  detector.detectInImage(image.get(), whole, 0);

  std::map<int, int> perCell;
  size_t same = 0;
  for (const Keypoint& a : whole) {
    EXPECT_LE(++perCell[std::min(a.y / 68, 6) * 7 + std::min(a.x / 91, 6)], 7);
    EXPECT_EQ(a.scaleCode, 9060 + 512 * a.layer);
    same += std::any_of(reduced.begin(), reduced.end(), [&](const Keypoint& b) {
      return a.position() == Point(4 * b.x + 2, 4 * b.y + 2) && a.score == b.score &&
             a.orientation == b.orientation;
    });
  }
  // The two grids round differently, which changes the fate of a few weak corners.
  EXPECT_GT(same, whole.size() * 9 / 10);
  EXPECT_EQ(detector.detectInImage(image->level(3).get(), whole, 0), 0) << "a single layer";
}

TEST(InvariantFAST, LayerWalkAveragesAnglesTheShortWayRoundUntilTheyDisagree) {
  const auto walkRamps = [](std::initializer_list<Point> slopes) {
    std::vector<PyramidLayer> layers;
    for (const Point slope : slopes) {
      PyramidLayer& layer = layers.emplace_back();
      layer.image = flatImage(7, 7, 0);
      uint8_t* pixels = layer.image->writableData();
      for (int i = 0; i < 49; ++i) pixels[i] = 128 + slope.x * (i % 7 - 3) + slope.y * (i / 7 - 3);
      layer.region = {{pixels, 7, 7, 7}, {}, fastCircleOffsets(7)};
    }
    return walkLayers(FastKernel(9), layers, {3, 3, 20});
  };
  const float mean = kPi - (std::atan(0.3f) - std::atan(0.1f)) / 2;
  EXPECT_NEAR(walkRamps({{-10, 3}, {-10, -1}}).value().orientation, mean, 1e-4);
  EXPECT_NEAR(walkRamps({{-10, -3}, {-10, 1}, {0, 10}, {-10, 1}}).value().orientation, -mean, 1e-4);
  EXPECT_FALSE(walkRamps({{10, 0}, {10, 6}}));
}

TEST(InvariantFAST, UpdatesItsThresholdFromKeypoints) {
  std::vector<Keypoint> keypoints(10);
  for (int i = 1; i < 10; ++i) keypoints[i].score = static_cast<int16_t>(20 * i);
  for (const auto& [wanted, threshold] :
       {std::pair(2, 120), {8, 2}, {9, 15}, {11, 15}, {12, 12}, {0, 12}}) {
    InvariantFAST_Detector detector({.tolerance = 1}, {});
    detector.updateThresholdFromKeypoints(keypoints, wanted);
    EXPECT_EQ(detector.threshold(), threshold) << wanted;
  }
}

TEST(InvariantFAST, DescribesItself) {
  EXPECT_EQ(InvariantFAST_Detector(kRanked, kReduced).description(),
            "FAST-9 with adaptive threshold 15, top layer width 80, bottom layer width 200");
  EXPECT_EQ(InvariantFAST_Detector({}, {.topWidth = 10}).description(),
            "FAST-9 with adaptive threshold 15, top layer width 13");
}

TEST(InvariantFAST, ReadsEveryFormatAsGray) {
  InvariantFAST_Detector detector(kRanked, kReduced);
  const Scene small(320, 240, 2);
  for (const auto format :
       {media::FORMAT_RGBA32, media::FORMAT_RGB24, media::FORMAT_BGRA32, media::FORMAT_YUV420P}) {
    const ImagePtr image = sceneImage(small, {}, format);
    const ImagePtr gray = image->converted(media::FORMAT_GRAY8)->clone();
    const std::vector<Point> positions = positionsOf(detectIn(image, detector, 300));
    EXPECT_GT(positions.size(), 200u);
    EXPECT_EQ(positions, positionsOf(detectIn(gray, detector, 300))) << format;
  }
}

TEST(InvariantFAST, FindsNothingInUnusableImages) {
  InvariantFAST_Detector detector({}, {});
  FastDetector plain({});
  for (const ImagePtr& image :
       {ImagePtr(), blankImage(0, 0, media::FORMAT_GRAY8), flatImage(1, 1, 0),
        Image::wrap(nullptr, 99, 99, media::FORMAT_GRAY8), noiseImage({32768, 8}, 1)}) {
    std::vector<Keypoint> keypoints(1);
    EXPECT_EQ(detector.detectInImage(image.get(), keypoints, 10), 0);
    EXPECT_TRUE(detectIn(image, detector, 10).empty());
    EXPECT_TRUE(detectIn(image, detector, 10, 1).empty());
    EXPECT_TRUE(detectIn(image, plain, 10).empty());
  }
}

TEST(InvariantFAST, StaysInsideTheImageWhateverTheSettings) {
  Random random(4);
  const auto oneOf = [&](std::initializer_list<int> values) {
    return values.begin()[random.integer(0, static_cast<int>(values.size()) - 1)];
  };
  size_t found = 0;
  for (int i = 0; i < 400; ++i) {
    InvariantFAST_Detector detector(
        {static_cast<uint32_t>(oneOf({9, 12, 144})), static_cast<int16_t>(oneOf({-9, 0, 8})),
         oneOf({0, 0, 5}), oneOf({INT32_MIN, 0, INT32_MAX}), oneOf({-1, 0, 1, 2, 25, INT32_MAX}),
         static_cast<FastSuppression>(oneOf({0, 1})), i % 2 == 0,
         static_cast<uint8_t>(oneOf({0, 15, 255}))},
        {static_cast<uint16_t>(oneOf({0, 30, 65535})), static_cast<uint16_t>(oneOf({0, 40, 65535})),
         static_cast<float>(oneOf({-1, 0, 2}))});
    for (int frame = 0; frame < 3; ++frame) {
      const Size size = {oneOf({5, 7, 23, 61, 401}), oneOf({7, 14, 45})};
      const ImagePtr image = noiseImage(size, i);
      std::vector<Keypoint> keypoints =
          detectIn(image, detector, oneOf({0, 1, 50, -1}), oneOf({0, 1}));
      if (frame == 0) detector.detectInImage(image.get(), keypoints, 0);
      for (const Keypoint& keypoint : keypoints) {
        ASSERT_TRUE(keypoint.x > 0 && keypoint.x < size.width && keypoint.y > 0 &&
                    keypoint.y < size.height);
      }
      found += keypoints.size();
    }
  }
  EXPECT_GT(found, 5000u);
}

TEST(InvariantFAST, AddsNoKeypointsWhenMemoryRunsOut) {
  const ImagePtr image = sceneImage(Scene(100, 80, 1));
  InvariantFAST_Detector detector({.gridCells = 20}, {});
  const std::vector<Point> expected = positionsOf(detectIn(image, detector, 50));
  int failures = 0;
  for (bool failed = true; failed; ++failures) {
    const FramePtr frame = makeRef<Frame>();
    frame->setImage(image->clone());
    {
      const FailingAllocation allocation(failures);
      EXPECT_EQ(detector.detect(frame.get(), 50), 0);
      failed = allocation.happened();
    }
    // Some failures, such as that of a sort's spare buffer, cost only time.
    if (frame->keypoints.empty()) detector.detect(frame.get(), 50);
    ASSERT_EQ(positionsOf(frame->keypoints), expected) << failures;
  }
  EXPECT_GT(failures, 20);
}

}  // namespace
}  // namespace vopa::test
