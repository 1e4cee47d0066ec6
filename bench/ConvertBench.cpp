/*
 * Times the conversion of one 1920x1080 frame between pairs of pixel formats. Each registered pair
 * becomes a benchmark of its own around convertFrame, which prepares both images before the loop,
 * so that only the conversion is timed. A pair that convert refuses ends its benchmark with an
 * error instead of a time.
 */
#include <benchmark/benchmark.h>

#include "support/Random.h"
#include "vision/image/Image.h"
#include "vision/image/convert/ImageConverters.h"

namespace vopa {
namespace {

using namespace media;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

void convertFrame(benchmark::State& state, PixelFormat from, PixelFormat to) {
  auto bytes = test::Random(1).bytes(bufferSize(from, kWidth, kHeight));
  const ImagePtr source = Image::wrap(bytes.data(), kWidth, kHeight, from);
  const ImagePtr destination = blankImage(kWidth, kHeight, to);
  for ([[maybe_unused]] auto iteration : state) {
    if (!convert(source.get(), destination.get())) return state.SkipWithError("refused");
    // Makes the compiler assume that the written pixels are read, so that it cannot drop the
    // writes.
    benchmark::ClobberMemory();
  }
}

// Pastes the names together: (RGB24, GRAY8) registers RGB24_to_GRAY8 with FORMAT_RGB24 and
// FORMAT_GRAY8.
#define BENCHMARK_PAIR(from, to)                                              \
  BENCHMARK_CAPTURE(convertFrame, from##_to_##to, FORMAT_##from, FORMAT_##to) \
      ->Unit(benchmark::kMillisecond)

BENCHMARK_PAIR(RGBA32, GRAY8);
BENCHMARK_PAIR(RGB24, GRAY8);
BENCHMARK_PAIR(RGB565, GRAY8);
BENCHMARK_PAIR(GRAY8, RGBA32);
BENCHMARK_PAIR(YUV420SP, RGBA32);
BENCHMARK_PAIR(YUV420P, RGBA32);
BENCHMARK_PAIR(YUV2, RGBA32);
BENCHMARK_PAIR(YVU9, RGBA32);
BENCHMARK_PAIR(RGBA32, YUV420SP);
BENCHMARK_PAIR(RGBA32, YUV420P);
BENCHMARK_PAIR(RGB24, YUV420SP);
BENCHMARK_PAIR(RGBA32, YVU9);
BENCHMARK_PAIR(YUV420SP, YUV420P);
BENCHMARK_PAIR(YUV420P, YUV420SP);
BENCHMARK_PAIR(YUV2, YUV420SP);
BENCHMARK_PAIR(RGBA32, BGRA32);
BENCHMARK_PAIR(RGB24, RGBA32);
BENCHMARK_PAIR(RGBA32, RGB24);
BENCHMARK_PAIR(RGBA32, RGB565);
BENCHMARK_PAIR(RGBA32, Lab);

}  // namespace
}  // namespace vopa
