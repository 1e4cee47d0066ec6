/*
 * Feeds synthetic clips whose content moves by known steps into the stabiliser's C functions and
 * judges the rectangles, images and log lines that come back. film() and filmNoises() make the
 * clips, play() clears the stabiliser and adds the frames, and allRects() and unrestLeft() fetch
 * the answers. Rectangles and images run out separately, so one play() serves a full round of
 * each. Images must be requested in the order in which the frames were added. Settings are mostly
 * made before play(), so the tests also rely on clear() to leave them standing.
 */
#include <gmock/gmock.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "stabilizer/JniImage.h"
#include "stabilizer/processingMode.h"
#include "support/Images.h"
#include "support/LogCapture.h"
#include "support/Random.h"
#include "support/Stabilizer.h"

namespace vopa::test {
namespace {

constexpr int kWidth = 192;
constexpr int kHeight = 144;
using Edges = std::array<int32_t, 4>;

/// Where the content lies in each frame.
const std::vector<View> kPath{{0, 0}, {5, -3}, {-2, 3}, {3, 1}, {-5, -2}, {1, 4}, {4, 0}, {-3, -4}};

std::vector<Picture> film(const Scene& scene, const std::vector<View>& path = kPath,
                          uint32_t code = VOPA_FORMAT_GRAY8) {
  std::vector<Picture> frames;
  for (const View& view : path) {
    const ImagePtr image = sceneImage(scene, view, javaFormatToPixelFormat(code));
    frames.push_back({scene.width(), scene.height(), code, bytesOf(*image)});
  }
  return frames;
}

/// Frames along kPath, each of the noise that its letter names or, for '+', of 'a' and 'b' at once.
/// Only neighbours with a noise in common can be linked.
std::vector<Picture> filmNoises(std::string_view noises) {
  // The noise field is 16 pixels wider and higher than a frame, which leaves a margin of 8 on each
  // side. A step in kPath must stay within that margin, or the window would run into the next row
  // or off the buffer.
  constexpr size_t kStride = kWidth + 16;
  std::vector<Picture> frames(noises.size(), {kWidth, kHeight, VOPA_FORMAT_GRAY8, {}});
  for (size_t i = 0; i < noises.size(); ++i) {
    const auto a = Random(noises[i] == '+' ? 'a' : noises[i]).bytes(kStride * (kHeight + 16));
    const auto b = Random(noises[i] == '+' ? 'b' : noises[i]).bytes(a.size());
    // The window moves against the content: for kPath[1], (5, -3), it starts at row 11 and column
    // 3, so origin is 11 * 208 + 3 = 2291 and the content appears 5 to the right and 3 up.
    const auto origin = static_cast<size_t>((8 - kPath[i].dy) * kStride + 8 - kPath[i].dx);
    for (int pixel = 0; pixel < kWidth * kHeight; ++pixel) {
      const size_t at = origin + pixel / kWidth * kStride + pixel % kWidth;
      // For a plain letter both fields are equal and the mean is that noise itself. For '+' it is
      // an even blend, which still resembles 'a' as well as 'b'.
      frames[i].bytes.push_back((a[at] + b[at]) / 2);
    }
  }
  return frames;
}

/// Random bytes, except where the way through the warp loses detail: chroma is flat, and the
/// channels of RGB565 are all on or all off.
Picture randomPicture(Size size, uint32_t code) {
  Picture picture{size.width, size.height, code, {}};
  std::vector<uint8_t>& bytes = picture.bytes;
  // The format code is the seed, so a failing case comes out the same in every run.
  bytes = Random(code).bytes(javaImageBufferSize(code, size.width, size.height));
  if (isFormatInFamily(media::FAMILY_YUV420, javaFormatToPixelFormat(code))) {
    // The luma plane comes first with one byte per pixel, so everything after width * height is
    // chroma.
    std::fill(bytes.begin() + size.width * size.height, bytes.end(), 90);
  }
  // In little-endian RGB565 the low byte holds blue in its lower five bits and the high byte holds
  // red in its upper five. An odd random byte turns its channel fully on, an even one off, and
  // green is off throughout.
  for (size_t i = 0; code == VOPA_FORMAT_RGB565 && i < bytes.size(); i += 2) {
    bytes[i] = bytes[i] % 2 * 0x1F;
    bytes[i + 1] = bytes[i + 1] % 2 * 0xF8;
  }
  return picture;
}

/// The mean difference between two pictures' bytes.
double difference(const Picture& a, const Picture& b) {
  double sum = 0;
  for (size_t i = 0; i < a.bytes.size(); ++i) sum += std::abs(a.bytes[i] - b.bytes.at(i));
  return sum / static_cast<double>(a.bytes.size());
}

class CInterfaceTest : public testing::Test {
 protected:
  /// Starts a sequence, through one buffer as a camera would.
  void play(const std::vector<Picture>& frames) {
    // The stabiliser is cleared before the log, so that nothing clear() writes is counted by the
    // test that follows.
    mStabilizer.clear();
    mLog.clear();
    Picture buffer;
    // Each frame overwrites the one before it in the same Picture, which is gone when play()
    // returns. A stabiliser that kept a pointer to the pixels instead of their content would
    // therefore fail.
    for (const Picture& frame : frames) mStabilizer.add(buffer = frame);
  }

