#include <gtest/gtest.h>
#include <malloc.h>

#include "base/core/FailingAllocation.h"
#include "support/Scene.h"
#include "support/Stabilizer.h"

namespace vopa::test {
namespace {

std::vector<Picture> shakyFrames(int width, int height) {
  const Scene scene(width, height, 1);
  std::vector<Picture> frames;
  for (View view : {View{0, 0}, {3, -2}, {-1, 2}}) {
    frames.push_back({width, height, VOPA_FORMAT_RGBA32, scene.rgba(view)});
  }
  return frames;
}

/// Makes every kind of call, without an allocation of its own.
std::array<int32_t, 4> lastRectOf(Stabilizer& stabilizer, const std::vector<Picture>& frames,
                                  uint32_t transformation) {
  std::srand(1);
  stabilizer.clear();
  stabilizer.setSize(33, 21);
  stabilizer.setTransformation(transformation);
  stabilizer.setSmoothing(VOPA_SMOOTHING_GROUP_NEAREST);
  stabilizer.useFixedAspect(true);
  stabilizer.useSalientRegion(false);
  for (const Picture& frame : frames) stabilizer.add(frame);
  std::array<int32_t, 4> rect{};
  for (const Picture& frame : frames) {
    const JniImage record = frame.record();
    vopa_vision_image_sequence_stabilization_releaseImage(
        vopa_vision_image_sequence_stabilization_getStableImage(stabilizer.handle(), &record));
    rect = stabilizer.nextRect().value_or(rect);
  }
  return rect;
}

TEST(Memory, WhicheverAllocationFailsNothingIsThrownAndTheHandleStillWorks) {
  const std::vector<Picture> frames = shakyFrames(64, 48);
  for (uint32_t type : {VOPA_TRANSFORMATION_PHASE_CORRELATION,
                        VOPA_TRANSFORMATION_FEATURES_BILINEAR, VOPA_TRANSFORMATION_GRID_PHASE}) {
    Stabilizer undisturbed;
    const std::array<int32_t, 4> expected = lastRectOf(undisturbed, frames, type);
    ASSERT_GT(expected[2], 0);
    for (int failing = 0;; ++failing) {
      const FailingAllocation failure(failing);
      Stabilizer stabilizer;
      lastRectOf(stabilizer, frames, type);
      if (!failure.happened()) break;
      if (!stabilizer.handle()) continue;
      ASSERT_EQ(lastRectOf(stabilizer, frames, type), expected) << "allocation " << failing;
    }
  }
}

size_t bytesInUse() { return mallinfo2().uordblks + mallinfo2().hblkhd; }

TEST(Memory, ALongSequenceKeepsOnlyItsSmallRecords) {
  const std::vector<Picture> frames = shakyFrames(48, 32);
  if (bytesInUse() < frames[0].bytes.size()) GTEST_SKIP() << "This allocator keeps no count.";

  Stabilizer stabilizer;
  stabilizer.setSize(48, 32);
  const size_t before = bytesInUse();
  for (size_t i = 0; i < 5000; ++i) stabilizer.add(frames[i % frames.size()]);
  EXPECT_LT(bytesInUse() - before, 2'000'000);
  for (size_t i = 0; i < 5000; ++i) ASSERT_TRUE(stabilizer.nextImage(frames[i % frames.size()]));
  EXPECT_LT(bytesInUse() - before, 2'000'000);
}

}  // namespace
}  // namespace vopa::test
