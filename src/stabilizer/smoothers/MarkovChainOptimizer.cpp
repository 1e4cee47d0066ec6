/*
 * Turns the shifts of a segment into crops by posing them as a cost problem for a chain solver.
 * The solver works on the problem itself, so the answer is read from its corrections afterwards.
 * These become records, from whose spread the room left for a crop, and so the crop size, follows.
 */
#include "stabilizer/smoothers/MarkovChainOptimizer.h"

#include <algorithm>

#include "base/core/Logger.h"
#include "base/math/MarkovChainSolver.h"
#include "base/math/saturate.h"
#include "stabilizer/smoothers/MarkovShiftProblem.h"

namespace vopa {
namespace {

constexpr const char* kSource = "StableRectOptimizer.cpp";

/// So small that it only decides between paths of equal motion.
constexpr uint8_t kCorrectionWeight = 5;

/// Records with the angles of `in`, placed at the corrections but moved so that none is negative.
std::vector<SmoothingRecord> recordsAt(std::span<const Point> corrections,
                                       std::span<const SmoothingRecord> in) {
  // Subtracting the least x and y moves all crops alike, so the motion between them stays the
  // same: x corrections of -3, 0 and 4 become 0, 3 and 7.
  Point least;
  for (Point point : corrections) least = {std::min(least.x, point.x), std::min(least.y, point.y)};

  std::vector<SmoothingRecord> out(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    out[i].shiftX = saturateCast<int16_t>(corrections[i].x - least.x);
    out[i].shiftY = saturateCast<int16_t>(corrections[i].y - least.y);
    out[i].angle = in[i].angle;
  }
  return out;
}

}  // namespace

MarkovChainOptimizer::MarkovChainOptimizer() {
  VOPA_LOG_INFO_AT(kSource, 72, __func__, "Used Markov chain smoothing\n");
}

bool MarkovChainOptimizer::calculate(std::span<const SmoothingRecord> in,
                                     std::vector<SmoothingRecord>& out, Vector2f& size) {
  if (!hasSize() || in.size() < 2) {
    VOPA_LOG_ERROR_AT(kSource, 81, __func__, "Zero image size\n");
    return false;
  }

  std::vector<Point> shifts;
  shifts.reserve(in.size());
  for (const SmoothingRecord& record : in) shifts.push_back(record.shift());

  MarkovShiftProblem problem(shifts, frameSize(), kCorrectionWeight);
  if (!MarkovChainSolver(looping()).solve(&problem)) {
    VOPA_LOG_ERROR_AT(kSource, 94, __func__, "Calculation failed\n");
    return false;
  }

  // Written only once the solver has succeeded, so a failure leaves `out` and `size` as they were.
  out = recordsAt(problem.corrections(), in);
  size = placeCrops(out, roomLeftBy(out));
  return true;
}

}  // namespace vopa