  std::vector<Edges> allRects() {
    // This uses the rectangles up. A second call without another play() would give an empty list.
    std::vector<Edges> rects;
    while (const auto rect = mStabilizer.nextRect()) rects.push_back(*rect);
    return rects;
  }

  /// How far the content moves within the crops, as a share of how far it moves along kPath.
  static double shakeLeft(const std::vector<Edges>& rects) {
    double before = 0, after = 0;
    for (size_t i = 1; i < kPath.size(); ++i) {
      const double dx = kPath[i].dx - kPath[i - 1].dx, dy = kPath[i].dy - kPath[i - 1].dy;
      before += std::hypot(dx, dy);
      // A crop that moves exactly with the content adds nothing, and crops that stand still give a
      // result of 1. For the first step of (5, -3), a crop that moves by (4, -3) leaves 1 of 5.8
      // pixels. Missing rectangles make at() throw.
      after += std::hypot(dx - (rects.at(i)[0] - rects.at(i - 1)[0]),
                          dy - (rects.at(i)[1] - rects.at(i - 1)[1]));
    }
    return after / before;
  }

  /// Whether the crops of these frames follow kPath, but for the pixel that rounding may cost.
  static bool areSteady(const std::vector<Edges>& rects, size_t first = 0, size_t last = 7) {
    for (size_t i = first; i <= last; ++i) {
      // Positions are taken relative to the frame `first`, so each segment of a cut sequence can
      // be checked alone. If the content moves 5 to the right, a left edge going from 10 to 14
      // slips by -1 and passes, while 13 fails.
      const float slipX = rects.at(i)[0] - rects.at(first)[0] - (kPath[i].dx - kPath[first].dx);
      const float slipY = rects.at(i)[1] - rects.at(first)[1] - (kPath[i].dy - kPath[first].dy);
      if (std::abs(slipX) > 1 || std::abs(slipY) > 1) return false;
    }
    return true;
  }

  /// The mean difference of the stable images from the first one, as a share of the frames'.
  double unrestLeft(const std::vector<Picture>& frames) {
    // This is the first request, and the loop makes the others, one for each frame in order. A
    // request made beforehand would pair every frame with a later crop, and one that is refused
    // makes value() throw.
    const Picture first = mStabilizer.nextImage(frames[0]).value();
    double before = 0, after = 0;
    for (size_t i = 1; i < frames.size(); ++i) {
      before += difference(frames[i], frames[0]);
      after += difference(mStabilizer.nextImage(frames[i]).value(), first);
    }
    return after / before;
  }

