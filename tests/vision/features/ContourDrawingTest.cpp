/*
 * Checks edge anchors, and the contours traced from them, on painted pictures whose outlines can
 * be worked out by hand. The anchor test drives the edge stage directly through prepare(); the
 * contour tests mostly go through contoursOf(), which starts a fresh tracer and drains it until
 * getNextContour() gives null. The results are judged by count, by closeness to the painted
 * outline and by isClosedChain().
 */
#include "vision/features/ContourDrawing.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/Images.h"
#include "support/LogCapture.h"
#include "vision/features/pictures.h"

namespace vopa::test {
namespace {

std::vector<ContourBuffer> contoursOf(const ImagePtr& image, uint16_t scanInterval = 8) {
  ContourDrawing tracer;
  EXPECT_EQ(tracer.getNextContour(), nullptr);
  tracer.start(image.get(), scanInterval, 15, 8);
  std::vector<ContourBuffer> contours;
  while (const ContourBuffer* contour = tracer.getNextContour()) contours.push_back(*contour);
  EXPECT_EQ(tracer.getNextContour(), nullptr);
  return contours;
}

bool isClosedChain(const ContourBuffer& contour) {
  // Starting from the last point makes the first comparison test the join between end and start.
  // Each step must move exactly one pixel in x, y or both, so a repeated point fails just as a gap
  // does. The contour must not be empty.
  Point previous = contour.back();
  for (const Point point : contour) {
    if (std::max(std::abs(point.x - previous.x), std::abs(point.y - previous.y)) != 1) return false;
    previous = point;
  }
  return true;
}

TEST(EdgeDrawing, AnchorsLieOnTheScannedRowsAndColumnsOfAnEdge) {
  const ImagePtr image = flatImage(40, 30, 100);
  paint(*image, {20, 0, 40, 30}, 110);
  EdgeDrawing edges;
  edges.prepare(image.get(), 8, 39, 8);
  // Rows 3, 11 and 19 each cross the edge once, and column 19 is itself scanned and yields y = 3
  // to 25, so those three points are expected twice.
  std::vector<Point> expected = {{19, 3}, {19, 11}, {19, 19}};
  for (int y = 3; y <= 25; ++y) expected.emplace_back(19, y);
  EXPECT_EQ(std::vector(edges.anchors().begin(), edges.anchors().end()), expected);
  EXPECT_EQ(edges.edgeMap()[5 * 40 + 20].magnitude, 40);
  EXPECT_EQ(edges.edgeMap()[5 * 40 + 20].direction, EdgeDirection::kVertical);

  edges.prepare(image.get(), 0, 39, 8);
  EXPECT_EQ(edges.anchors().size(), 2u * 23);
  // The step of 10 gives a magnitude of 40, which passes a threshold of 39 but not one of 40: the
  // comparison is strict.
  edges.prepare(image.get(), 8, 40, 8);
  EXPECT_TRUE(edges.anchors().empty());
}

TEST(EdgeDrawing, UnusableImagesLeaveNoAnchorsBehind) {
  const ImagePtr scene = sceneImage(Scene(60, 40, 1));
  LogCapture log;
  for (const ImagePtr& unusable :
       {ImagePtr(), blankImage(0, 5, media::FORMAT_GRAY8), flatImage(2, 2, 0),
        sceneImage(Scene(6, 40, 1)), flatImage(32768, 8, 0)}) {
    ContourDrawing tracer;
    // A good scene fills the anchors first, so that the unusable image has something to clear.
    tracer.start(scene.get(), 8, 15, 8);
    EXPECT_FALSE(tracer.anchors().empty());
    tracer.start(unusable.get(), 8, 15, 8);
    EXPECT_TRUE(tracer.anchors().empty());
    EXPECT_EQ(tracer.getNextContour(), nullptr);
  }
  EXPECT_EQ(log.count("setSize: EdgeDrawing::setSize: Non-positive width and/or height (0 x 5).  "
                      "Changing both to zero...\n"),
            1);
}

TEST(ContourDrawing, TracesABlockWithinAPixelInAnyFormat) {
  const ImagePtr gray = flatImage(80, 60, 30);
  paint(*gray, {20, 15, 60, 45}, 200);
  for (const ImagePtr& image : {gray, gray->converted(media::FORMAT_RGBA32)}) {
    const std::vector<ContourBuffer> contours = contoursOf(image);
    ASSERT_EQ(contours.size(), 1u);
    EXPECT_TRUE(isClosedChain(contours[0]));
    EXPECT_GT(contours[0].size(), 130u);
    for (const Point p : contours[0]) {
      // This is the signed distance to the block's border: (19, 30) gives max(20.5 - 20, 0.5 - 15)
      // = 0.5.
      EXPECT_LE(std::abs(std::max(std::abs(p.x - 39.5) - 20, std::abs(p.y - 29.5) - 15)), 1);
    }
  }
}

TEST(ContourDrawing, TracesADiscWithinAPixel) {
  const ImagePtr image = flatImage(80, 60, 200);
  paintDisc(*image, {41, 29}, 20, 30);
  const std::vector<ContourBuffer> contours = contoursOf(image);
  ASSERT_EQ(contours.size(), 1u);
  EXPECT_TRUE(isClosedChain(contours[0]));
  EXPECT_GT(contours[0].size(), 100u);
  for (const Point p : contours[0]) EXPECT_NEAR(std::hypot(p.x - 41, p.y - 29), 20, 1);
}

TEST(ContourDrawing, SkipsLoopsWithTheSameCentreAndOpenEdges) {
  for (const auto& [offset, count] : {std::pair(Point(2, 2), 1u), {{3, 0}, 2u}, {{0, -3}, 2u}}) {
    const ImagePtr image = flatImage(100, 100, 30);
    paint(*image, {0, 0, 8, 100}, 200);
    paint(*image, {20, 20, 80, 80}, 120);
    paint(*image, Rect(40, 40, 60, 60).translate(offset), 220);
    EXPECT_EQ(contoursOf(image).size(), count) << offset.x << ", " << offset.y;
  }
}

TEST(ContourDrawing, GivesUpOnALoopFarLongerThanTheImagesOutline) {
  // Each tooth adds about 150 pixels to the comb's outline; a trace may not turn after 700.
  for (const auto& [teeth, count] : {std::pair(4, 1u), {6, 0u}}) {
    // Four teeth make an outline of about 2 * (42 + 75) + 3 * 130 = 624 pixels, six make 2 * (66 +
    // 75) + 5 * 130 = 932, so the limit falls between them.
    const ImagePtr image = flatImage(100, 100, 30);
    paint(*image, {10, 10, 12 * teeth + 4, 20}, 200);
    for (int i = 0; i < teeth; ++i) paint(*image, {12 * i + 10, 20, 12 * i + 16, 85}, 200);
    EXPECT_EQ(contoursOf(image).size(), count) << teeth;
  }
}

TEST(ContourDrawing, ContoursOfASceneAreLoopsWithoutLeadIn) {
  const std::vector<ContourBuffer> contours = contoursOf(sceneImage(Scene(320, 240, 3)), 2);
  EXPECT_GT(contours.size(), 20u);
  for (const ContourBuffer& contour : contours) EXPECT_TRUE(isClosedChain(contour));
}

}  // namespace
}  // namespace vopa::test
