/*
 * Checks the steps that turn links between frames into final crops: closing the loop, cropping
 * each linked segment, pulling crops into the image and giving them one common size. Each step is
 * called alone on hand-made records, so the expected numbers can be worked out by hand.
 * RecordingSmoother stands in for a real smoother and shows which segments are handed over and how
 * the crop size passes from one to the next.
 */
#include "stabilizer/finalisation.h"

#include <limits>
#include <string_view>

#include "stabilizer/crops.h"
#include "support/LogCapture.h"
#include "support/Random.h"

namespace vopa::test {
namespace {

using testing::ElementsAre;
using testing::SizeIs;

/// One frame for each character: '-' is linked by a step of (10, -5) and a slight roll, 'x' is not.
std::vector<FrameRecord> framesOf(std::string_view links) {
  std::vector<FrameRecord> frames(links.size());
  for (size_t i = 0; i < links.size(); ++i) {
    // The half pixels show how fractions are treated: the step is later expected as (10, -5), cut
    // towards zero in both directions.
    if (links[i] == '-') frames[i] = {linkOf(10.5f, -5.5f, 0.001f), 1, {}};
  }
  return frames;
}

/// Notes its segments. Those of `failingLength` fail; the others get crops ever 10 pixels narrower.
class RecordingSmoother final : public StableRectOptimizer {
 public:
  bool calculate(std::span<const SmoothingRecord> in, std::vector<SmoothingRecord>& out,
                 Vector2f& size) override {
    segments.emplace_back(in.begin(), in.end());
    // The output gets its full length even when the segment fails, so the caller finds one record
    // for each frame.
    out.assign(in.size(), {});
    if (in.size() == failingLength) return false;
    // The size belongs to the caller and carries over. Three successful segments in turn get 630,
    // 620 and 610, with left edges at 10, 20 and 30. A failing one returns before this and leaves
    // the size as it was.
    size.x -= 10;
    for (SmoothingRecord& record : out)
      record.quad = quadrangleBetween({640 - size.x, 0}, {640, 480});
    return true;
  }

