/*
 * Prices a displacement of each frame's crop, its correction, for a solver that picks labels. Two
 * labels select a point on a grid around the current correction; applying them makes that point
 * the centre of the next grid.
 */
#include "stabilizer/smoothers/MarkovShiftProblem.h"

#include <algorithm>
#include <cstdlib>

#include "base/math/scalar.h"

namespace vopa {
namespace {

float squaredLength(Point point) {
  return static_cast<float>(int64_t{point.x} * point.x + int64_t{point.y} * point.y);
}

}  // namespace

// `imageSize` must have an area, as it divides. Weight 5 in a 1000 by 500 frame gives a factor of
// 1e-8: a correction of 100 pixels costs 0.0001, one pixel of remaining motion 1.
MarkovShiftProblem::MarkovShiftProblem(std::span<const Point> shifts, Size imageSize,
                                       uint8_t weight)
    : mShifts(shifts),
      mCorrections(shifts.size()),
      mWeightFactor(weight * 0.001f /
                    static_cast<float>(uint32_t{imageSize.width} * imageSize.height)) {
  int largest = 0;
  for (Point shift : shifts) largest = std::max({largest, std::abs(shift.x), std::abs(shift.y)});
  // At least 1, since with a step of 0 all labels would propose the same point.
  mStep = saturateCast<uint8_t>(std::max(largest / kLabelCount, 1));
}

Point MarkovShiftProblem::proposal(const MarkovChainLabels& frame) const {
  const Point correction = mCorrections[frame.frameIndex];
  return {correction.x + (frame.labels[0] - kRadius) * mStep,
          correction.y + (frame.labels[1] - kRadius) * mStep};
}

float MarkovShiftProblem::unaryCost(const MarkovChainLabels& frame) const {
  return squaredLength(proposal(frame)) * mWeightFactor;
}

float MarkovShiftProblem::pairwiseCost(const MarkovChainLabels& a,
                                       const MarkovChainLabels& b) const {
  // The pair may come in either order, and frame 0 follows the last one when the chain is a loop.
  const bool bFollows =
      b.frameIndex == a.frameIndex + 1 || (b.frameIndex == 0 && a.frameIndex == frameCount() - 1);
  const MarkovChainLabels& later = bFollows ? b : a;
  const Point shift = mShifts[later.frameIndex];
  const Point from = proposal(bFollows ? a : b);
  const Point to = proposal(later);
  // The motion left after correction: a shift of 6 between corrections of 2 and -4 leaves 0.
  return squaredLength({shift.x + to.x - from.x, shift.y + to.y - from.y});
}

bool MarkovShiftProblem::setStep(uint8_t step) {
  mStep = step;
  return step != 0;
}

void MarkovShiftProblem::initLabels(MarkovChainLabels& frame) {
  frame.labels[0] = static_cast<uint8_t>(randomBelow(kLabelCount));
  frame.labels[1] = static_cast<uint8_t>(randomBelow(kLabelCount));
}

// Moves the grid's centre, so applying the same labels twice moves the correction twice.
void MarkovShiftProblem::applyLabels(const MarkovChainLabels& frame) {
  if (frame.frameIndex < frameCount()) mCorrections[frame.frameIndex] = proposal(frame);
}

}  // namespace vopa
