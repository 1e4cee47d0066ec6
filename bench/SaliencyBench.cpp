/*
 * Times the search for a salient region and two of its building blocks. Segmentation and palette
 * run on a small noisy picture, the first with three methods. The complete detector runs on whole
 * camera-sized frames in two pixel formats, and a frame without a region ends its benchmark with
 * an error.
 */
#include <benchmark/benchmark.h>

#include "stabilizer/SalientRegionDetector.h"
#include "support/Images.h"
#include "support/PackedPicture.h"
#include "vision/saliency/OctreeColorQuantizer.h"

namespace vopa {
namespace {

/// A scene at the size at which frames are examined, with a camera's noise.
test::PackedPicture workingPicture() { return test::noisyScene(120, 160, 1); }

void segmentation(benchmark::State& state, SuperpixelParams params) {
  const test::PackedPicture picture = workingPicture();
  Labels labels;
  for ([[maybe_unused]] auto iteration : state) {
    benchmark::DoNotOptimize(segmentImage(params, picture, labels));
  }
}

void palette(benchmark::State& state) {
  const test::PackedPicture picture = workingPicture();
  for ([[maybe_unused]] auto iteration : state) {
    // Each round starts with a new quantizer, so no colours of the previous round remain in it.
    benchmark::DoNotOptimize(OctreeColorQuantizer(8).build(picture, 128));
  }
}

void salientRegionOfFrame(benchmark::State& state, media::PixelFormat format) {
  // noisyScene takes the height before the width, so the arguments are swapped: {640, 480} becomes
  // (480, 640).
  const test::PackedPicture picture =
      test::noisyScene(static_cast<int>(state.range(1)), static_cast<int>(state.range(0)), 1);
  const ImagePtr frame = picture.image(format);
  SalientRegionDetector detector;
  for ([[maybe_unused]] auto iteration : state) {
    // The detector and the frame outlive the round, so the frame has to count as new each time.
    frame->markModified();
    if (!detector.calculate(frame.get())) {
      state.SkipWithError("no region");
      break;
    }
  }
}

void frameSizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMillisecond);
}

// The braces initialise one SuperpixelParams. Their commas pass through the macro's variadic
// arguments.
BENCHMARK_CAPTURE(segmentation, graph, {120, 150, 20, SegmentationMethod::kGraph})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(segmentation, grid, {120, 0, 5, SegmentationMethod::kGrid})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(segmentation, geodesic, {120, 10, 5, SegmentationMethod::kGeodesic})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(palette)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(salientRegionOfFrame, rgba, media::FORMAT_RGBA32)->Apply(frameSizes);
BENCHMARK_CAPTURE(salientRegionOfFrame, yuv420sp, media::FORMAT_YUV420SP)->Apply(frameSizes);

}  // namespace
}  // namespace vopa
