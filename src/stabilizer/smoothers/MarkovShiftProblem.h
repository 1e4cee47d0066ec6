#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/geometry/Point.h"
#include "base/geometry/Size.h"
#include "base/math/MarkovChainProblem.h"

namespace vopa {

/// The search for one correction per frame that leaves the least motion between neighbours. A
/// frame's two labels move its correction by up to seven steps either way along x and y; the first
/// step grows with the largest shift. While all shifts stay below 30 pixels there is only the step
/// of one pixel, so a sway of more than seven pixels either way is softened but not cancelled.
class MarkovShiftProblem final : public MarkovChainProblem {
 public:
  /// `shifts` are the camera's steps in pixels and must outlive the problem. `weight` is what a
  /// correction as large as the image costs, in thousandths of a square pixel of motion.
  MarkovShiftProblem(std::span<const Point> shifts, Size imageSize, uint8_t weight);

  /// In pixels; all zero before the solve.
  const std::vector<Point>& corrections() const { return mCorrections; }

  int frameCount() const override { return static_cast<int>(mShifts.size()); }
  int dimensionCount() const override { return 2; }
  int labelCount(int /*dimension*/) const override { return kLabelCount; }

  /// The weighted square of the frame's correction.
  float unaryCost(const MarkovChainLabels& frame) const override;
  /// The square of the later frame's motion that the corrections leave.
  float pairwiseCost(const MarkovChainLabels& a, const MarkovChainLabels& b) const override;

  uint8_t step() const override { return mStep; }
  bool setStep(uint8_t step) override;

  void initLabels(MarkovChainLabels& frame) override;
  void applyLabels(const MarkovChainLabels& frame) override;

  float auxiliaryCost() const override { return 0; }
  int auxiliaryCount() const override { return 1; }
  /// The Points of corrections().
  const void* solution() const override { return mCorrections.data(); }

 private:
  static constexpr int kRadius = 7;
  static constexpr int kLabelCount = 2 * kRadius + 1;

  /// The frame's correction with its labels applied.
  Point proposal(const MarkovChainLabels& frame) const;

  std::span<const Point> mShifts;
  std::vector<Point> mCorrections;
  float mWeightFactor;
  /// Pixels from one label to the next.
  uint8_t mStep = 1;
};

}  // namespace vopa
