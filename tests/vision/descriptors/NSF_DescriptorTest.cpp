/*
 * Tests NSF_Descriptor from the outside, mostly by describing one keypoint in two related images
 * and comparing the results. The helpers build a synthetic image, wrap it with a keypoint in a
 * frame, run the descriptor and copy out the bytes and the orientation. The tests cover names and
 * lengths, buffer ownership, quantization, invariance to brightness and rotation, pyramid levels,
 * refused input and use from several threads. An empty byte vector stands for a refused keypoint
 * throughout, so tests that compare results also check that enough of them are not empty.
 */
#include "vision/descriptors/NSF_Descriptor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/Describe.h"
#include "support/Images.h"
#include "support/LogCapture.h"
#include "support/Random.h"

namespace vopa {
namespace {

using testing::ElementsAre;
using Bytes = std::vector<uint8_t>;

constexpr int kSide = 200;

// Calls `pixel` row by row. Its result is cast to a byte, so a callback has to stay within 0 to
// 255 or the values wrap.
template <class Function>
ImagePtr grayImage(Function pixel) {
  const ImagePtr image = blankImage(kSide, kSide, media::FORMAT_GRAY8);
  uint8_t* out = image->writableData();
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) *out++ = static_cast<uint8_t>(pixel(x, y));
  }
  return image;
}

Keypoint keypointAt(int x, int y, float scale) {
  Keypoint keypoint({x, y}, 0);
  keypoint.scaleCode = keypointScaleCode(scale);
  return keypoint;
}

FramePtr frameOf(const ImagePtr& image, std::vector<Keypoint> keypoints) {
  FramePtr frame = makeRef<Frame>();
  frame->setImage(image);
  frame->keypoints = std::move(keypoints);
  return frame;
}

/// Empty for a keypoint that was not described.
Bytes valueOf(const Descriptor& descriptor, const Keypoint& keypoint) {
  if (keypoint.kind == Keypoint::kUndescribed) return {};
  return {keypoint.descriptor->bytes, keypoint.descriptor->bytes + descriptor.byteSize()};
}

// Comparing two of these checks the orientation as well as the bytes.
struct Described {
  Bytes bytes;
  int orientation;

  bool operator==(const Described&) const = default;
};

// The frame gets a copy of the keypoint, so the caller's stays as it was and can be described
// again. The bytes are copied out because the buffer belongs to the frame, which ends here.
Described describe(Descriptor& descriptor, const ImagePtr& image, const Keypoint& keypoint) {
  const FramePtr frame = frameOf(image, {keypoint});
  test::describeKeypoints(descriptor, frame);
  return {valueOf(descriptor, frame->keypoints[0]), frame->keypoints[0].orientation};
}

class NSF_DescriptorTest : public testing::Test {
 protected:
  // kSide itself can be drawn: positions lie on pixel corners, and the quarter turn maps y = 0 to
  // x = 200. x and y are drawn before the call because the evaluation order of arguments is not
  // fixed.
  Keypoint randomKeypoint() {
    const int x = random.integer(0, kSide);
    const int y = random.integer(0, kSide);
    return keypointAt(x, y, random.real(1, 8));
  }

  int pixel(int x, int y) const { return image->data()[y * kSide + x]; }

  // The image is made from the scene, so the scene has to be declared before it.
  const test::Scene scene{kSide, kSide, 5};
  const ImagePtr image = test::sceneImage(scene);
  NSF_Descriptor nsf{16, true, 600};
  test::Random random{11};
};

