// What a frame costs from end to end, addImage and getStableImage together, on one thread.

#include <benchmark/benchmark.h>

#include "stabilizer/JniImage.h"
#include "stabilizer/processingMode.h"
#include "support/Images.h"
#include "support/Random.h"
#include "support/Stabilizer.h"

namespace vopa::test {
namespace {

// Also the batch size in sequence, so both must change together.
constexpr int kFrameCount = 24;

std::vector<Picture> shakyFrames(int width, int height, uint32_t code) {
  const Scene scene(width, height, 1);
  // The shake grows with the picture: up to 8 pixels each way at a width of 640, and 24 at 1920.
  const float tremor = static_cast<float>(width) / 80;
  Random random(1);
  std::vector<Picture> frames;
  for (int i = 0; i < kFrameCount; ++i) {
    const View view{random.real(-tremor, tremor), random.real(-tremor, tremor)};
    const ImagePtr image = sceneImage(scene, view, javaFormatToPixelFormat(code));
    frames.push_back({width, height, code, bytesOf(*image)});
  }
  return frames;
}

// Adds the whole sequence before asking for the first stable image, then asks in the order in
// which the frames were added. Clearing first lets one handle serve every batch without frames
// left over from the last.
bool stabilize(Stabilizer& stabilizer, const std::vector<Picture>& frames) {
  stabilizer.clear();
  for (const Picture& frame : frames) stabilizer.add(frame);
  for (const Picture& frame : frames) {
    const JniImage record = frame.record();
    const JniImagePtr stable(
        vopa_vision_image_sequence_stabilization_getStableImage(stabilizer.handle(), &record));
    if (!stable) return false;
  }
  return true;
}

void sequence(benchmark::State& state, int width, int height) {
  const std::vector<Picture> frames = shakyFrames(width, height, state.range(0));
  applyProcessingMode(0);
  Stabilizer stabilizer;
  stabilizer.setSize(width, height);
  stabilizer.useFixedAspect(true);
  stabilizer.setTransformation(state.range(1));
  // One pass counts as 24 iterations, so the reported time is that of a single frame. After an
  // error this returns false and ends the loop.
  while (state.KeepRunningBatch(kFrameCount)) {
    if (!stabilize(stabilizer, frames)) state.SkipWithError("A frame had no stable image");
  }
}

// Crosses three formats with every transformation code between the two named ones, both ends
// included.
void everySetting(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgNames({"format", "transformation"})
      ->ArgsProduct({{VOPA_FORMAT_RGBA32, VOPA_FORMAT_YUV420P, VOPA_FORMAT_YUV420SP},
                     benchmark::CreateDenseRange(VOPA_TRANSFORMATION_PHASE_CORRELATION,
                                                 VOPA_TRANSFORMATION_GRID_MUTUAL_INFO, 1)})
      ->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(sequence, 640x480, 640, 480)->Apply(everySetting);
BENCHMARK_CAPTURE(sequence, 1920x1080, 1920, 1080)->Apply(everySetting);

}  // namespace
}  // namespace vopa::test
