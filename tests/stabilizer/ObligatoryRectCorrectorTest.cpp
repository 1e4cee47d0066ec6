/*
 * Checks how two regions of interest are cut to a common size about their centres, and how a
 * motion measured between the cut-outs becomes a link between whole frames. The frame size and the
 * regions have to be set first, as the link is built from both. Without an overlap or a size there
 * is no link, and the record keeps its identity.
 */
#include "stabilizer/ObligatoryRectCorrector.h"

#include "stabilizer/crops.h"
#include "support/LogCapture.h"

namespace vopa::test {
namespace {

TEST(ObligatoryRectCorrector, AlignsTheRegionsOnTheirCentresAndKeepsEvenSides) {
  ObligatoryRectCorrector corrector(kVga);
  corrector.setObligatoryRectangles({{0, 0, 101, 100}, 50, 50}, {{30, 20, 140, 95}, 70, 70});
  // About their centres the regions share 40 pixels to the left, 51 to the right, 50 above and 25
  // below. The 91 x 75 that result are cut to 90 x 74 at the right and bottom.
  EXPECT_EQ(corrector.rectA(), Rect(10, 0, 100, 74));
  EXPECT_EQ(corrector.rectB(), Rect(30, 20, 120, 94));
}

TEST(ObligatoryRectCorrector, TheLinkTakesAPixelOfTheLaterFrameToItsPlaceInTheEarlierOne) {
  ObligatoryRectCorrector corrector({641, 480});
  corrector.setObligatoryRectangles({{100, 50, 300, 150}, 200, 100},
                                    {{130, 40, 330, 140}, 230, 90});
  // Within the rectangles, 200 pixels wide, the content has moved on by (4, -6).
  FrameRecord record;
  ASSERT_TRUE(corrector.calculateGlobalHomography(
      Matrix4x4::fromRotationTranslation(Matrix3x3::identity, {0.02f, -0.03f, 0}), record));
  const Vector2f centre{320, 240};
  // Links work on coordinates taken from the frame's centre, half the size rounded down, and
  // divided by the width on both axes. The regions' centres differ by (30, -10), which adds to the
  // measured (4, -6).
  const Vector2f inA = record.H.map((Vector2f{500, 400} - centre) / 641) * 641 + centre;
  EXPECT_NEAR(inA.x, 500 - 30 - 4, 1e-3f);
  EXPECT_NEAR(inA.y, 400 + 10 + 6, 1e-3f);
}

TEST(ObligatoryRectCorrector, GivesNoLinkWithoutAnOverlapOrAFrameSize) {
  LogCapture log;
  FrameRecord record;
  ObligatoryRectCorrector corrector(kVga);
  for (Size size : {kVga, zeroSize}) {
    corrector.init(size);
    corrector.setObligatoryRectangles({{0, 0, 50, 50}, 0, 0}, {{0, 0, 50, 50}, 60, 0});
    EXPECT_TRUE(corrector.rectA().isEmpty());
    EXPECT_FALSE(corrector.calculateGlobalHomography(Matrix4x4::zero, record));
  }
  EXPECT_EQ(record.H, Matrix3x3::identity);
  using testing::EndsWith;
  EXPECT_THAT(log.lines(), testing::ElementsAre(EndsWith("Zero corrected rectangle size\n"),
                                                EndsWith("Zero size corrected subimage\n"),
                                                EndsWith("Zero input image size\n"),
                                                EndsWith("Zero size initial image\n")));
}

}  // namespace
}  // namespace vopa::test
