/*
 * Checks the solver on a small problem whose costs are easy to recompute. SpringChain supplies the
 * costs and records the callbacks it receives as a string, so the tests can compare both the
 * chosen labels and the order of calls. The solver's printed output is captured by the fixture.
 * Results are held against an exhaustive search, independent frames and hand-made chains.
 */
#include "base/math/MarkovChainSolver.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "support/Random.h"

namespace vopa {
namespace {

using testing::ElementsAre;

/// Pulls each label towards a target of its own, and each frame towards its neighbours.
struct SpringChain final : MarkovChainProblem {
  SpringChain(int frameTotal, int dimensionTotal, int labelTotal, uint32_t seed = 1)
      : dimensions(dimensionTotal), labels(labelTotal), targets(frameTotal), chosen(frameTotal) {
    test::Random random(seed);
    for (auto& frame : targets) {
      // The draws fill unused dimensions too, so the targets for a seed do not depend on the
      // number of dimensions.
      for (float& target : frame) target = random.real(0, static_cast<float>(labels - 1));
    }
  }

  int frameCount() const override { return static_cast<int>(targets.size()); }
  int dimensionCount() const override { return dimensions; }
  int labelCount(int) const override { return labels; }
  uint8_t step() const override { return firstStep; }
  float auxiliaryCost() const override { return 0; }
  int auxiliaryCount() const override { return 0; }
  const void* solution() const override { return chosen.data(); }

  float unaryCost(const MarkovChainLabels& frame) const override {
    float cost = 0;
    for (int d = 0; d < dimensions; ++d)
      cost += std::abs(frame.labels[d] - targets[frame.frameIndex][d]);
    return cost;
  }
  float pairwiseCost(const MarkovChainLabels& a, const MarkovChainLabels& b) const override {
    int stretch = 0;
    for (int d = 0; d < dimensions; ++d)
      stretch += (a.labels[d] - b.labels[d]) * (a.labels[d] - b.labels[d]);
    return stiffness * static_cast<float>(stretch);
  }
  bool setStep(uint8_t step) override {
    // The log gets a digit for a requested step, 'i' for an initialised frame and 'a' for an
    // applied one. The request is logged even if it is refused.
    calls += std::to_string(step);
    return step != refusedStep;
  }
  void initLabels(MarkovChainLabels&) override { calls += 'i'; }
  void applyLabels(const MarkovChainLabels& frame) override {
    calls += 'a';
    chosen.at(frame.frameIndex) = frame;
  }

  // Needs at least one frame. No term joins the last frame to the first, so this is the energy of
  // an open chain.
  float energy(const std::vector<MarkovChainLabels>& frames) const {
    float sum = unaryCost(frames[0]);
    for (size_t i = 1; i < frames.size(); ++i)
      sum += unaryCost(frames[i]) + pairwiseCost(frames[i - 1], frames[i]);
    return sum;
  }

  int dimensions;
  int labels;
  std::vector<std::array<float, MarkovChainLabels::kMaxDimensions>> targets;
  std::vector<MarkovChainLabels> chosen;
  float stiffness = 0.4f;
  uint8_t firstStep = 1;
  uint8_t refusedStep = 0;
  std::string calls;
};

class MarkovChainSolverTest : public testing::Test {
 protected:
  bool solve(MarkovChainProblem* problem) {
    // The solver prints to standard output, so the capture has to surround the call; the text is
    // kept for the tests to inspect.
    testing::internal::CaptureStdout();
    const bool solved = mSolver.solve(problem);
    mPrinted = testing::internal::GetCapturedStdout();
    return solved;
  }

