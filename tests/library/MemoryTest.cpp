/*
 * Runs the whole library while chosen allocations fail, and checks that no exception gets out,
 * that rectangles stay inside the frame, and that the same handle afterwards gives the results of
 * an undisturbed run. The undisturbed run comes first and supplies the expectation. Each road
 * selects other settings, so that different code has to cope. The last two tests watch a lazily
 * built table and the memory a long sequence keeps.
 */
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <functional>
#include <string_view>

#include "base/core/FailingAllocation.h"
#include "stabilizer/JniImage.h"
#include "stabilizer/processingMode.h"
#include "support/Images.h"
#include "support/Stabilizer.h"
#include "vision/image/convert/IntensityCorrectionLUTs.h"

namespace vopa::test {
namespace {

using Extent = FailingAllocation::Extent;

constexpr size_t kFrameCount = 2;

std::vector<Picture> shakyFrames(Size size, uint32_t format) {
  const Scene scene(size.width, size.height, 1);
  std::vector<Picture> frames;
  // The second view is shifted by (3, -2), so there is a movement to find.
  for (View view : std::array<View, kFrameCount>{{{0, 0}, {3, -2}}}) {
    const ImagePtr image = sceneImage(scene, view, javaFormatToPixelFormat(format));
    frames.push_back({size.width, size.height, format, bytesOf(*image)});
  }
  return frames;
}

/// One way through the library.
struct Road {
  const char* name;
  Size size{64, 48};
  uint32_t format = VOPA_FORMAT_GRAY8;
  uint32_t transformation = VOPA_TRANSFORMATION_PHASE_CORRELATION;
  uint32_t smoothing = VOPA_SMOOTHING_NONE;
  bool salient = false;
  int workers = 0;
  /// Every so many allocations one is failed. The long roads repeat theirs by the hundred.
  int stride = 1;
};

// What a run gave back, with an empty entry where a call gave nothing. Images are kept as hashes,
// because storing their bytes would itself allocate.
struct Results {
  std::array<std::optional<std::array<int32_t, 4>>, kFrameCount> rects;
  std::array<std::optional<size_t>, kFrameCount> imageHashes;

  bool operator==(const Results&) const = default;
};

class FailedAllocation : public testing::TestWithParam<Road> {
 protected:
  // The processing mode outlasts the stabilizer, so the destructor sets it back to 0 for the tests
  // that follow.
  FailedAllocation() { applyProcessingMode(GetParam().workers); }
  ~FailedAllocation() override { applyProcessingMode(0); }

  /// Makes every kind of call, without an allocation of its own.
  Results travel(Stabilizer& stabilizer) const {
    std::srand(1);  // The robust estimators and the Markov smoother draw from rand().
    // Lets a handle that has been through a failed run start over, as the comparison with the
    // undisturbed run requires.
    stabilizer.clear();
    stabilizer.setSize(32, 20);
    stabilizer.setTransformation(GetParam().transformation);
    stabilizer.setSmoothing(GetParam().smoothing);
    stabilizer.useFixedAspect(true);
    stabilizer.useSalientRegion(GetParam().salient);
    for (const Picture& frame : mFrames) stabilizer.add(frame);

    Results results;
    for (size_t i = 0; i < kFrameCount; ++i) {
      const JniImage frame = mFrames[i].record();
      const JniImagePtr stable(
          vopa_vision_image_sequence_stabilization_getStableImage(stabilizer.handle(), &frame));
      if (stable) {
        const std::string_view bytes(reinterpret_cast<char*>(stable->data), stable->size);
        results.imageHashes[i] = std::hash<std::string_view>()(bytes);
      }
      results.rects[i] = stabilizer.nextRect();
    }
    return results;
  }

  static bool areInsideTheFrame(const Results& results) {
    return std::all_of(results.rects.begin(), results.rects.end(), [](const auto& rect) {
      // A missing rectangle is allowed after a failure. It is replaced by one that passes, as even
      // the smallest frame contains (0, 0, 1, 1).
      const auto [left, top, right, bottom] = rect.value_or(std::array{0, 0, 1, 1});
      return 0 <= left && left < right && right <= GetParam().size.width && 0 <= top &&
             top < bottom && bottom <= GetParam().size.height;
    });
  }

