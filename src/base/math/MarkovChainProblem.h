#pragma once

#include <array>
#include <cstdint>

namespace vopa {

/// One frame of a chain with a label for each dimension.
struct MarkovChainLabels {
  static constexpr int kMaxDimensions = 7;
  /// The most labels that one dimension can choose from.
  static constexpr int kMaxLabels = 16;

  std::array<uint8_t, kMaxDimensions> labels{};
  /// The frame's position in the chain, from 0.
  int32_t frameIndex = 0;
};

/// A labelling problem for MarkovChainSolver: the cost of a labelling is the sum of a unary cost
/// for each frame and a pairwise cost for each two neighbours. Costs must be finite and, between
/// two calls of applyLabels(), depend on their arguments alone.
class MarkovChainProblem {
 public:
  virtual ~MarkovChainProblem() = default;

  virtual int frameCount() const = 0;
  /// At most MarkovChainLabels::kMaxDimensions.
  virtual int dimensionCount() const = 0;
  /// At most MarkovChainLabels::kMaxLabels.
  virtual int labelCount(int dimension) const = 0;

  virtual float unaryCost(const MarkovChainLabels& frame) const = 0;
  /// The neighbours come in either order, in a cyclic chain also as the last and the first frame;
  /// their indices tell them apart.
  virtual float pairwiseCost(const MarkovChainLabels& a, const MarkovChainLabels& b) const = 0;

  /// How coarse the labels are. The problem is solved at this step and at each lower one down to 1.
  virtual uint8_t step() const { return 1; }
  /// Switches to a finer step; false fails the solve.
  virtual bool setStep(uint8_t step) = 0;

  /// Writes a frame's starting labels; its index is already set.
  virtual void initLabels(MarkovChainLabels& frame) = 0;
  /// Takes over the labels chosen for a frame, once per step.
  virtual void applyLabels(const MarkovChainLabels& frame) = 0;

  /// The rest is for the problem's owner; the solver calls none of it.
  virtual float auxiliaryCost() const = 0;
  virtual int auxiliaryCount() const = 0;
  /// The result, in a layout that the concrete problem states.
  virtual const void* solution() const = 0;
};

}  // namespace vopa
