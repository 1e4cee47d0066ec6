/*
 * Checks the smoother that picks a correction for each frame from a grid of labels, so that little
 * motion is left between neighbours. The cost functions are tested first, on labels worked out by
 * hand, then the whole smoother through the size and place of its crops. Corrections cost area:
 * the wider they range, the smaller the common crop.
 */
#include "stabilizer/smoothers/MarkovChainOptimizer.h"

#include "stabilizer/crops.h"
#include "stabilizer/smoothers/MarkovShiftProblem.h"
#include "support/LogCapture.h"
#include "support/Random.h"

namespace vopa::test {
namespace {

TEST(MarkovShiftProblem, TheFirstStepGrowsWithTheLargestShiftUpTo255) {
  // The results agree with the shift's magnitude divided by 15, rounded down and held within 1 and
  // 255: 29 gives 1, 30 gives 2, and 3840 would give 256.
  for (auto [shift, step] : {std::pair{0, 1}, {29, 1}, {-30, 2}, {3840, 255}, {-32768, 255}}) {
    const std::vector<Point> shifts{{0, 0}, {1, shift}};
    EXPECT_EQ(MarkovShiftProblem(shifts, kVga, 5).step(), step) << shift;
  }
}

TEST(MarkovShiftProblem, APairCostsTheMotionLeftInItsLaterFrameInEitherOrder) {
  const std::vector<Point> shifts{{1, 0}, {30, -4}, {0, 0}};
  const MarkovShiftProblem problem(shifts, kVga, 5);
  // Label 7 means no correction, and the step is 2 here, so `first` corrects by (14, 0) and
  // `second` by (-14, 2). Of the later frame's shift (30, -4) there remain 30 - 14 - 14 = 2 and -4
  // + 2 = -2.
  const MarkovChainLabels first{{14, 7}, 0}, second{{0, 8}, 1}, last{{7, 7}, 2};
  EXPECT_EQ(problem.pairwiseCost(first, second), 2 * 2 + 2 * 2);
  EXPECT_EQ(problem.pairwiseCost(second, first), 2 * 2 + 2 * 2);
  // The last and the first frame meet where a loop closes, and there the first is the later one:
  // its shift of 1 plus its correction of 14 leaves 15.
  EXPECT_EQ(problem.pairwiseCost(last, first), 15 * 15);
  EXPECT_EQ(problem.pairwiseCost(first, last), 15 * 15);
  EXPECT_FLOAT_EQ(problem.unaryCost(second), (14 * 14 + 2 * 2) * 0.005f / (640 * 480));
}

TEST(MarkovChainOptimizer, CancelsATremorHoweverLongTheSegment) {
  Random random(1);
  std::vector<Point> camera(300), steps(300);
  for (size_t i = 1; i < camera.size(); ++i) {
    camera[i] = {random.integer(-6, 6), random.integer(-4, 4)};
    steps[i] = {camera[i].x - camera[i - 1].x, camera[i].y - camera[i - 1].y};
  }
  MarkovChainOptimizer smoother;
  const Smoothed result = smooth(smoother, recordsOfSteps(steps));
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.size, (Vector2f{628, 472}));
  for (size_t i = 0; i < camera.size(); ++i) {
    // Crop and camera position must add up to (6, 4) in every frame. Positions range over ±6 and
    // ±4, so the crops need 12 columns and 8 rows of play, which leaves 628 x 472.
    const float left = 6.0f - camera[i].x, top = 4.0f - camera[i].y;
    ASSERT_THAT(result.records[i].quad, IsCrop(left, top, left + 628, top + 472)) << i;
  }
}

TEST(MarkovChainOptimizer, InALoopTheClosingStepCountsToo) {
  const auto records = recordsOfSteps({{0, 0}, {3, 0}, {3, 0}, {2, 0}});
  MarkovChainOptimizer smoother;
  // Undoing the whole way of 3 + 3 + 2 costs 8 columns. In a loop that would put a jump of 8 at
  // the closing step, so a part of the motion is left in and less width is lost.
  EXPECT_EQ(smooth(smoother, records, false).size.x, 640 - 8);
  EXPECT_GT(smooth(smoother, records, true).size.x, 640 - 8);
}

TEST(MarkovChainOptimizer, CorrectionsWiderThanTheFrameLeaveAnEmptyCrop) {
  MarkovChainOptimizer smoother;
  const auto pan = recordsOfSteps(std::vector<Point>(4, {-45, 0}));
  // Three steps of 45 add up to 135 pixels, more than the 64 of the frame; the width stops at 0
  // instead of turning negative.
  EXPECT_EQ(smooth(smoother, pan, false, {64, 48}).size, (Vector2f{0, 48}));
}

TEST(MarkovChainOptimizer, NeedsTwoFrames) {
  LogCapture log;
  MarkovChainOptimizer smoother;
  EXPECT_FALSE(smooth(smoother, {{}}).ok);
  EXPECT_TRUE(log.contains("StableRectOptimizer.cpp(81): calculate: Zero image size\n"));
}

}  // namespace
}  // namespace vopa::test
