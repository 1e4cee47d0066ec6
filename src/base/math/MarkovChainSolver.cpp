/*
 * Looks for the labelling of least cost by passing messages along the chain in both directions. A
 * message holds, for each label of the receiving frame, the least cost of the frames behind it.
 * One dimension is treated at a time, with the others held at their current labels, so sweeps
 * repeat until the energy no longer falls. solve() does this for each step from the problem's own
 * down to 1 and hands over the labels after each.
 */
#include "base/math/MarkovChainSolver.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace vopa {
namespace {

constexpr float kHighestCost = std::numeric_limits<float>::max();

using Direction = MarkovChainRecord::Messages MarkovChainRecord::*;

bool fitsRecords(const MarkovChainProblem& problem) {
  const int dimensions = problem.dimensionCount();
  if (problem.frameCount() < 1 || dimensions > MarkovChainLabels::kMaxDimensions) return false;
  for (int dimension = 0; dimension < dimensions; ++dimension) {
    if (problem.labelCount(dimension) > MarkovChainLabels::kMaxLabels) return false;
  }
  return true;
}

/// The unary cost of `frame` under each label of one dimension.
auto unaryCosts(const MarkovChainProblem& problem, MarkovChainLabels frame, int dimension) {
  std::array<float, MarkovChainLabels::kMaxLabels> costs{};
  for (int label = 0, count = problem.labelCount(dimension); label < count; ++label) {
    // `frame` is a copy, so trying out labels does not disturb the record. Its other dimensions
    // keep their current labels.
    frame.labels[dimension] = static_cast<uint8_t>(label);
    costs[label] = problem.unaryCost(frame);
  }
  return costs;
}

/// Tells `receiver` the least cost, for each of its labels, of `sender` and all frames behind it.
void sendMessages(const MarkovChainProblem& problem, const MarkovChainRecord& sender,
                  MarkovChainRecord& receiver, Direction direction) {
  for (int dimension = 0; dimension < problem.dimensionCount(); ++dimension) {
    const int count = problem.labelCount(dimension);
    const auto unary = unaryCosts(problem, sender, dimension);
    const auto& incoming = (sender.*direction)[dimension];
    MarkovChainLabels from = static_cast<const MarkovChainLabels&>(sender);
    MarkovChainLabels to = static_cast<const MarkovChainLabels&>(receiver);
    for (int target = 0; target < count; ++target) {
      to.labels[dimension] = static_cast<uint8_t>(target);
      float least = kHighestCost;
      for (int source = 0; source < count; ++source) {
        from.labels[dimension] = static_cast<uint8_t>(source);
        // With unary costs 1 and 4, nothing incoming and pairwise costs 5 and 0, the candidates
        // are 6 and 4, and 4 is sent. The receiver's own unary cost is not part of it.
        least = std::min(least, unary[source] + incoming[source] + problem.pairwiseCost(to, from));
      }
      (receiver.*direction)[dimension][target] = least;
    }
  }
}

void chooseLabels(const MarkovChainProblem& problem, MarkovChainRecord& record) {
  for (int dimension = 0; dimension < problem.dimensionCount(); ++dimension) {
    const auto unary = unaryCosts(problem, record, dimension);
    float least = kHighestCost;
    for (int label = 0, count = problem.labelCount(dimension); label < count; ++label) {
      // Neither message contains this frame's unary cost, so it is counted once. The sum is the
      // least cost of an open chain that has this label here, as far as this dimension goes.
      const float cost =
          unary[label] + record.backward[dimension][label] + record.forward[dimension][label];
      if (cost < least) {
        least = cost;
        // Stored at once, so the unary costs of the next dimension already see it. On a tie the
        // lower label stays.
        record.labels[dimension] = static_cast<uint8_t>(label);
      }
    }
  }
}

void printEnergy(float energy) {
  std::printf("E=%g\n", static_cast<double>(energy));
  std::fflush(stdout);
}

}  // namespace

bool MarkovChainSolver::solve(MarkovChainProblem* problem) {
  if (problem == nullptr) return false;
  uint8_t step = problem->step();
  if (step == 0) return false;
  // Checked again for each step, because the counts may change with it and they index arrays of
  // fixed size.
  while (fitsRecords(*problem)) {
    // Labels and messages start afresh at each step. What a coarser step found carries over only
    // through the problem, by way of applyLabels() and initLabels().
    initialiseRecords(*problem);
    sweepUntilSettled(*problem);
    for (const MarkovChainRecord& record : mRecords) problem->applyLabels(record);
    if (step == 1) return true;
    // From a step of 3 the problem is switched to 2 and then to 1; the return above keeps it from
    // reaching 0.
    if (!problem->setStep(--step)) return false;
  }
  return false;
}

void MarkovChainSolver::initialiseRecords(MarkovChainProblem& problem) {
  mRecords.assign(problem.frameCount(), MarkovChainRecord{});
  int32_t frameIndex = 0;
  for (MarkovChainRecord& record : mRecords) {
    record.frameIndex = frameIndex++;
    problem.initLabels(record);
  }
}

void MarkovChainSolver::sweepUntilSettled(const MarkovChainProblem& problem) {
  float previous = kHighestCost;
  while (true) {
    passForward(problem);
    passBackward(problem);
    for (MarkovChainRecord& record : mRecords) chooseLabels(problem, record);
    const float current = energy(problem);
    printEnergy(current);
    // Written as a negation so that an energy of NaN ends the loop too.
    if (!(current < previous)) return;
    previous = current;
  }
}

void MarkovChainSolver::passForward(const MarkovChainProblem& problem) {
  constexpr Direction kForward = &MarkovChainRecord::forward;
  // The order matters: a frame has to receive its message before it sends its own.
  for (size_t i = 1; i < mRecords.size(); ++i) {
    sendMessages(problem, mRecords[i - 1], mRecords[i], kForward);
  }
  // The first frame passes this message on in the next sweep.
  if (mCyclic) sendMessages(problem, mRecords.back(), mRecords.front(), kForward);
}

void MarkovChainSolver::passBackward(const MarkovChainProblem& problem) {
  constexpr Direction kBackward = &MarkovChainRecord::backward;
  // There is at least one record, as fitsRecords() demands a frame; with none, the unsigned
  // subtraction would wrap.
  for (size_t i = mRecords.size() - 1; i > 0; --i) {
    sendMessages(problem, mRecords[i], mRecords[i - 1], kBackward);
  }
  if (mCyclic) sendMessages(problem, mRecords.front(), mRecords.back(), kBackward);
}

// The closing link of a cyclic chain is deliberately left out: the printed energies and the number
// of sweeps depend on that.
float MarkovChainSolver::energy(const MarkovChainProblem& problem) const {
  float sum = 0;
  for (size_t i = 0; i + 1 < mRecords.size(); ++i) {
    sum += problem.unaryCost(mRecords[i]) + problem.pairwiseCost(mRecords[i], mRecords[i + 1]);
  }
  // The last frame has no successor in the loop, so its unary cost is added here. Three frames
  // give three unary and two pairwise costs.
  return sum + problem.unaryCost(mRecords.back());
}

}  // namespace vopa