  std::vector<std::vector<SmoothingRecord>> segments;
  size_t failingLength = 0;
};

TEST(CloseLoop, RecoversTheOneBrokenLinkFromTheOthers) {
  std::vector<FrameRecord> frames = framesOf("--x--");
  // Unequal steps with roll do not commute, so a product taken in the wrong order would show.
  frames[0].H = linkOf(-30, 8, 0.2f);
  frames[3].H = linkOf(5, 40, -0.1f);
  closeLoop(frames);
  EXPECT_TRUE(frames[2].isLinked());
  Matrix3x3 onceRound = Matrix3x3::identity;
  // Each link is applied after those before it. Once round the ring must lead back to the start,
  // which only the right matrix for frame 2 achieves.
  for (const FrameRecord& frame : frames) onceRound = frame.H * onceRound;
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(onceRound[i], Matrix3x3::identity[i], 1e-5f);
}

TEST(CloseLoop, LeavesAnOpenSequenceAndTwoBreaksAlone) {
  // In "x---" the only missing link is that from the last frame to the first, so there is no ring
  // to close.
  for (std::string_view links : {"x---", "x-x-", "-x-x"}) {
    std::vector<FrameRecord> frames = framesOf(links);
    closeLoop(frames);
    for (size_t i = 0; i < links.size(); ++i) EXPECT_EQ(frames[i].isLinked(), links[i] == '-');
  }
}

TEST(CropSegments, HandsOverEachRunOfLinkedFramesWithItsStepsAndSummedRoll) {
  std::vector<FrameRecord> frames = framesOf("x--x-x");
  RecordingSmoother smoother;
  LogCapture log;
  const std::vector<Vector2f> sizes = cropSegments(frames, kVga, smoother);
  ASSERT_THAT(smoother.segments, ElementsAre(SizeIs(3), SizeIs(2), SizeIs(1)));
  EXPECT_EQ(smoother.segments[0][2].shift(), Point(10, -5));
  // Two links of 0.001 add up to 0.002. The sum starts again with each segment, so the second one
  // reaches only 0.001.
  EXPECT_NEAR(smoother.segments[0][2].angle, 0.002f, 1e-6f);
  EXPECT_EQ(smoother.segments[1][0].H, Matrix3x3::identity);
  EXPECT_NEAR(smoother.segments[1][1].angle, 0.001f, 1e-6f);
  EXPECT_THAT(frames[4].quad, IsCrop(20, 0, 640, 480));
  EXPECT_EQ(sizes.at(5), (Vector2f{610, 480}));
  EXPECT_EQ(log.count("optimize: Transformation restart ("), 3);
  EXPECT_TRUE(log.contains("restart (3).\n"));
}

TEST(CropSegments, ALoneFrameTakesTheLatestSizeAndAFailedSegmentItsWholeFrames) {
  std::vector<FrameRecord> frames = framesOf("--xx--");
  RecordingSmoother smoother;
  smoother.failingLength = 3;
  const std::vector<Vector2f> sizes = cropSegments(frames, kVga, smoother);
  EXPECT_THAT(smoother.segments, ElementsAre(SizeIs(2), SizeIs(3)));
  // The lone frame 2 never reaches the smoother. It takes the 630 left by the first segment,
  // placed at the origin and not at the smoother's left edge of 10.
  EXPECT_THAT(frames[2].quad, IsCrop(0, 0, 630, 480));
  for (size_t i = 3; i < 6; ++i) {
    EXPECT_THAT(frames[i].quad, IsCrop(0, 0, 640, 480));
    EXPECT_EQ(sizes.at(i), (Vector2f{640, 480}));
  }
}

TEST(ConstrainQuadrangleToImage, ShrinksAboutTheOppositeCorner) {
  Quadrangle quad = quadrangleOf({-64, 0, 576, 480});
  Vector2f size{640, 480};
  constrainQuadrangleToImage(quad, size, kVga);
  // An overhang of 64 in 640 asks for a factor of 0.9, and the result shows 0.8999, a little less
  // to stay clear of the edge. The width is 640 * 0.8999 = 575.936, and the corner at (576, 480)
  // stays put.
  EXPECT_THAT(quad, IsCrop(0.064f, 48.048f, 576, 480));
  EXPECT_NEAR(size.x, 575.936f, 0.01f);
  EXPECT_NEAR(size.y, 431.952f, 0.01f);
}

TEST(ConstrainQuadrangleToImage, PullsInAFullSizedCropAtAnyOffsetAndRoll) {
  Random random(1);
  for (int i = 0; i < 2000; ++i) {
    // The exponent is drawn evenly, so overhangs of a thousandth of a pixel are tried as often as
    // those of many pixels. The reach ends near 31.6.
    const float reach = std::pow(10.0f, random.real(-3, 1.5f));
    const Vector2f offset{random.real(-reach, reach), random.real(-reach, reach)};
    Quadrangle quad = quadrangleOf({-320, -240, 320, 240});
    quad.rotateTranslate(random.real(-reach, reach) / 640, 320 + offset.x, 240 + offset.y);
    Vector2f size{640, 480};
    constrainQuadrangleToImage(quad, size, kVga);
    ASSERT_GT(size.x, 639.9f - 6 * reach) << offset.x << ", " << offset.y;
    ASSERT_NEAR(sidesOf(quad).x, size.x, 0.01f);
    // Within 320.01 of 320 means from -0.01 to 640.01, so every corner lies in the image but for
    // rounding.
    ASSERT_THAT(quad.x, testing::Each(testing::FloatNear(320, 320.01f)));
    ASSERT_THAT(quad.y, testing::Each(testing::FloatNear(240, 240.01f)));
  }
}

TEST(ConstrainQuadrangleToImage, AHopelessCropHasNoSize) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // These lie wholly to the right, have no width, lie wholly to the left, or hold a NaN, for which
  // every ordered comparison is false.
  for (Quadrangle quad :
       {quadrangleOf({700, 0, 1340, 480}), quadrangleOf({-9, 0, -9, 480}),
        quadrangleOf({-900, 0, -260, 480}), quadrangleBetween({nan, 0}, {9, 9})}) {
    Vector2f size{640, 480};
    constrainQuadrangleToImage(quad, size, kVga);
    EXPECT_EQ(size, Vector2f{}) << quad.x[0];
  }
}

TEST(QuadrangleSizeNormalisation, TakesTheSmallestSidesUnlessTooLittleIsLeft) {
  std::vector<FrameRecord> frames(2);
  const auto normalise = [&](Vector2f a, Vector2f b) {
    // Both quadrangles are set anew for each call, since the function replaces them with its
    // result.
    frames[0].quad = quadrangleBetween({0, 0}, a);
    frames[1].quad = quadrangleBetween({20, 10}, Vector2f{20, 10} + b);
    return quadrangleSizeNormalisation(frames, std::vector{a, b}, kVga);
  };
  EXPECT_EQ(normalise({320.9f, 400}, {600, 240}), Size(320, 240));
  // The smallest width, 320.9, is cut to 320, and each crop keeps its centre. The first is centred
  // at 160.45, so it runs from 0.45 to 320.45.
  EXPECT_THAT(frames[0].quad, IsCrop(0.45f, 80, 320.45f, 320));
  EXPECT_THAT(frames[1].quad, IsCrop(160, 10, 480, 250));

  // A width of 319.9 is just under half of 640, so every frame is shown whole. The height of 240,
  // exactly half, was accepted above.
  EXPECT_EQ(normalise({319.9f, 400}, {600, 240}), kVga);
  EXPECT_THAT(frames[1].quad, IsCrop(0, 0, 640, 480));
}

}  // namespace
}  // namespace vopa::test
