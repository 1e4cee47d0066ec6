/*
 * Times image operations on frames of noise at two sizes. The warps render a long sequence of
 * source frames into one target, while the derived images, such as pyramid levels, gradients and
 * integrals, are computed from a single source. Small adapter functions fix the parameters of each
 * derivation, and the registrations at the end pair operations with pixel formats.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "support/Random.h"
#include "vision/image/Image.h"
#include "vision/image/ImageWarp.h"

namespace vopa {
namespace {

using namespace media;

/// The cost of these operations does not depend on what the picture shows.
ImagePtr noiseFrame(const benchmark::State& state, PixelFormat format) {
  const auto width = static_cast<int>(state.range(0));
  const auto height = static_cast<int>(state.range(1));
  const auto bytes = test::Random(1).bytes(bufferSize(format, width, height));
  return Image::create(bytes.data(), width, height, format);
}

/// A typical stable crop: nine tenths of the frame, rolled by one degree.
Matrix3x3 frameToCrop() {
  // The angle is in radians. Dividing by 0.9 enlarges the crop to the full size: the cosine term
  // is about 1.111 and the sine term about 0.0194.
  const float cosine = std::cos(0.0175f) / 0.9f;
  const float sine = std::sin(0.0175f) / 0.9f;
  return {cosine, sine, 0, -sine, cosine, 0, -0.05f, -0.04f, 1};
}

/// Takes turns over more frames than the caches hold, as rendering a sequence does.
void warp(benchmark::State& state, PixelFormat format, decltype(imageWarp) render) {
  // 128 MiB. That makes 436 gray frames of 640x480, but only 16 RGBA frames of 1920x1080.
  constexpr size_t kSequenceBytes = 128 << 20;
  const ImagePtr target = noiseFrame(state, format);
  std::vector<ImagePtr> frames(kSequenceBytes /
                               bufferSize(format, target->width(), target->height()));
  for (ImagePtr& frame : frames) frame = target->clone();

  size_t next = 0;
  for ([[maybe_unused]] auto iteration : state) {
    // The remainder leads from the last frame back to the first, so a frame returns only after all
    // the others have passed through the caches.
    benchmark::DoNotOptimize(render(*frames[next++ % frames.size()], *target, frameToCrop(), -1));
  }
}

void derive(benchmark::State& state, PixelFormat format, ImagePtr (*operation)(const Image&)) {
  const ImagePtr source = noiseFrame(state, format);
  for ([[maybe_unused]] auto iteration : state) {
    // Otherwise a result kept from an earlier round could be handed out again, and the loop would
    // time a lookup.
    source->markModified();
    benchmark::DoNotOptimize(operation(*source));
  }
}

// These share the one signature that derive accepts. Level 1 is the next smaller level of the
// pyramid, and level -1 is the enlarged one.
ImagePtr halve(const Image& image) { return image.level(1); }
ImagePtr enlarge(const Image& image) { return image.level(-1); }
ImagePtr nearest(const Image& image) { return image.rescaledBy(INTERPOLATION_NEAREST, 0.6f); }
ImagePtr bilinear(const Image& image) { return image.rescaledBy(INTERPOLATION_BILINEAR, 0.7071f); }
ImagePtr box(const Image& image) { return image.rescaledBy(INTERPOLATION_BOX, 0.25f); }
ImagePtr gradient(const Image& image) { return image.gradient(); }
ImagePtr integral(const Image& image) { return image.integral(0); }

void frameSizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(warp, nearest_GRAY8, FORMAT_GRAY8, imageWarpNearest)->Apply(frameSizes);
BENCHMARK_CAPTURE(warp, nearest_YUV420P, FORMAT_YUV420P, imageWarpNearest)->Apply(frameSizes);
BENCHMARK_CAPTURE(warp, nearest_RGBA32, FORMAT_RGBA32, imageWarpNearest)->Apply(frameSizes);
BENCHMARK_CAPTURE(warp, bilinear_YUV420P, FORMAT_YUV420P, imageWarp)->Apply(frameSizes);
BENCHMARK_CAPTURE(warp, bilinear_RGBA32, FORMAT_RGBA32, imageWarp)->Apply(frameSizes);
BENCHMARK_CAPTURE(derive, halve_GRAY8, FORMAT_GRAY8, halve)->Apply(frameSizes);
BENCHMARK_CAPTURE(derive, halve_YUV420SP, FORMAT_YUV420SP, halve)->Apply(frameSizes);
BENCHMARK_CAPTURE(derive, halve_RGBA32, FORMAT_RGBA32, halve)->Apply(frameSizes);
BENCHMARK_CAPTURE(derive, double_GRAY8, FORMAT_GRAY8, enlarge)->Apply(frameSizes);
BENCHMARK_CAPTURE(derive, nearest_GRAY8, FORMAT_GRAY8, nearest)->Apply(frameSizes);
BENCHMARK_CAPTURE(derive, bilinear_GRAY8, FORMAT_GRAY8, bilinear)->Apply(frameSizes);
BENCHMARK_CAPTURE(derive, bilinear_RGBA32, FORMAT_RGBA32, bilinear)->Apply(frameSizes);
BENCHMARK_CAPTURE(derive, box_GRAY8, FORMAT_GRAY8, box)->Apply(frameSizes);
BENCHMARK_CAPTURE(derive, gradient, FORMAT_GRAY8, gradient)->Apply(frameSizes);
BENCHMARK_CAPTURE(derive, integral, FORMAT_GRAY8, integral)->Apply(frameSizes);

}  // namespace
}  // namespace vopa
