/*
 * Checks the smoother that gives a group of frames one common crop, cut from the part of the scene
 * they all show. Links are chained to place each frame in the first one's pixels, the common part
 * is found there, and the crop is carried back into each frame. Depending on the constructor's
 * flag, a camera that strays too far either ends the attempt with a zero size or starts sliding
 * groups. With looping on, the links' closing error is spread before that.
 */
#include "stabilizer/smoothers/GroupNearestOptimizer.h"

#include <limits>

#include "stabilizer/crops.h"
#include "support/LogCapture.h"

namespace vopa::test {
namespace {

/// The crops' coordinates in the pixels of the first frame.
std::vector<std::vector<float>> cropsInScene(const std::vector<SmoothingRecord>& in,
                                             std::vector<SmoothingRecord> out) {
  const Vector2f centre{320, 240};
  std::vector<std::vector<float>> crops;
  Matrix3x3 toScene = Matrix3x3::identity;
  for (size_t i = 0; i < in.size(); ++i) {
    // A link leads from a frame to the one before it, so the product leads from frame i to frame
    // 0. The first record's link is left out, as nothing precedes it here.
    if (i > 0) toScene = in[i].H * toScene;
    moveCorners(out[i].quad,
                [&](Vector2f p) { return toScene.map((p - centre) / 640) * 640 + centre; });
    crops.push_back(coordinatesOf(out[i].quad));
  }
  return crops;
}

void expectInsideFrames(const Smoothed& result) {
  for (const SmoothingRecord& record : result.records) {
    // Centre and half-width together allow -0.7 to 640.7, which is the frame with some slack for
    // rounding.
    EXPECT_THAT(record.quad.x, testing::Each(testing::FloatNear(320, 320.7f)));
    EXPECT_THAT(record.quad.y, testing::Each(testing::FloatNear(240, 240.7f)));
  }
}

TEST(GroupNearestOptimizer, OneFrameLosesOnlyAThinBorder) {
  GroupNearestOptimizer smoother(false);
  const Smoothed result = smooth(smoother, {{}}, true);
  ASSERT_TRUE(result.ok);
  // The border is 0.0024 of each side, 1.536 and 1.152 pixels, which leaves 1 - 2 * 0.0024 =
  // 0.9952 of the width and height.
  EXPECT_THAT(result.records[0].quad, IsCrop(1.536f, 1.152f, 638.464f, 478.848f));
  EXPECT_NEAR(result.size.x, 0.9952f * 640, 0.01f);
  EXPECT_NEAR(result.size.y, 0.9952f * 480, 0.01f);
}

TEST(GroupNearestOptimizer, EveryFrameShowsTheSamePieceOfTheSceneWhateverTheAspect) {
  std::vector<SmoothingRecord> in(4);
  in[1].H = linkOf(12, -7, 0.03f);
  in[2].H = linkOf(-20, 3, -0.05f);
  in[3].H = linkOf(4, 15, 0.01f);
  for (float aspect : {kFreeAspect, 1.0f, 2.0f}) {
    SCOPED_TRACE(aspect);
    GroupNearestOptimizer smoother(false);
    smoother.setAspect(aspect);
    const Smoothed result = smooth(smoother, in);
    ASSERT_TRUE(result.ok);
    expectInsideFrames(result);
    const auto crops = cropsInScene(in, result.records);
    EXPECT_THAT(crops, testing::Each(testing::Pointwise(testing::FloatNear(0.01f), crops[0])));
    EXPECT_NEAR(sidesOf(result.records[3].quad).x, result.size.x, 0.01f);
    // Without this a tiny crop would satisfy all the checks above.
    EXPECT_GT(std::max(result.size.x / 640, result.size.y / 480), 0.9f);
    if (aspect > 0) {
      EXPECT_NEAR(result.size.x / result.size.y, aspect, 0.0011f * aspect);
    }
  }
}

TEST(GroupNearestOptimizer, GivesUpWhenAFrameBeforeTheLastStraysTooFar) {
  GroupNearestOptimizer smoother(false);
  LogCapture log;
  // 235 pixels is the furthest an earlier frame may stray, and 236 is too far. The last frame may
  // stray by 236 all the same.
  EXPECT_GT(smooth(smoother, recordsOfSteps({{0, 0}, {235, 0}, {0, 0}})).size.x, 400);
  EXPECT_GT(smooth(smoother, recordsOfSteps({{0, 0}, {0, 0}, {236, 0}})).size.x, 400);
  EXPECT_FALSE(log.contains("Motion detected.\n"));

  const Smoothed pan = smooth(smoother, recordsOfSteps({{0, 0}, {236, 0}, {0, 0}}));
  // Giving up still counts as success: the answer is a zero size with empty crops, so a caller has
  // to look at the size as well.
  EXPECT_TRUE(pan.ok);
  EXPECT_EQ(pan.size, Vector2f{});
  EXPECT_THAT(pan.records.at(1).quad, IsCrop(0, 0, 0, 0));
  EXPECT_TRUE(log.contains("GroupNearestOptimizer.cpp(171): calculate: Motion detected.\n"));
}

TEST(GroupNearestOptimizer, FollowsAPanInSlidingGroupsWhenAllowed) {
  GroupNearestOptimizer smoother(true);
  const auto in = recordsOfSteps(std::vector<Point>(12, {50, 0}));
  const Smoothed result = smooth(smoother, in);
  ASSERT_TRUE(result.ok);
  // Four frames, 150 pixels apart from first to last, share 490 of the 640 columns.
  expectInsideFrames(result);
  // The reach is 117 pixels, so a group closes with its fourth frame.
  EXPECT_NEAR(result.size.x, 0.9952f * (640 - 150), 0.1f);
  const auto crops = cropsInScene(in, result.records);
  for (size_t i = 0; i < crops.size(); ++i) {
    // Frame i takes the crop of the group from i to i + 3, whose common part starts at 150 + 50 *
    // i; the border adds 0.0024 * 490, about 1.2. The last group starts at frame 8, so frames 8 to
    // 11 share one crop.
    EXPECT_NEAR(crops[i][0], 151.2f + 50 * std::min<size_t>(i, 8), 0.1f) << i;
  }
}

TEST(GroupNearestOptimizer, SpreadsTheErrorOfALoopOverItsLinks) {
  // A still camera, every link of which is off by the same amount.
  std::vector<SmoothingRecord> in(10);
  for (SmoothingRecord& record : in) record.H = linkOf(3, -2, 0.004f);
  GroupNearestOptimizer smoother(false);
  LogCapture log;
  EXPECT_LT(smooth(smoother, in, false).size.x, 615);
  for (const SmoothingRecord& record : smooth(smoother, in, true).records) {
    // Once the equal errors are spread out nothing is left of them, and the crops are those of a
    // single still frame.
    EXPECT_THAT(record.quad, IsCrop(1.536f, 1.152f, 638.464f, 478.848f, 0.05f));
  }
  // One link turned by 0.2 radians, about 11 degrees, is too much for a loop. The smoother carries
  // on without one, so the count stays at the one loop found before.
  in[5].H = linkOf(0, 0, 0.2f);
  EXPECT_TRUE(smooth(smoother, in, true).ok);
  EXPECT_EQ(log.count("Loop detected.\n"), 1);
}

TEST(GroupNearestOptimizer, FailsWhenTheFramesShareNothing) {
  GroupNearestOptimizer smoother(false);
  LogCapture log;
  // The frame that strays is the last one, which the limit on motion lets pass, so it is the
  // common part that fails. In the second case 10 x 10 pixels are still shared, which is refused
  // as well.
  EXPECT_FALSE(smooth(smoother, recordsOfSteps({{0, 0}, {700, 0}})).ok);
  EXPECT_TRUE(log.contains("(138): calculate: Degenerate commonPart 0 vertices\n"));
  EXPECT_FALSE(smooth(smoother, recordsOfSteps({{0, 0}, {630, 470}})).ok);
  EXPECT_TRUE(log.contains("(146): calculate: Degenerate rectangle\n"));
}

TEST(GroupNearestOptimizer, EndsOnWildLinksWithAFiniteSize) {
  using Limits = std::numeric_limits<float>;
  for (float wild : {Limits::quiet_NaN(), Limits::infinity(), 1e30f, 0.0f}) {
    for (int element = 0; element < 9; ++element) {
      for (bool allowMotion : {false, true}) {
        std::vector<SmoothingRecord> in(3);
        // Without motion the wild link goes to the last frame, with motion to the middle one.
        in[allowMotion ? 1 : 2].H[element] = wild;
        GroupNearestOptimizer smoother(allowMotion);
        const Vector2f size = smooth(smoother, in, true).size;
        // Comparisons with NaN are false, so these bounds refuse it along with any size larger
        // than the frame. Whether the smoother succeeds is left open.
        EXPECT_TRUE(size.x <= 640 && size.y <= 480) << wild << " at " << element;
      }
    }
  }
}

}  // namespace
}  // namespace vopa::test
