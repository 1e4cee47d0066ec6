/*
 * Checks three smoothers that place crops by simple arithmetic on the steps, without a search. One
 * puts each crop at its own shift, the other two undo the summed steps, starting from the first
 * frame or from the middle of a common part. Crops may reach beyond the frame, and a smoother that
 * refuses its input returns false.
 */
#include "stabilizer/smoothers/simpleSmoothers.h"

#include "stabilizer/crops.h"
#include "support/LogCapture.h"

namespace vopa::test {
namespace {

TEST(NonSmoothing, CropsSitAtTheirShiftsAndOnlyPositiveShiftsCostArea) {
  NonSmoothing smoother;
  const Smoothed result = smooth(smoother, recordsOfSteps({{10, 0}, {0, 20}, {-5, -30}}));
  ASSERT_TRUE(result.ok);
  // The largest positive shifts, 10 and 20, are taken off the frame. The negative ones are not, so
  // the third crop sticks out at the left and top.
  EXPECT_EQ(result.size, (Vector2f{630, 460}));
  EXPECT_THAT(result.records[0].quad, IsCrop(10, 0, 640, 460));
  EXPECT_THAT(result.records[1].quad, IsCrop(0, 20, 630, 480));
  EXPECT_THAT(result.records[2].quad, IsCrop(-5, -30, 625, 430));
}

TEST(NonSmoothing, CropsTurnAboutTheirCentreAgainstTheCamerasRoll) {
  NonSmoothing smoother;
  const Smoothed result = smooth(smoother, {{.angle = 1.5707964f, .quad = {}}});
  // A quarter turn about (320, 240) takes the top left corner from (0, 0) to (80, 560), so the
  // upright 640 x 480 crop ends up on its side.
  EXPECT_THAT(coordinatesOf(result.records.at(0).quad),
              testing::Pointwise(testing::FloatNear(0.01f),
                                 std::vector<float>{80, 560, 80, -80, 560, -80, 560, 560}));
}

TEST(ToFirstFrameOptimizer, UndoesTheStepsAfterTheFirstRecord) {
  ToFirstFrameOptimizer smoother;
  const Smoothed result = smooth(smoother, recordsOfSteps({{5, 5}, {3, 1}, {2, 2}}));
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.size, (Vector2f{640, 480}));
  EXPECT_THAT(result.records[0].quad, IsCrop(0, 0, 640, 480));
  // The sums start with the second record, so the first one's (5, 5) has no effect: -3 and -1
  // here, then -(3 + 2) and -(1 + 2).
  EXPECT_THAT(result.records[1].quad, IsCrop(-3, -1, 637, 479));
  EXPECT_THAT(result.records[2].quad, IsCrop(-5, -3, 635, 477));
}

TEST(ToCenterOptimizer, UndoesTheStepsAboutTheMiddleOfTheCommonPart) {
  ToCenterOptimizer smoother;
  // The common part runs from (10, 2) to (636, 474), so its centre is (3, -2) off the frame's.
  const Smoothed result = smooth(smoother, recordsOfSteps({{0, 0}, {10, -6}, {-4, 2}}));
  ASSERT_TRUE(result.ok);
  EXPECT_THAT(result.records[0].quad, IsCrop(3, -2, 643, 478));
  EXPECT_THAT(result.records[1].quad, IsCrop(-7, 4, 633, 484));
  EXPECT_THAT(result.records[2].quad, IsCrop(-3, 2, 637, 482));

  // The two frames only touch, at column 320, so there is no common part and the size is left
  // untouched.
  const Smoothed apart = smooth(smoother, recordsOfSteps({{-320, 0}, {320, 0}}));
  EXPECT_FALSE(apart.ok);
  EXPECT_EQ(apart.size, (Vector2f{-1, -1}));
}

TEST(SimpleSmoothers, RefuseAMissingSizeAndAnEmptySegment) {
  const auto check = [](auto&& smoother, const char* noSize, int emptyErrors) {
    LogCapture log;
    // One side of zero is enough for a refusal. The expected text includes the place in the
    // smoother's source, so moving the statement that logs it changes what has to be passed here.
    EXPECT_FALSE(smooth(smoother, {{}}, false, {0, 480}).ok);
    EXPECT_TRUE(log.contains(noSize));
    EXPECT_FALSE(smooth(smoother, {}).ok);
    EXPECT_EQ(log.count("Empty input shifts\n"), emptyErrors);
  };
  // This smoother also fails on an empty segment, but without the message that the other two log
  // once.
  check(NonSmoothing(), "StableRectOptimizer.cpp(43): calculate: Zero image size\n", 0);
  check(ToFirstFrameOptimizer(), "(141): calculate: Zero image size\n", 1);
  check(ToCenterOptimizer(), "(175): calculate: Zero image size\n", 1);
}

}  // namespace
}  // namespace vopa::test
