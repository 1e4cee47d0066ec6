#include <benchmark/benchmark.h>

#include "base/geometry/InscribedRectFinder.h"

namespace vopa {
namespace {

/// The outline is what a few shaken 4:3 frames share, on the smoother's grid of 200 cells.
void inscribedRect(benchmark::State& state, float aspect) {
  const Vector<Point> outline{{4, 3},     {90, 0},    {190, 2}, {194, 70},
                              {191, 141}, {100, 144}, {2, 140}, {0, 66}};
  InscribedRectFinder finder(aspect, 0);
  Rect rect;
  for ([[maybe_unused]] auto iteration : state) {
    finder.solve(outline, rect);
    benchmark::DoNotOptimize(rect);
  }
}
BENCHMARK_CAPTURE(inscribedRect, freeAspect, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(inscribedRect, fixedAspect, 4.0f / 3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vopa