// The name carries the length in bytes rather than the code, so codes 16 and 144 share "NSF-16B";
// a leading U marks a descriptor that does not estimate the orientation. The description is
// appended, which the "> " already in the text shows.
TEST_F(NSF_DescriptorTest, TheCodeDecidesLengthNameAndDistance) {
  const struct {
    uint8_t code;
    bool oriented;
    uint32_t length;
    const char* name;
  } cases[] = {{16, true, 16, "NSF-16B"},   {36, true, 36, "NSF-36B"},
               {64, false, 64, "UNSF-64B"}, {128, true, 128, "NSF-128B"},
               {144, true, 16, "NSF-16B"},  {152, false, 24, "UNSF-24B"}};
  for (const auto& [code, oriented, length, name] : cases) {
    NSF_Descriptor descriptor(code, oriented, 600);
    std::string text = "> ";
    descriptor.description(text);
    EXPECT_EQ(text, std::string("> ") + name);
    ParameterMap parameters;
    EXPECT_TRUE(descriptor.writeParameters("map", parameters));
    EXPECT_EQ(parameters, (ParameterMap{{"map/descriptorLength", std::to_string(length)}}));
    EXPECT_EQ(describe(descriptor, image, keypointAt(100, 100, 3)).bytes.size(), length);

    Bytes a = random.bytes(length);
    Bytes b = random.bytes(length);
    uint32_t expected = 0;
    // The differences are taken as int, so a negative one squares correctly. The largest sum, 128
    // * 255 * 255, fits 32 bits.
    for (uint32_t i = 0; i < length; ++i) expected += (a[i] - b[i]) * (a[i] - b[i]);
    const DescriptorBuffer first = {a.data()};
    const DescriptorBuffer second = {b.data()};
    EXPECT_EQ(descriptor.distanceFunction()(first.ref(), second.ref()), expected);
  }

  // An unknown code can be constructed, but has no distance function and describes nothing.
  NSF_Descriptor unknown(255, true, 600);
  EXPECT_EQ(unknown.distanceFunction(), nullptr);
  EXPECT_TRUE(describe(unknown, image, keypointAt(100, 100, 3)).bytes.empty());
}

// For a second distance of 100 the limit lies between 80 and 81. Two zeros have to fail, which a
// comparison of products that admits equality would let pass. 1u << 30 times 4 or 100 is 0 in 32
// bits, so such a product must not be formed in that width.
TEST_F(NSF_DescriptorTest, TheRatioTestIsStrict) {
  EXPECT_TRUE(nsf.passesRatioTest(80, 100));
  EXPECT_FALSE(nsf.passesRatioTest(81, 100));
  EXPECT_FALSE(nsf.passesRatioTest(0, 0));
  EXPECT_FALSE(nsf.passesRatioTest(1u << 30, 100));
}

// Buffers can be had after a frame is set and room is reserved, in that order: a reservation made
// before setFrame yields nothing. Five allocations after reserving two show that running out of
// reserved room is not a failure.
TEST_F(NSF_DescriptorTest, BuffersAreAlignedAndBelongToTheFrame) {
  const FramePtr frame = makeRef<Frame>();
  DescriptorBuffer* first = nullptr;
  {
    NSF_Descriptor descriptor(36, true, 600);
    descriptor.reserveBuffers(2);
    EXPECT_EQ(descriptor.allocateBuffer(), nullptr);
    descriptor.setFrame(frame);
    EXPECT_EQ(descriptor.allocateBuffer(), nullptr);

    descriptor.reserveBuffers(2);
    for (uint8_t count = 1; count <= 5; ++count) {
      DescriptorBuffer* buffer = descriptor.allocateBuffer();
      ASSERT_NE(buffer, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer) % 8, 0u);
      // Each buffer gets its own number, so a later one that overlapped the first would change the
      // 1s checked at the end.
      std::fill_n(buffer->bytes, 36, count);
      if (!first) first = buffer;
    }
  }
  // The descriptor is gone by now and has dropped its reference, yet the first buffer can still be
  // read, because the frame owns the memory.
  EXPECT_EQ(frame->refCount(), 1u);
  EXPECT_EQ(Bytes(first->bytes, first->bytes + 36), Bytes(36, 1));
}