  MarkovChainSolver mSolver;
  std::string mPrinted;
};

TEST_F(MarkovChainSolverTest, MatchesBruteForceOnFiveFrames) {
  for (uint32_t seed = 0; seed < 10; ++seed) {
    // Two dimensions of three labels: nine choices for each frame.
    SpringChain chain(5, 2, 3, seed);
    ASSERT_TRUE(solve(&chain));
    std::vector<MarkovChainLabels> frames(5);
    float least = INFINITY;
    for (int code = 0; code < 9 * 9 * 9 * 9 * 9; ++code) {
      // The code is read as five digits in base 9, and a digit as two labels in base 3: 7 stands
      // for the labels 1 and 2.
      for (int i = 0, rest = code; i < 5; ++i, rest /= 9) {
        frames[i] = {{static_cast<uint8_t>(rest % 3), static_cast<uint8_t>(rest / 3 % 3)}, i};
      }
      least = std::min(least, chain.energy(frames));
    }
    // Energies are compared rather than labels, because different labellings may be equally good.
    EXPECT_NEAR(chain.energy(chain.chosen), least, 1e-5) << seed;
  }
}

TEST_F(MarkovChainSolverTest, EveryFrameOfALongChainGetsItsOwnLabels) {
  SpringChain chain(300, 7, 16);
  // Without stiffness the frames are independent, so each label is the one nearest its target and
  // at most half a step away. 300 frames also go beyond what a byte could index.
  chain.stiffness = 0;
  ASSERT_TRUE(solve(&chain));
  EXPECT_EQ(chain.calls, std::string(300, 'i') + std::string(300, 'a'));
  for (int i = 0; i < 300; ++i)
    EXPECT_NEAR(chain.chosen[i].labels[6], chain.targets[i][6], 0.501) << i;
}

TEST_F(MarkovChainSolverTest, ACyclicChainPullsItsEndsTogether) {
  SpringChain chain(6, 1, 16);
  for (int i = 0; i < 6; ++i) chain.targets[i][0] = i < 3 ? 0 : 4;
  const auto gap = [&] { return chain.chosen.back().labels[0] - chain.chosen.front().labels[0]; };
  ASSERT_TRUE(solve(&chain));
  EXPECT_EQ(gap(), 4);
  mSolver.setCyclic(true);
  ASSERT_TRUE(solve(&chain));
  // Joining the ends charges a gap of 4 with 0.4 * 16 = 6.4. Moving both ends in by one label
  // costs 2 for the targets, 1.6 for the gap and at most 0.8 towards the neighbours.
  EXPECT_LE(gap(), 2);
}

TEST_F(MarkovChainSolverTest, PrintsEachSweepAndGivesTiesToTheLowestLabel) {
  SpringChain chain(1, 2, 4);
  // Labels 1 and 2 are equally far from 1.5, and the lower one must win. The energy is 0.5 + 1/3,
  // there being no neighbour to add a pairwise cost.
  chain.targets[0] = {1.5f, -1.0f / 3};
  ASSERT_TRUE(solve(&chain));
  EXPECT_EQ(mPrinted, "E=0.833333\nE=0.833333\n");
  EXPECT_THAT(chain.chosen[0].labels, ElementsAre(1, 0, 0, 0, 0, 0, 0));
}

TEST_F(MarkovChainSolverTest, CountsTheStepDownUntilItIsRefused) {
  SpringChain chain(2, 1, 4);
  chain.firstStep = 3;
  EXPECT_TRUE(solve(&chain));
  // The first step is read from step() and not set again. After that a round initialises both
  // frames, applies both, and asks for the next lower step, ending after step 1 without asking for
  // 0.
  EXPECT_EQ(chain.calls, "iiaa2iiaa1iiaa");
  chain.calls.clear();
  chain.refusedStep = 2;
  EXPECT_FALSE(solve(&chain));
  // A refusal ends the solve with false, but the labels of the finished round have already been
  // applied.
  EXPECT_EQ(chain.calls, "iiaa2");
}

TEST_F(MarkovChainSolverTest, RefusesWhatItCannotHold) {
  EXPECT_FALSE(solve(nullptr));
  // The cases are no frames, more dimensions than the seven a frame can hold, 17 labels where 16
  // still work, and a first step of 0.
  std::array chains{SpringChain(0, 1, 4), SpringChain(2, 8, 4), SpringChain(2, 1, 17),
                    SpringChain(2, 1, 4)};
  chains.back().firstStep = 0;
  for (SpringChain& chain : chains) {
    EXPECT_FALSE(solve(&chain));
    // The refusal has to come before the first callback and before anything is printed.
    EXPECT_EQ(chain.calls + mPrinted, "");
  }
}

}  // namespace
}  // namespace vopa