  // The log is declared last and so starts after the stabiliser is built. What the constructor
  // writes is not in the counts.
  Scene mScene{kWidth, kHeight, 1};
  Stabilizer mStabilizer;
  LogCapture mLog;
};

TEST_F(CInterfaceTest, ByDefaultTheCropsStandStillInTheSceneAndImagesAreVga) {
  const std::vector<Picture> frames = film(mScene);
  play(frames);
  const std::vector<Edges> rects = allRects();
  ASSERT_EQ(rects.size(), kPath.size());
  for (size_t i = 0; i < rects.size(); ++i) {
    // Along kPath dx runs from -5 to 5. A left edge 5.5 beyond dx thus lies between 0.5 and 10.5,
    // and a crop of 181 pixels ends at 191.5 at most, just inside the 192. Vertically dy runs from
    // -4 to 4, which gives 4.5 and 135 in the same way.
    EXPECT_NEAR(rects[i][0] - kPath[i].dx, 5.5, 0.5);
    EXPECT_NEAR(rects[i][1] - kPath[i].dy, 4.5, 0.5);
    EXPECT_NEAR(rects[i][2] - rects[i][0], kWidth - 11, 1);
    EXPECT_NEAR(rects[i][3] - rects[i][1], kHeight - 9, 1);
  }

  // The rectangles have run out, which the images do not notice.
  for (const Picture& frame : frames) {
    const Picture stable = mStabilizer.nextImage(frame).value();
    EXPECT_EQ(Size(stable.width, stable.height), Size(640, 480));
  }
  // Eight frames give eight images. The ninth request is refused without being warped, so the
  // count below stays at 8.
  EXPECT_FALSE(mStabilizer.nextImage(frames[0]));
  EXPECT_EQ(mLog.count("getStableImage: Used Nearest warping\n"), 8);
  EXPECT_EQ(mLog.errorCount(), 0);
}

TEST_F(CInterfaceTest, EverySmootherKeepsItsCropsInTheFrameAndTakesOutItsShareOfTheShake) {
  const std::vector<Picture> frames = film(mScene);
  // The second number is the upper limit for shakeLeft(). Crops at rest would score 1, so the 3
  // for no smoothing leaves room for crops that move against the content, while the other limits
  // demand a real reduction.
  const std::pair<uint32_t, double> kMostLeft[] = {{VOPA_SMOOTHING_NONE, 3},
                                                   {VOPA_SMOOTHING_TO_CENTER, 0.85},
                                                   {VOPA_SMOOTHING_TO_FIRST_FRAME, 0.85},
                                                   {VOPA_SMOOTHING_GROUP_NEAREST, 0.1},
                                                   {VOPA_SMOOTHING_MARKOV_CHAIN, 0.25},
                                                   {VOPA_SMOOTHING_DEFAULT, 0.1}};
  for (const auto& [smoothing, mostLeft] : kMostLeft) {
    SCOPED_TRACE(smoothing);
    mStabilizer.setSmoothing(smoothing);
    play(frames);
    const std::vector<Edges> rects = allRects();
    EXPECT_LT(shakeLeft(rects), mostLeft);
    for (const auto& [left, top, right, bottom] : rects) {
      EXPECT_TRUE(left >= 0 && top >= 0 && right <= kWidth && bottom <= kHeight);
      // The strict upper limit matters: a smoother that gave up and returned whole frames would
      // otherwise pass the check above.
      EXPECT_THAT(right - left, testing::AllOf(testing::Gt(0.8 * kWidth), testing::Lt(kWidth)));
    }
  }
}

TEST_F(CInterfaceTest, TheGridsTakeOutRollAsWell) {
  std::vector<View> path(kPath.begin(), kPath.begin() + 3);
  path[1].roll = 0.02f;
  path[2].roll = -0.01f;
  const std::vector<Picture> frames = film(Scene(320, 240, 1), path);
  mStabilizer.setSize(320, 240);
  play(frames);
  // The default transformation is measured first on the same frames, and the grids must leave less
  // than 0.6 of what it leaves.
  const double withoutRoll = unrestLeft(frames);
  for (uint32_t type : {VOPA_TRANSFORMATION_GRID_PHASE, VOPA_TRANSFORMATION_GRID_MUTUAL_INFO}) {
    mStabilizer.setTransformation(type);
    play(frames);
    EXPECT_LT(unrestLeft(frames), 0.6 * withoutRoll) << type;
    EXPECT_TRUE(mLog.contains("Used Bilinear warping\n"));
  }
  // No type has this number, so the default is taken. The last play() cleared the log after the
  // grid was chosen, so the second check sees only what was written since then.
  mStabilizer.setTransformation(9);
  EXPECT_TRUE(mLog.contains("Default transformation is called\n"));
  EXPECT_FALSE(mLog.contains("approach"));
}

TEST_F(CInterfaceTest, MatchedKeypointsSteadyAShakyClipAndNoticeACut) {
  // Fixes the numbers from std::rand(), so that code which draws on them behaves the same in each
  // run.
  std::srand(1);
  std::vector<View> path = kPath;
  for (size_t i = 0; i < path.size(); ++i) {
    // The steps grow to fractions of a pixel, with dx reaching 13, and the roll changes sign with
    // each frame, so neighbours differ by 0.02 radians.
    path[i] = {2.6f * path[i].dx, 2.6f * path[i].dy, i % 2 == 0 ? 0.01f : -0.01f};
  }
  std::vector<Picture> frames = film(Scene(320, 240, 1), path);
  mStabilizer.setSize(320, 240);
  const std::pair<uint32_t, const char*> kWarps[] = {
      {VOPA_TRANSFORMATION_FEATURES_BILINEAR, "Used Bilinear warping\n"},
      {VOPA_TRANSFORMATION_FEATURES_NEAREST, "Used Nearest warping\n"}};
  mStabilizer.setTransformation(VOPA_TRANSFORMATION_FEATURES_NEAREST);
  EXPECT_TRUE(mLog.contains("Used FeatureBasedPredictor approach\n"));
  for (const auto& [type, warp] : kWarps) {
    mStabilizer.setTransformation(type);
    play(frames);
    EXPECT_LT(unrestLeft(frames), 0.5) << type;
    EXPECT_TRUE(mLog.contains(warp));
    EXPECT_FALSE(mLog.contains("Transformation restart"));
  }

  const std::vector<Picture> elsewhere = film(Scene(320, 240, 2), path);
  // The second half now shows another scene, so the link into frame 4 breaks, and so does the one
  // from the last frame back to the first. With two breaks the ring cannot be closed. The type in
  // force is still the last one of the loop.
  std::copy(elsewhere.begin() + 4, elsewhere.end(), frames.begin() + 4);
  play(frames);
  EXPECT_EQ(allRects().size(), 8);
  EXPECT_TRUE(mLog.contains("No looping was used\n"));
  EXPECT_TRUE(mLog.contains("Transformation restart (4).\n"));
}

TEST_F(CInterfaceTest, TwoStabilisersShareThePoolWhileItsSizeChanges) {
  const std::vector<Picture> frames = film(mScene);
  // Each thread counts itself out as its last act, so the pool keeps changing for as long as
  // either of them works.
  std::atomic<int> running = 2;
  const auto stabilise = [&] {
    Stabilizer stabilizer;
    stabilizer.setTransformation(VOPA_TRANSFORMATION_FEATURES_BILINEAR);
    for (const Picture& frame : frames) stabilizer.add(frame);
    std::vector<Edges> rects;
    while (const auto rect = stabilizer.nextRect()) rects.push_back(*rect);
    // The count is compared first because shakeLeft() throws when rectangles are missing, and an
    // exception that leaves a thread ends the whole program.
    EXPECT_TRUE(rects.size() == frames.size() && shakeLeft(rects) < 0.5);
    --running;
  };
  std::thread first(stabilise), second(stabilise);
  for (int turn = 0; running > 0; ++turn) {
    // The modes go round as 0, 2, 4, 0 and so on while frames are being processed.
    applyProcessingMode(turn % 3 * 2);
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  first.join();
  second.join();
  // The pool is shared by the whole process, so it is set back for the tests that follow, once
  // both threads have ended.
  applyProcessingMode(ThreadPool::kOnePerCpu);
}

TEST_F(CInterfaceTest, TheRectangleOfARolledCropStaysInsideTheFrame) {
  mStabilizer.setTransformation(VOPA_TRANSFORMATION_GRID_MUTUAL_INFO);
  mStabilizer.setSmoothing(VOPA_SMOOTHING_TO_FIRST_FRAME);
  // At a roll of 0.2 the end of a half width of 96 pixels moves about 19 pixels up or down. The
  // upright rectangle around such a crop is larger than the crop, and it is this rectangle that
  // must fit.
  for (const View& view : {View{-9, 9, 0.2f}, {9, 9, 0.2f}, {-9, -9, 0.12f}}) {
    play(film(mScene, {{}, view}));
    for (const auto& [left, top, right, bottom] : allRects()) {
      EXPECT_LT(right - left, kWidth);
      EXPECT_TRUE(left >= 0 && top >= 0 && right <= kWidth && bottom <= kHeight) << view.dx;
    }
  }
}

TEST_F(CInterfaceTest, ALoopMendsOneBrokenLinkButNotTwo) {
  // Only the step from 'a' to 'b' has no noise in common. The '+' frames at both ends link the
  // last frame to the first, so the broken link follows from the seven others.
  play(filmNoises("+++ab+++"));
  EXPECT_TRUE(areSteady(allRects()));
  EXPECT_TRUE(mLog.contains("Looping mode was used\n"));
  EXPECT_FALSE(mLog.contains("Transformation restart"));

  // The ends still match, but the links into frames 3 and 6 are both broken, and one ring cannot
  // yield two unknowns.
  play(filmNoises("aaabbbaa"));
  EXPECT_EQ(allRects().size(), 8);
  EXPECT_EQ(mLog.count("Transformation restart"), 2);
}

TEST_F(CInterfaceTest, OtherBrokenLinksCutTheSequenceIntoSteadySegments) {
  play(filmNoises("aaaabbbb"));
  std::vector<Edges> rects = allRects();
  EXPECT_TRUE(mLog.contains("No looping was used\n"));
  EXPECT_TRUE(mLog.contains("Transformation restart (4).\n"));
  EXPECT_TRUE(areSteady(rects, 0, 3) && areSteady(rects, 4, 7));

  // Besides frames 3 and 6, frame 0 has no link either, since 'c' and 'a' differ. That makes three
  // restarts where the closed sequence "aaabbbaa" has two.
  play(filmNoises("aaabbbcc"));
  rects = allRects();
  EXPECT_EQ(mLog.count("Transformation restart"), 3);
  EXPECT_TRUE(areSteady(rects, 0, 2) && areSteady(rects, 3, 5) && areSteady(rects, 6, 7));
}

TEST_F(CInterfaceTest, APanGivesWholeFrames) {
  // The content moves 120 pixels in all, so only 72 of the 192 columns stay in view throughout,
  // less than half the frame.
  play(film(mScene, {{-60, 0}, {-30, 0}, {0, 0}, {30, 0}, {60, 0}}));
  EXPECT_EQ(allRects(), std::vector<Edges>(5, {0, 0, kWidth, kHeight}));
}

TEST_F(CInterfaceTest, AFrameOfAnotherSizeBlocksEverythingUntilClear) {
  const std::vector<Picture> frames = film(mScene);
  // The third frame has the right size again, yet both requests are refused. Only the clear()
  // inside the next play() lifts the block.
  play({frames[0], film(Scene(64, 48, 1))[0], frames[1]});
  EXPECT_FALSE(mStabilizer.nextImage(frames[0]));
  EXPECT_FALSE(mStabilizer.nextRect());
  EXPECT_EQ(mLog.count("Input images have different size, clear() must be called\n"), 1);
  EXPECT_EQ(mLog.count("Different size image was not added\n"), 1);
  EXPECT_EQ(mLog.count("Different sizes were in input sequence\n"), 2);

  mStabilizer.setSize(kWidth, kHeight);
  play(frames);
  EXPECT_TRUE(areSteady(allRects()));
  EXPECT_LT(unrestLeft(frames), 0.15);
}

TEST_F(CInterfaceTest, ARefusedFrameIsAnsweredWithNullAndKeepsTheOthersInStep) {
  std::vector<Picture> frames = film(mScene);
  const Picture refused{kWidth, kHeight, VOPA_FORMAT_GRAY32, mScene.rgba()};
  mStabilizer.setSize(kWidth, kHeight);
  mStabilizer.add(refused);
  for (const Picture& frame : frames) mStabilizer.add(frame);
  // The refused frame holds the first place, so its request must come first. If it took no place,
  // every later frame would be shown with its neighbour's crop and the unrest would rise.
  EXPECT_FALSE(mStabilizer.nextImage(refused));
  EXPECT_LT(unrestLeft(frames), 0.15);
}

TEST_F(CInterfaceTest, ARecordWithoutAFormatDoesNotUseUpACrop) {
  std::vector<Picture> frames = film(mScene);
  mStabilizer.setSize(kWidth, kHeight);
  play(frames);
  uint8_t byte = 0;
  // The call takes one of the eight requests but no crop. Seven frames are left to ask for, and
  // the first of them still meets the first crop.
  const JniImage formless{1, 1, &byte, 0, 3, nullptr};
  EXPECT_FALSE(
      vopa_vision_image_sequence_stabilization_getStableImage(mStabilizer.handle(), &formless));
  EXPECT_TRUE(mLog.contains("getStableImage: Internal image was not created\n"));
  frames.pop_back();  // The call did count as one of the requests.
  EXPECT_LT(unrestLeft(frames), 0.15);
}

TEST_F(CInterfaceTest, MalformedFramesAndSizesAreRefusedWithoutATrace) {
  const char* kIncorrect = "Incorrect input image\n";
  // Some cases pass all checks but one: -1 times -1 gives the one byte supplied, and 32768 by 1
  // has a buffer that fits. At 32767 by 32767, RGBA needs 4294705156 bytes, more than a signed
  // 32-bit count holds.
  const std::pair<Picture, const char*> kCases[] = {
      {{4, 4, VOPA_FORMAT_GRAY8, {}}, kIncorrect},
      {{0, 4, VOPA_FORMAT_GRAY8, {1}}, kIncorrect},
      {{-1, -1, VOPA_FORMAT_GRAY8, {1}}, kIncorrect},
      {{32768, 1, VOPA_FORMAT_GRAY8, std::vector<uint8_t>(32768)}, kIncorrect},
      {{32767, 32767, VOPA_FORMAT_RGBA32, {1}}, kIncorrect},
      {{4, 4, VOPA_FORMAT_GRAY8, {1, 2}}, "Different expected (16) and real (2) buffer sizes\n"},
      {{1, 1, 16, {1}}, "Different expected (0) and real (1) buffer sizes\n"}};
  const Picture good = film(mScene, {{}}, VOPA_FORMAT_RGBA32)[0];
  mStabilizer.add(good);
  for (const auto& [frame, message] : kCases) {
    mLog.clear();
    mStabilizer.add(frame);
    EXPECT_FALSE(mStabilizer.nextImage(frame));
    // One line comes from adding the frame and one from asking for its image.
    EXPECT_EQ(mLog.count(message), 2) << frame.width;
  }

  mStabilizer.setSize(0, 480);
  mStabilizer.setSize(640, 32768);
  EXPECT_EQ(mLog.count("setOutputSize: Incorrect stable image size\n"), 2);
  // The good frame's image is still the next one, so the malformed frames took no place in the
  // order. The height shows that the refused sizes left the default of 640 by 480 alone.
  EXPECT_EQ(mStabilizer.nextImage(good).value().height, 480);

  // Each side is within the limit, so this size is accepted here and fails only when an image of
  // it is requested.
  mStabilizer.setSize(32767, 32767);
  play({good});
  EXPECT_FALSE(mStabilizer.nextImage(good));
  EXPECT_TRUE(mLog.contains("Incorrect stable image size\n"));
}

TEST_F(CInterfaceTest, AFreeCropOverhangsTheOutputAndAFixedOneIsStretchedOverIt) {
  // Each pixel holds its column, in a tall frame and in a wide one.
  for (int width : {50, 200}) {
    Picture ramp{width, 100, VOPA_FORMAT_GRAY8, {}};
    for (int i = 0; i < width * 100; ++i) ramp.bytes.push_back(i % width);
    mStabilizer.setSmoothing(VOPA_SMOOTHING_NONE);
    mStabilizer.setSize(100, 100);
    for (bool fixed : {false, true}) {
      mStabilizer.useFixedAspect(fixed);
      play({ramp});
      const Picture stable = mStabilizer.nextImage(ramp).value();
      const int shown = fixed ? width : std::min(width, 100);
      // Bytes 5000 and 5090 are columns 0 and 90 of row 50. From the frame 200 wide, a free crop
      // shows columns 50 to 150, giving 50 and 140, while a fixed one squeezes in all 200, giving
      // 0 and 180. The frame 50 wide gives 0 and 45 both ways, as its overhang is vertical.
      EXPECT_NEAR(stable.bytes[5000], (width - shown) / 2, 1);
      EXPECT_NEAR(stable.bytes[5090], (width - shown) / 2 + 0.9 * shown, 1);
    }
  }
}

TEST_F(CInterfaceTest, AFixedAspectShapesTheCropsWhicheverIsSetFirst) {
  mStabilizer.useFixedAspect(true);
  mStabilizer.setSize(200, 100);
  // The smoother is chosen last, so it must still learn of the aspect and of the size set before
  // it.
  mStabilizer.setSmoothing(VOPA_SMOOTHING_GROUP_NEAREST);
  play(film(mScene));
  const auto [left, top, right, bottom] = allRects().at(0);
  EXPECT_NEAR(right - left, 2 * (bottom - top), 1);
}

bool isRefusedAsAFrame(uint32_t code) {
  return code == 3 || code == VOPA_FORMAT_GRAY32 || code == VOPA_FORMAT_YUV2;
}

TEST_F(CInterfaceTest, EveryFormatIsSteadiedAtAnOddSize) {
  const Scene scene(131, 97, 2);
  mStabilizer.setSize(131, 97);
  for (uint32_t code = 0; code < 16; ++code) {
    if (isRefusedAsAFrame(code)) continue;
    SCOPED_TRACE(code);
    // Nothing converts to YV16, but it begins like GRAY8.
    const bool isYv16 = code == VOPA_FORMAT_YV16;
    std::vector<Picture> frames = film(scene, kPath, isYv16 ? uint32_t{VOPA_FORMAT_GRAY8} : code);
    for (Picture& frame : frames) {
      frame.format = code;
      // YV16 frames are filmed as GRAY8, and this adds the missing chroma as neutral 128. The
      // other formats already have their full length.
      frame.bytes.resize(javaImageBufferSize(code, 131, 97), 128);
    }
    play(frames);
    EXPECT_TRUE(areSteady(allRects()));
    if (!isYv16) {
      EXPECT_LT(unrestLeft(frames), 0.2);
    }
  }
}

TEST_F(CInterfaceTest, EveryFormatAndTinySizeGivesBackAnUncroppedFrameOrALoggedRefusal) {
  mStabilizer.setSmoothing(VOPA_SMOOTHING_NONE);
  for (uint32_t code = 0; code < 16; ++code) {
    for (Size size :
         {Size{1, 1}, {1, 6}, {5, 1}, {2, 2}, {3, 3}, {2, 5}, {4, 4}, {7, 5}, {17, 9}}) {
      SCOPED_TRACE(testing::Message() << code << ": " << size.width << " x " << size.height);
      const Picture frame = randomPicture(size, code);
      mStabilizer.setSize(size.width, size.height);
      play({frame});
      if (const std::optional<Picture> stable = mStabilizer.nextImage(frame)) {
        // A lone frame without smoothing keeps its whole area, and the output has the same size,
        // so the warp must return each byte unchanged.
        EXPECT_EQ(stable->bytes, frame.bytes);
      } else {
        EXPECT_GT(mLog.errorCount(), 0);
        // With a usable format, 4 x 4, 7 x 5 and 17 x 9 must succeed. Only a side below 4 excuses
        // a refusal.
        EXPECT_TRUE(isRefusedAsAFrame(code) || code == VOPA_FORMAT_YV16 ||
                    std::min(size.width, size.height) < 4);
      }
    }
  }
}

TEST(CInterface, NullArgumentsAreLogged) {
  LogCapture log;
  int32_t rect[4];
  vopa_vision_image_sequence_stabilization_clear(nullptr);
  vopa_vision_image_sequence_stabilization_addImage(nullptr, nullptr);
  vopa_vision_image_sequence_stabilization_setStableImageSize(nullptr, 1, 1);
  vopa_vision_image_sequence_stabilization_setTransformationCalculationType(nullptr, 0);
  vopa_vision_image_sequence_stabilization_setSmoothingType(nullptr, 0);
  vopa_vision_image_sequence_stabilization_useFixedAspect(nullptr, 1);
  vopa_vision_image_sequence_stabilization_useSalientRegion(nullptr, 1);
  vopa_vision_image_sequence_stabilization_releaseImage(nullptr);
  EXPECT_EQ(vopa_vision_image_sequence_stabilization_getStableImage(nullptr, nullptr), nullptr);
  EXPECT_FALSE(vopa_vision_image_sequence_stabilization_getStableRect(nullptr, rect));
  EXPECT_FALSE(vopa_vision_image_sequence_stabilization_getStableRect(nullptr, nullptr));
  EXPECT_EQ(vopa_vision_image_sequence_stabilization_release(nullptr), -1);
  // Eleven of the calls pass a null handle, yet nine such lines are expected, so two of them must
  // answer without this message.
  EXPECT_EQ(log.count("Image Sequence Stabilization handler is null\n"), 9);
  EXPECT_EQ(log.count("Empty stable rectangle buffer\n"), 1);

  // The temporary Stabilizer lives until the end of the statement, so its handle is valid during
  // the call.
  vopa_vision_image_sequence_stabilization_addImage(Stabilizer().handle(), nullptr);
  EXPECT_TRUE(log.contains("vopa_vision_image_sequence_stabilization_addImage: Incorrect input"));
}

}  // namespace
}  // namespace vopa::test
