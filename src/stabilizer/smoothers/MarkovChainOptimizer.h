#pragma once

#include "stabilizer/smoothers/StableRectOptimizer.h"

namespace vopa {

/// Places the crops by solving a MarkovShiftProblem, round the loop if there is one, and makes them
/// as large as their places allow. It ignores the aspect and fails on fewer than two frames.
class MarkovChainOptimizer final : public StableRectOptimizer {
 public:
  MarkovChainOptimizer();

  [[nodiscard]] bool calculate(std::span<const SmoothingRecord> in,
                               std::vector<SmoothingRecord>& out, Vector2f& size) override;
};

}  // namespace vopa
