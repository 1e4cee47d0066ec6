/*
 * Runs the stabilising engine on views of one synthetic scene and compares its crops with the
 * known camera moves. Frames go in through addImage(), which answers with their index, and crops
 * come out of getStableRectangle(), whose first call after a change finalises the sequence. Motion
 * is measured from frame 0's crop, so a check on a later frame covers the links before it too.
 * Where a call answers just false or -1, the captured log tells which reason applied.
 */
#include "stabilizer/ImageSequenceStabilization.h"

#include <string>
#include <tuple>

#include "stabilizer/crops.h"
#include "support/Images.h"
#include "support/LogCapture.h"

namespace vopa::test {
namespace {

class ImageSequenceStabilizationTest : public testing::Test {
 protected:
  // The picture's pointer dies with this statement, so a frame that is needed later has to be held
  // by the engine itself.
  int add(const View& view, const ObligatoryRect& region = {}) {
    return mEngine.addImage(sceneImage(mScene, view).get(), region);
  }

  /// From the centre of frame 0's crop to that of another frame's.
  Vector2f cropMotion(uint32_t index) {
    Quadrangle first, other;
    EXPECT_TRUE(mEngine.getStableRectangle(0, first) && mEngine.getStableRectangle(index, other));
    return {other.centreX - first.centreX, other.centreY - first.centreY};
  }

  Scene mScene{192, 144, 3};
  ImageSequenceStabilization mEngine;
  // Declared after the engine, so it starts listening once the engine is built and stops before
  // the engine is destroyed.
  LogCapture mLog;
};

TEST_F(ImageSequenceStabilizationTest, MeasuresOnTheRegionsAndTheirSurroundings) {
  // The left half of the picture moves down, the right half up.
  const ImagePtr second = sceneImage(mScene, {0, 5});
  const std::vector<uint8_t> up = mScene.gray({0, -7});
  uint8_t* pixels = second->writableData();
  // The remainder by the width of 192 is the column: columns 0 to 95 keep the move of 5, the rest
  // are overwritten with the move of -7.
  for (size_t i = 0; i < up.size(); ++i) pixels[i] = i % 192 < 96 ? pixels[i] : up[i];

  for (auto [left, expected] : {std::pair{16, 5}, {112, -7}}) {
    mEngine.clear();
    const auto centreX = static_cast<int16_t>(left + 32);
    // The regions span columns 16 to 80 and 112 to 176, each within its own half. Frame 1's region
    // lies 2 pixels lower than frame 0's, so matching the regions leaves 3 of the 5 pixels, or -9
    // for the -7, to be measured.
    add({}, {{left, 30, left + 64, 110}, centreX, 70});
    mEngine.addImage(second.get(), {{left, 32, left + 64, 112}, centreX, 72});
    EXPECT_LT((cropMotion(1) - Vector2f{0, static_cast<float>(expected)}).norm(), 0.3f) << left;
  }
  EXPECT_EQ(mLog.errorCount(), 0);
}

TEST_F(ImageSequenceStabilizationTest, AnotherPredictorTakesOverInMidSequence) {
  add({});
  add({4, -3});
  mEngine.setTransformationCalculationType(TransformationType::kMutualInformationGrid);
  add({-2, 5});
  EXPECT_LT((cropMotion(1) - Vector2f{4, -3}).norm(), 0.3f);
  // Views are positions, not steps: the second link is (-6, 8), and only added to the first link's
  // (4, -3) does it give (-2, 5). One link from each predictor therefore enters this sum.
  EXPECT_LT((cropMotion(2) - Vector2f{-2, 5}).norm(), 0.3f);
  EXPECT_EQ(mLog.count("Used Multi View Predictor approach\n"), 1);
}

TEST_F(ImageSequenceStabilizationTest, ALinkThatCannotBeAttemptedLeavesItsRecordAlone) {
  add({});
  const ImagePtr frame = sceneImage(mScene, {});
  const ImagePtr uncuttable = blankImage(192, 144, media::FORMAT_RGB24);
  // Measured from its centre, `region` spans -50 to 50 across and `apart` -170 to -70, so aligning
  // the centres leaves no overlap.
  const ObligatoryRect region{{20, 20, 120, 120}, 70, 70}, apart{{20, 20, 120, 120}, 190, 70};
  const std::tuple<ImagePtr, ObligatoryRect, std::string> kCases[] = {
      {nullptr, region, "input image is zero"},
      {frame->level(1), region, "different sizes of images"},
      {frame, apart, "Corrected rectangle was not calculated\n"},
      {uncuttable, region, "Subimage for original image was not created\n"}};
  for (const auto& [other, otherRegion, message] : kCases) {
    FrameRecord record;
    // Marks the record as linked beforehand, so that a failed attempt that reset it would show in
    // isLinked().
    record.confidence = 1;
    EXPECT_FALSE(mEngine.calculateTransform(frame.get(), other.get(), region, otherRegion, record));
    EXPECT_TRUE(mLog.contains("calculateTransform: " + message)) << message;
    EXPECT_TRUE(record.isLinked()) << message;
  }
}

TEST_F(ImageSequenceStabilizationTest, FinalisesOncePerStateOfTheSequence) {
  EXPECT_EQ(add({}), 0);
  EXPECT_EQ(add({4, 0}), 1);
  cropMotion(1);
  Quadrangle crop;
  EXPECT_FALSE(mEngine.getStableRectangle(2, crop));
  EXPECT_EQ(mLog.count("ISS was finalized\n"), 1);
  EXPECT_EQ(mLog.errorCount(), 0);

  // A frame added after finalising still gets its index and a crop, although calculateTransform
  // refuses the link for want of an image. The sequence has changed, so the next read finalises
  // once more; the counts below run from the start of the test.
  EXPECT_EQ(add({8, 0}), 2);
  EXPECT_TRUE(mLog.contains("calculateTransform: input image is zero"));
  EXPECT_TRUE(mEngine.getStableRectangle(2, crop));
  EXPECT_EQ(mLog.count("ISS was finalized\n"), 2);
  EXPECT_EQ(mLog.count("No looping was used\n"), 1);
}

TEST_F(ImageSequenceStabilizationTest, GivesNoResultsUntilItHasFramesAndASmoother) {
  Quadrangle crop;
  EXPECT_EQ(mEngine.addImageWithoutRegion(nullptr), -1);
  EXPECT_EQ(mEngine.addImageWithoutRegion(blankImage(0, 0, media::FORMAT_GRAY8).get()), -1);
  EXPECT_FALSE(mEngine.getStableRectangle(0, crop));
  add({});
  // No smoother belongs to this value. The frame already added is kept, so choosing a known type
  // further down is enough to get a crop.
  mEngine.setSmoothingType(SmoothingType{7});
  EXPECT_FALSE(mEngine.getStableRectangle(0, crop));
  for (const char* text : {"Input image is null\n", "Zero image size\n", "No images were added\n",
                           "setSmoothingType: Sequence smoother was not set\n",
                           "optimize: Sequence smoother is null\n"}) {
    EXPECT_TRUE(mLog.contains(text)) << text;
  }

  // One frame is too few for this smoother, which costs nothing but the smoothing.
  mEngine.setSmoothingType(SmoothingType::kMarkovChain);
  ASSERT_TRUE(mEngine.getStableRectangle(0, crop));
  EXPECT_THAT(crop, IsCrop(0, 0, 192, 144));
}

}  // namespace
}  // namespace vopa::test