  const std::vector<Picture> mFrames = shakyFrames(GetParam().size, GetParam().format);
};

TEST_P(FailedAllocation, IsNotThrownAtTheCallerAndLeavesTheHandleAsGoodAsNew) {
  Stabilizer undisturbed;
  const Results expected = travel(undisturbed);
  // Without an image and two different rectangles the frames were not linked, and the comparisons
  // below would prove little.
  ASSERT_TRUE(expected.imageHashes[1] && expected.rects[0] != expected.rects[1]) << "not linked";

  for (Extent extent : {Extent::kOnceOfAll, Extent::kFromThenOn}) {
    // Fails a later allocation each time: with stride 5 after 0, 5, 10 successes and so on. The
    // loop ends with the first run that finishes before its failure is due.
    for (int successes = 0;; successes += GetParam().stride) {
      // Set up before the stabilizer, so that creating the handle can fail too. Being optional, it
      // can be ended while the stabilizer lives on.
      std::optional<FailingAllocation> failure(std::in_place, successes, extent);
      Stabilizer stabilizer;
      const Results disturbed = travel(stabilizer);
      if (!failure->happened()) break;
      failure.reset();
      ASSERT_TRUE(areInsideTheFrame(disturbed)) << "allocation " << successes;
      // No handle means that its creation failed, and there is nothing to repeat. Otherwise the
      // second run, now with memory, must match in full.
      ASSERT_TRUE(!stabilizer.handle() || travel(stabilizer) == expected)
          << "allocation " << successes;
    }
  }
}

constexpr Road kRoads[] = {
    {.name = "Unsmoothed", .format = VOPA_FORMAT_RGB565},
    {.name = "ToCenter", .format = VOPA_FORMAT_YUV420SP, .smoothing = VOPA_SMOOTHING_TO_CENTER},
    {.name = "ToFirstFrame",
     .format = VOPA_FORMAT_YUV420SP_WIDE,
     .smoothing = VOPA_SMOOTHING_TO_FIRST_FRAME},
    {.name = "GroupNearest", .format = VOPA_FORMAT_RGBA32, .smoothing = VOPA_SMOOTHING_DEFAULT},
    {.name = "MarkovChain", .smoothing = VOPA_SMOOTHING_MARKOV_CHAIN},
    {.name = "Features",
     .size = {128, 96},
     .transformation = VOPA_TRANSFORMATION_FEATURES_NEAREST,
     .stride = 29},
    {.name = "FeaturesWithWorkers",
     .size = {128, 96},
     .transformation = VOPA_TRANSFORMATION_FEATURES_BILINEAR,
     .workers = 2,
     .stride = 31},
    {.name = "PhaseGrid",
     .size = {208, 200},
     .transformation = VOPA_TRANSFORMATION_GRID_PHASE,
     .stride = 5},
    {.name = "MutualInformationGrid",
     .size = {128, 96},
     .transformation = VOPA_TRANSFORMATION_GRID_MUTUAL_INFO,
     .stride = 37},
    {.name = "SalientRegion", .size = {160, 40}, .salient = true, .stride = 5},
};
INSTANTIATE_TEST_SUITE_P(Memory, FailedAllocation, testing::ValuesIn(kRoads),
                         [](const auto& road) { return road.param.name; });

// Here because it needs a process in which nothing has asked for that table yet.
TEST(Memory, AColourTableThatCouldNotBeBuiltIsBuiltAtTheNextCall) {
  {
    // Not even one allocation succeeds. The empty table returned here must not be remembered as
    // the finished one.
    const FailingAllocation allocation(0);
    EXPECT_TRUE(get_sRGB_LUT_inverse(65535).empty());
  }
  EXPECT_FALSE(get_sRGB_LUT_inverse(65535).empty());
}

// Large blocks are mapped separately and counted in hblkhd, so both figures are needed.
size_t bytesInUse() { return mallinfo2().uordblks + mallinfo2().hblkhd; }

TEST(Memory, ALongSequenceKeepsOnlyItsSmallRecords) {
  const std::vector<Picture> frames = shakyFrames({48, 32}, VOPA_FORMAT_RGBA32);
  // The pixels of one frame are alive here, so a smaller count means that the figures are not
  // maintained.
  if (bytesInUse() < frames[0].bytes.size()) GTEST_SKIP() << "This allocator keeps no count.";

  Stabilizer stabilizer;
  stabilizer.setSize(48, 32);
  const size_t before = bytesInUse();
  for (size_t i = 0; i < 5000; ++i) stabilizer.add(frames[i % frames.size()]);
  // 5000 frames of 48 * 32 * 4 bytes come to about 30 MB. The limit leaves 400 bytes for each, far
  // too little to keep the pixels.
  EXPECT_LT(bytesInUse() - before, 2'000'000);
  for (size_t i = 0; i < 5000; ++i) ASSERT_TRUE(stabilizer.nextImage(frames[i % frames.size()]));
  EXPECT_LT(bytesInUse() - before, 2'000'000);
}

}  // namespace
}  // namespace vopa::test
