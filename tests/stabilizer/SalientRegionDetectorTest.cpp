/*
 * Checks that the detector finds a disc of a rare colour, in frame pixels and whatever the pixel
 * format, and that the stabiliser can follow it. The detector scores a reduced picture, picks a
 * threshold and turns the values above it into a box and a centre; the last two steps are also
 * tested alone, on hand-made numbers. Each calculate() replaces the previous result, and a failed
 * one empties it. The closing test drives the whole stabiliser and compares its crops with the
 * disc's path.
 */
#include "stabilizer/SalientRegionDetector.h"

#include <gmock/gmock.h>

#include "support/Images.h"
#include "support/LogCapture.h"
#include "support/PackedPicture.h"
#include "support/Stabilizer.h"

namespace vopa::test {
namespace {

using namespace media;

void expectAround(const ObligatoryRect& region, Disc disc, double tolerance) {
  EXPECT_NEAR(region.rect.left, disc.x - disc.radius, tolerance);
  EXPECT_NEAR(region.rect.top, disc.y - disc.radius, tolerance);
  EXPECT_NEAR(region.rect.right, disc.x + disc.radius, tolerance);
  EXPECT_NEAR(region.rect.bottom, disc.y + disc.radius, tolerance);
  EXPECT_NEAR(region.centreX, disc.x, tolerance);
  EXPECT_NEAR(region.centreY, disc.y, tolerance);
}

/// A red disc on a green with `grain` levels of noise, which is the same wherever the disc lies.
PackedPicture discOnGreen(Size size, Disc disc, int grain = 0) {
  Random random(1);
  return PackedPicture::paint(size.height, size.width, [&](int y, int x) {
    // Drawn before the disc is looked at, so that every pixel uses up one random number. Drawing
    // it only outside the disc would shift the noise whenever the disc moved, and the background
    // would no longer stand still.
    const uint32_t background = rgb(40, 150 + random.integer(-grain, grain), 40);
    return disc.contains(y, x) ? rgb(220, 30, 40) : background;
  });
}

// Only loosely: a gentle gradient falls into patches, whose shades are as rare as the disc's.
TEST(SalientRegionDetectorTest, TheRegionSurroundsADiscOnANoisyGradient) {
  const Disc disc{100, 50, 18};
  const Rect box(82, 32, 118, 68);
  SalientRegionDetector detector;
  for (const PixelFormat format : {FORMAT_RGBA32, FORMAT_YUV420SP}) {
    ASSERT_TRUE(detector.calculate(discOnGradient(120, 160, disc).image(format).get()));
    const ObligatoryRect& region = detector.result();
    // Holds when the region contains the disc's whole box, 100 ± 18 by 50 ± 18, however much
    // larger the region is.
    EXPECT_EQ(Rect::intersection(region.rect, box), box);
    EXPECT_TRUE(disc.contains(region.centreY, region.centreX));
  }
}

// Noise this coarse mixes the shades, so that the patches of the background resemble each other.
TEST(SalientRegionDetectorTest, TheRegionFitsADiscOnAVeryNoisyGradient) {
  const Disc disc{100, 50, 18};
  SalientRegionDetector detector;
  ASSERT_TRUE(detector.calculate(discOnGradient(120, 160, disc, 20).image().get()));
  expectAround(detector.result(), disc, 2);
}

TEST(SalientRegionDetectorTest, TheRegionFitsADiscOnAPlainBackgroundInEveryFormat) {
  const Disc disc{100, 50, 18};
  const PackedPicture picture = discOnGreen({160, 120}, disc);
  // One detector serves all the formats in turn, so nothing kept from one picture may disturb the
  // next.
  SalientRegionDetector detector;
  for (const PixelFormat format :
       {FORMAT_RGBA32, FORMAT_YUV420SP, FORMAT_BGRA32, FORMAT_ARGB32, FORMAT_ABGR32, FORMAT_RGB24,
        FORMAT_RGB565, FORMAT_YUV420P, FORMAT_YUV420SP_WIDE}) {
    SCOPED_TRACE(formatName(format));
    ASSERT_TRUE(detector.calculate(picture.image(format).get()));
    expectAround(detector.result(), disc, 2);
  }
}

TEST(SalientRegionDetectorTest, TheRegionIsInThePixelsOfTheFrame) {
  SalientRegionDetector detector;
  for (const Size size : {Size(640, 480), Size(322, 482), Size(81, 61)}) {
    const Disc disc{size.width / 3, size.height / 2, size.width / 8};
    const PackedPicture picture = discOnGreen(size, disc);
    // Frame pixels per pixel of the reduced map, whose longer side is taken as 160. A 640 x 480
    // frame gives 4 and so a tolerance of 8; an 81 x 61 frame gives about 0.5, and the floor of 1
    // keeps its tolerance at 2.
    const double mapPixel = std::max(size.width, size.height) / 160.0;
    for (const PixelFormat format : {FORMAT_RGBA32, FORMAT_YUV420SP_WIDE}) {
      ASSERT_TRUE(detector.calculate(picture.image(format).get()));
      expectAround(detector.result(), disc, 2 * std::max(mapPixel, 1.0));
    }
  }
}

TEST(SalientRegionDetectorTest, AFailureIsLoggedAndForgetsTheLastRegion) {
  const ImagePtr good = discOnGradient(60, 80, {40, 30, 9}).image();
  // The two strips part ways at the scaling: with a short side of 1 it already fails, with 3 it
  // succeeds and the saliency fails. A conversion that gave null would show up here too, as it
  // would log the message of the first case instead.
  const std::pair<ImagePtr, const char*> kCases[] = {
      {nullptr, "Zero image\n"},
      {blankImage(0, 0, FORMAT_RGBA32), "Zero image side length\n"},
      {PackedPicture(1, 400).image(), "Scaled image was not created in saliency predictor\n"},
      {good->converted(FORMAT_Lab), "Scaled image was not created in saliency predictor\n"},
      {PackedPicture(60, 80).image(FORMAT_GRAY8), "Saliency was not calculated\n"},
      {PackedPicture(3, 400).image(), "Saliency was not calculated\n"}};
  SalientRegionDetector detector;
  for (const auto& [frame, message] : kCases) {
    // Gives the detector a region to forget. The log starts only afterwards, so it holds the
    // records of the failing call alone.
    ASSERT_TRUE(detector.calculate(good.get()));
    const LogCapture log;
    EXPECT_FALSE(detector.calculate(frame.get()));
    EXPECT_TRUE(detector.result().rect.isEmpty());
    EXPECT_TRUE(log.contains(std::string("calculate: ") + message)) << message;
  }
}

TEST(SalientRegionDetectorTest, OnlyALowAndVagueSplitRaisesTheThreshold) {
  // With 0.12 as the second number a threshold of 0.2 is raised, but with 0.11 or 0.16 it is not,
  // so that number is bounded on both sides. Thresholds of 0.5 and 0.001 also stay as they are.
  EXPECT_FLOAT_EQ(saliencyThreshold({0.2f, 0.12f}), 0.32f);
  for (const OtsuResult otsu :
       {OtsuResult{0.2f, 0.16f}, {0.2f, 0.11f}, {0.5f, 0.15f}, {0.001f, 0.12f}}) {
    EXPECT_EQ(saliencyThreshold(otsu), otsu.threshold);
  }
}

TEST(SalientRegionDetectorTest, ValuesAtTheThresholdCountForTheCentreButNotForTheBox) {
  Matrix<float> map(9, 13);
  map(1, 2) = 1;
  map(4, 3) = 1;
  map(8, 12) = 0.5f;
  const auto regionAbove = [&](float threshold) {
    // At a scale of 0.25 a map pixel covers 4 frame pixels, so row 1, column 2 becomes the point
    // (8, 4).
    const ObligatoryRect region = salientRegion(map, threshold, 0.25f);
    return std::pair(region.rect, Point(region.centreX, region.centreY));
  };
  const LogCapture log;
  // The centre is weighted by value and rounded on the map: the column is (2 + 3 + 0.5 * 12) / 2.5
  // = 4.4, the row 3.6, and both round to 4, which is 16 in the frame. The box takes only the two
  // values above 0.5.
  EXPECT_EQ(regionAbove(0.5f), std::pair(Rect(8, 4, 12, 16), Point(16, 16)));
  // Nothing exceeds 1, so the box falls back to the whole map, while the two values equal to 1
  // still give a centre of 2.5, rounded to 3.
  EXPECT_EQ(regionAbove(1), std::pair(Rect(0, 0, 48, 32), Point(12, 12)));
  EXPECT_TRUE(log.lines().empty());
  // No value even reaches 2, so the centre falls back to the middle of the map as well.
  EXPECT_EQ(regionAbove(2), std::pair(Rect(0, 0, 48, 32), Point(24, 16)));
  EXPECT_TRUE(log.contains("findSaliencyCenter: Totally homogenuous image was detected\n"));
}

/// Where a disc lies in each frame.
const std::vector<Point> kDiscPath{{160, 120}, {166, 116}, {171, 122},
                                   {164, 127}, {155, 123}, {151, 115}};

/// How far the crops stray from following the disc by `share` of its way, at most. The background
/// stands still, and has `grain` levels of noise.
double largestLag(Stabilizer& stabilizer, double share, int grain) {
  // The stabiliser is reused between calls, so the last sequence has to go, while the choice made
  // by useSalientRegion() has to outlast this.
  stabilizer.clear();
  for (const Point position : kDiscPath) {
    const PackedPicture picture = discOnGreen({320, 240}, {position.x, position.y, 24}, grain);
    stabilizer.add({320, 240, VOPA_FORMAT_RGBA32, bytesOf(*picture.image())});
  }
  const auto first = stabilizer.nextRect().value();
  double largest = 0;
  for (size_t i = 1; i < kDiscPath.size(); ++i) {
    const auto crop = stabilizer.nextRect().value();
    // For the second frame the disc has moved by (6, -4): with a share of 1 the crop must have
    // moved as far, with 0 not at all.
    largest = std::max(largest,
                       std::hypot(crop[0] - first[0] - share * (kDiscPath[i].x - kDiscPath[0].x),
                                  crop[1] - first[1] - share * (kDiscPath[i].y - kDiscPath[0].y)));
  }
  return largest;
}

TEST(SalientRegionDetectorTest, TheCropFollowsASalientObjectOnlyWhileTheRegionIsOn) {
  Stabilizer stabilizer;
  stabilizer.useSalientRegion(true);
  EXPECT_LE(largestLag(stabilizer, 1, 0), 1.5);
  // A grain is enough to hold the whole frame's motion at rest, but not the region's.
  EXPECT_LE(largestLag(stabilizer, 1, 4), 1.5);
  stabilizer.useSalientRegion(false);
  // The disc gets up to 11.2 pixels away from its start, so a limit of 1.5 clearly separates a
  // crop that follows it from one that rests.
  EXPECT_LE(largestLag(stabilizer, 0, 4), 1.5);
}

}  // namespace
}  // namespace vopa::test