// The last argument is the sum of squares, so values are divided by its root and multiplied by
// 255. With 4, 1.2 becomes 0.6 * 255 = 153, 0.004 becomes 0.51 and rounds to 1, 0.0039 becomes
// 0.497 and rounds to 0; -1 and 5 are clamped to 0 and 255.
TEST_F(NSF_DescriptorTest, QuantizeScalesRoundsAndClamps) {
  Bytes bytes(16, 9);
  DescriptorBuffer buffer = {bytes.data()};
  std::vector<float> values = {2, 1.2f, 0.004f, 0.0039f, -1, 5};
  // Six values are too few for 16 bytes, and below, a sum of squares near zero is refused; both
  // leave the buffer untouched.
  EXPECT_FALSE(nsf.quantize(values, &buffer, 4));
  values.resize(16);
  EXPECT_FALSE(nsf.quantize(values, &buffer, 0.9e-6f));
  EXPECT_EQ(bytes, Bytes(16, 9));

  ASSERT_TRUE(nsf.quantize(values, &buffer, 4));
  EXPECT_THAT(bytes, ElementsAre(255, 153, 1, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
}

TEST_F(NSF_DescriptorTest, ARampPointsUphill) {
  const ImagePtr ramp = grayImage([](int, int y) { return 255 - y; });
  const Described oriented = describe(nsf, ramp, keypointAt(100, 100, 1));
  // Brightness grows towards smaller y, which is -pi/2, stored in units of 1/10000 radian.
  EXPECT_EQ(oriented.orientation, -15708);
  ASSERT_EQ(oriented.bytes.size(), 16u);
  // After turning, the gradient lies along the positive first axis in each of the four cells. Four
  // equal values have a length of 1 when each is 0.5, and 0.5 * 255 is 127.5, which may round
  // either way.
  for (size_t i = 0; i < 16; ++i) EXPECT_NEAR(oriented.bytes[i], i % 4 == 0 ? 127.5 : 0, 0.5);

  NSF_Descriptor upright(16, false, 600);
  Keypoint given = keypointAt(100, 100, 1);
  // Half a turn. An upright descriptor keeps the given orientation and still samples along it, so
  // the upward gradient falls on the positive second axis, index 1 of each cell.
  given.orientation = 31416;
  const Described unturned = describe(upright, ramp, given);
  EXPECT_EQ(unturned.orientation, 31416);
  ASSERT_EQ(unturned.bytes.size(), 16u);
  for (size_t i = 0; i < 16; ++i) EXPECT_NEAR(unturned.bytes[i], i % 4 == 1 ? 127.5 : 0, 0.5);
}

TEST_F(NSF_DescriptorTest, GainAndOffsetChangeNothing) {
  const ImagePtr dim = grayImage([&](int x, int y) { return pixel(x, y) / 4; });
  // Dividing before doubling makes this exactly twice the dim image plus 71, at most 63 * 2 + 71 =
  // 197, so nothing clips. The offset cancels in the gradients and the factor in the
  // normalization, hence the exact comparison.
  const ImagePtr bright = grayImage([&](int x, int y) { return pixel(x, y) / 4 * 2 + 71; });
  int described = 0;
  for (int trial = 0; trial < 300; ++trial) {
    const Keypoint keypoint = randomKeypoint();
    const Described expected = describe(nsf, dim, keypoint);
    EXPECT_EQ(describe(nsf, bright, keypoint), expected);
    described += !expected.bytes.empty();
  }
  // Two empty results are equal too, so most keypoints have to be described for the test to mean
  // anything.
  EXPECT_GT(described, 270);
}

TEST_F(NSF_DescriptorTest, AQuarterTurnChangesNextToNothing) {
  const ImagePtr turned = grayImage([&](int x, int y) { return pixel(y, kSide - 1 - x); });
  constexpr int kTrials = 2000;
  int described = 0;
  int alike = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    const Keypoint keypoint = randomKeypoint();
    Keypoint moved = keypoint;
    // Positions are pixel corners, so this uses kSide where the pixel lookup uses kSide - 1: the
    // keypoint (30, 50) moves to (150, 30), while the pixel (30, 50) moves to (149, 30).
    moved.x = static_cast<int16_t>(kSide - keypoint.y);
    moved.y = keypoint.x;
    const Bytes a = describe(nsf, image, keypoint).bytes;
    const Bytes b = describe(nsf, turned, moved).bytes;
    if (a.empty() && b.empty()) continue;
    ++described;
    // A keypoint described in one image but not in the other has lengths that differ, so it counts
    // as unlike.
    alike += std::equal(a.begin(), a.end(), b.begin(), b.end(),
                        [](int first, int second) { return std::abs(first - second) <= 1; });
  }
  EXPECT_GT(described, 0.9 * kTrials);
  EXPECT_GE(alike, 0.995 * described);
}

TEST_F(NSF_DescriptorTest, MirrorGivesTheValueOfTheReflectedPatch) {
  // The grid runs from -6 to 5, so its middle is half a step above the keypoint.
  const ImagePtr reflected = grayImage([&](int x, int y) { return pixel(x, kSide - 1 - y); });
  NSF_Descriptor upright(16, false, 600);
  // One step is 4 pixels, so the grid's middle is at 80 - 2 = 78 and is reflected to 122. The
  // keypoint that has its middle there lies at 124, which is 200 - 80 + 4.
  const Bytes expected = describe(upright, reflected, keypointAt(90, kSide - 80 + 4, 4)).bytes;

  const FramePtr frame = frameOf(image, {keypointAt(90, 80, 4)});
  test::describeKeypoints(upright, frame);
  DescriptorBuffer* buffer = frame->keypoints[0].descriptor;
  EXPECT_FALSE(NSF_Descriptor(152, false, 600).mirror(buffer, buffer));
  // A patch that looked the same reflected would prove nothing. The mirroring then works in place,
  // with one buffer as source and target.
  ASSERT_NE(valueOf(upright, frame->keypoints[0]), expected);
  ASSERT_TRUE(upright.mirror(buffer, buffer));
  EXPECT_EQ(valueOf(upright, frame->keypoints[0]), expected);
}

TEST_F(NSF_DescriptorTest, LargeImagesAreDescribedAtAPyramidLevel) {
  const ImagePtr large = image->level(-2)->clone();
  const Described expected = describe(nsf, image, keypointAt(120, 70, 2));
  ASSERT_FALSE(expected.bytes.empty());
  // The limit equals the side of the small image, so the large one is brought down by 4: position
  // (480, 280) and scale 8 become (120, 70) and 2. Likewise 1.9 below becomes 0.475, under the
  // smallest scale.
  NSF_Descriptor reducing(16, true, kSide);
  EXPECT_EQ(describe(reducing, large, keypointAt(480, 280, 8)), expected);

  // Half a pixel of the level is the smallest scale.
  EXPECT_TRUE(describe(reducing, image, keypointAt(120, 70, 0.49f)).bytes.empty());
  EXPECT_TRUE(describe(reducing, large, keypointAt(480, 280, 1.9f)).bytes.empty());
}

TEST_F(NSF_DescriptorTest, ColourImagesAreDescribedByTheirGrayLevels) {
  for (const auto format : {media::FORMAT_RGBA32, media::FORMAT_RGB565, media::FORMAT_YUV420SP}) {
    const ImagePtr colour = test::sceneImage(scene, {}, format);
    const ImagePtr gray = colour->converted(media::FORMAT_GRAY8)->clone();
    // The limit is half the image's side, so conversion to gray and reduction are tested together.
    NSF_Descriptor halving(16, true, kSide / 2);
    const Described expected = describe(halving, gray, keypointAt(120, 70, 5));
    ASSERT_FALSE(expected.bytes.empty());
    EXPECT_EQ(describe(halving, colour, keypointAt(120, 70, 5)), expected) << format;
  }
}

TEST_F(NSF_DescriptorTest, MarksWhatItCannotDescribe) {
  const ImagePtr flat = grayImage([](int, int) { return 90; });
  for (const uint8_t code : {16, 36, 64, 128, 144, 152}) {
    for (const bool oriented : {false, true}) {
      NSF_Descriptor descriptor(code, oriented, 600);
      EXPECT_TRUE(describe(descriptor, flat, keypointAt(100, 100, 3)).bytes.empty());
      // In turn: no scale set, a wavelet 300 pixels wide in an image of 200, a scale far beyond
      // what an int holds, and a position at the ends of the 16-bit range.
      for (const Keypoint& keypoint : {Keypoint({100, 100}, 0), keypointAt(100, 100, 150),
                                       keypointAt(100, 100, 1e30f), keypointAt(-32768, 32767, 3)}) {
        EXPECT_TRUE(describe(descriptor, image, keypoint).bytes.empty());
      }
    }
  }

  Keypoint keypoint = keypointAt(100, 100, 3);
  nsf.setImage(image);
  // Without a buffer to write to, even a keypoint that can be described is marked.
  nsf.compute(nullptr, keypoint);
  EXPECT_EQ(keypoint.kind, Keypoint::kUndescribed);
}

TEST_F(NSF_DescriptorTest, AnUnusableImageReplacesTheOneBefore) {
  const struct {
    ImagePtr image;
    std::vector<std::string> log;
  } cases[] = {
      {nullptr, {}},
      {Image::wrap(nullptr, 1280, 720, media::FORMAT_GRAY8),
       {"INFO NSF_Descriptor.cpp(79): setImage: Scale failed"}},
      {Image::wrap(nullptr, 64, 48, media::FORMAT_RGBA32),
       {"INFO NSF_Descriptor.cpp(95): setImage: Integral image calculation failed"}},
  };
  for (const auto& unusable : cases) {
    const test::LogCapture log;
    // A usable image goes first, so that anything left over from it would make the keypoint
    // describable. The first wrapped image exceeds the limit of 600 and fails while being reduced;
    // the second is within it and fails one step later.
    nsf.setImage(image->clone());
    EXPECT_TRUE(describe(nsf, unusable.image, keypointAt(30, 30, 3)).bytes.empty());
    EXPECT_EQ(log.lines(), unusable.log);
  }
}

TEST_F(NSF_DescriptorTest, ThreadsShareOneDescriptor) {
  constexpr size_t kThreads = 4;
  std::vector<Keypoint> keypoints(400);
  for (Keypoint& keypoint : keypoints) keypoint = randomKeypoint();

  const FramePtr frame = frameOf(image, keypoints);
  // Image, frame and reservation are set up before the threads start; from then on they share the
  // descriptor through allocateBuffer and compute alone.
  nsf.setImage(image);
  nsf.setFrame(frame);
  nsf.reserveBuffers(static_cast<uint32_t>(keypoints.size()));
  std::vector<std::thread> threads(kThreads);
  for (size_t first = 0; first < kThreads; ++first) {
    threads[first] = std::thread([&, first] {
      // Thread 1 takes keypoints 1, 5, 9 and so on, so no keypoint is touched by two threads.
      for (size_t i = first; i < keypoints.size(); i += kThreads) {
        frame->keypoints[i].setDescriptor(nsf.allocateBuffer());
        nsf.compute(frame->keypoints[i].descriptor, frame->keypoints[i]);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  for (size_t i = 0; i < keypoints.size(); ++i) {
    // Describing again changes the descriptor's image and frame, but the earlier buffers live on
    // in `frame`.
    EXPECT_EQ(valueOf(nsf, frame->keypoints[i]), describe(nsf, image, keypoints[i]).bytes);
  }
}

}  // namespace
}  // namespace vopa
