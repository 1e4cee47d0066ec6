#include <benchmark/benchmark.h>

#include "support/Images.h"
#include "vision/descriptors/NSF_Descriptor.h"
#include "vision/features/InvariantFAST_Detector.h"

namespace vopa {
namespace {

// The settings of the feature-based predictor.
constexpr FastSettings kFast = {.gridCells = -1, .orientationEnabled = true};
constexpr PyramidSettings kPyramid = {.topWidth = 80, .bottomWidth = 200, .scale = 1.8f};
constexpr uint32_t kMaxKeypoints = 600;

ImagePtr picture() { return test::sceneImage(test::Scene(640, 480, 7)); }

void describe(const FramePtr& frame, Descriptor& descriptor) {
  descriptor.setImage(frame->image());
  descriptor.setFrame(frame);
  descriptor.reserveBuffers(static_cast<uint32_t>(frame->keypoints.size()));
  for (Keypoint& keypoint : frame->keypoints) {
    keypoint.setDescriptor(descriptor.allocateBuffer());
    descriptor.compute(keypoint.descriptor, keypoint);
  }
  descriptor.setImage(nullptr);
  descriptor.setFrame(nullptr);
}

/// Each round has a new image, so that it pays for the pyramid as a new frame does.
void detectFrame(benchmark::State& state, bool withDescriptors) {
  std::vector<uint8_t> pixels = test::bytesOf(*picture());
  InvariantFAST_Detector detector(kFast, kPyramid);
  NSF_Descriptor descriptor(16, true, kMaxKeypoints);
  for ([[maybe_unused]] auto iteration : state) {
    const FramePtr frame = makeRef<Frame>();
    frame->setImage(Image::wrap(pixels.data(), 640, 480, media::FORMAT_GRAY8));
    detector.detect(frame.get(), kMaxKeypoints);
    if (withDescriptors) describe(frame, descriptor);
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

BENCHMARK_CAPTURE(detectFrame, alone, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(detectFrame, andDescribe, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(findCorners, arc9, 9, FastSuppression::kNonMaximum)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(findCorners, arc12Cluster, 192, FastSuppression::kCluster)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vopa
