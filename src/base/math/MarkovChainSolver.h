#pragma once

#include <array>
#include <vector>

#include "base/math/MarkovChainProblem.h"

namespace vopa {

/// What the solver keeps for one frame: its labels and what its neighbours tell it.
struct MarkovChainRecord : MarkovChainLabels {
  /// For each dimension and label, the least cost of the chain on one side of the frame.
  using Messages = std::array<std::array<float, kMaxLabels>, kMaxDimensions>;

  /// From the following frame.
  Messages backward{};
  /// From the preceding frame.
  Messages forward{};
};

/// Minimises a MarkovChainProblem by min-sum message passing, one dimension at a time with the
/// others held at their labels. The minimum is exact for an open chain of one dimension; the lowest
/// label wins a tie.
class MarkovChainSolver {
 public:
  /// In a cyclic chain the last frame also neighbours the first.
  explicit MarkovChainSolver(bool cyclic = false) : mCyclic(cyclic) {}

  void setCyclic(bool cyclic) { mCyclic = cyclic; }

  /// Solves and applies every step from the problem's own down to 1. Each step sweeps the chain
  /// until the energy stops falling, and each sweep prints "E=<energy>" on standard output.
  /// False for a null problem, no frames, step 0, too many labels or dimensions, or a refused step.
  [[nodiscard]] bool solve(MarkovChainProblem* problem);

 private:
  void initialiseRecords(MarkovChainProblem& problem);
  void sweepUntilSettled(const MarkovChainProblem& problem);
  void passForward(const MarkovChainProblem& problem);
  void passBackward(const MarkovChainProblem& problem);
  float energy(const MarkovChainProblem& problem) const;

  std::vector<MarkovChainRecord> mRecords;
  bool mCyclic;
};

}  // namespace vopa
