/*
 * Times corner detection on a 640x480 picture, both through the extractor with its pyramid and
 * with the bare kernel at full size. The first also reports how many keypoints it found. The
 * second is registered for two kernel types, each with its own way of suppressing neighbours.
 */
#include <benchmark/benchmark.h>

#include "support/Describe.h"
#include "support/Images.h"
#include "vision/features/FastKernel.h"

namespace vopa {
namespace {

ImagePtr picture() { return test::sceneImage(test::Scene(640, 480, 7)); }

/// The feature-based predictor's detection, with the pyramid. DescriptorBench adds the descriptors.
void detectInPyramid(benchmark::State& state) {
  std::vector<uint8_t> pixels = test::bytesOf(*picture());
  test::FeatureExtractor extractor;
  for ([[maybe_unused]] auto iteration : state) {
    // Wrapping the pixels anew gives each round an image without a pyramid, so that building it is
    // timed too.
    const FramePtr frame =
        extractor.detect(Image::wrap(pixels.data(), 640, 480, media::FORMAT_GRAY8));
    state.counters["keypoints"] = static_cast<double>(frame->keypoints.size());
  }
}

void findCorners(benchmark::State& state, uint32_t type, FastSuppression suppression) {
  const ImagePtr image = picture();
  const GrayRegion region = {image->data(), image->width(), image->height(), image->width()};
  for ([[maybe_unused]] auto iteration : state) {
    benchmark::DoNotOptimize(FastKernel(type).findCorners(region, 15, suppression));
  }
}

BENCHMARK(detectInPyramid)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(findCorners, arc9, 9, FastSuppression::kNonMaximum)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(findCorners, arc12Cluster, 192, FastSuppression::kCluster)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vopa
