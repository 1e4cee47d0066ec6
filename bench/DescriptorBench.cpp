/*
 * Times feature extraction on a synthetic scene, once as a whole and once for the descriptors
 * alone. Both benchmarks keep one image and one extractor for all rounds and mark the image as
 * modified in each, so that nothing derived from its pixels carries over. The number of keypoints
 * is reported beside the time.
 */
#include <benchmark/benchmark.h>

#include "support/Describe.h"
#include "support/Images.h"

namespace vopa {
namespace {

ImagePtr sceneOf(const benchmark::State& state) {
  return test::sceneImage(
      test::Scene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 1));
}

/// What the feature-based predictor spends on a new frame, pyramid and integral image included.
void detectAndDescribe(benchmark::State& state) {
  const ImagePtr image = sceneOf(state);
  test::FeatureExtractor extractor;
  size_t keypoints = 0;
  for ([[maybe_unused]] auto iteration : state) {
    image->markModified();
    keypoints = extractor.extract(image)->keypoints.size();
  }
  state.counters["keypoints"] = static_cast<double>(keypoints);
}

/// The share of the descriptor, with the integral image.
void describe(benchmark::State& state) {
  const ImagePtr image = sceneOf(state);
  test::FeatureExtractor extractor;
  const FramePtr detected = extractor.detect(image);
  for ([[maybe_unused]] auto iteration : state) {
    image->markModified();
    // A new frame takes over the keypoints found before the loop, which keeps detection out of the
    // timing.
    const FramePtr frame = makeRef<Frame>();
    frame->setImage(image);
    frame->keypoints = detected->keypoints;
    test::describeKeypoints(extractor.descriptor, frame);
  }
  state.counters["keypoints"] = static_cast<double>(detected->keypoints.size());
}

BENCHMARK(detectAndDescribe)->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMillisecond);
BENCHMARK(describe)->Args({640, 480})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vopa
