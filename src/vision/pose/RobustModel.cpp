/*
 * Searches for the model that the data points support best, leaving the fitting and the error of a
 * point to the derived class. fitRobustly() picks a strategy; each search first scores the model
 * that is current on entry, then fits samples and scores the solutions that nextSolution() adds.
 * The derived class holds the current and the best model, while a search keeps their scores. A
 * search that runs to its end must restore the best model, since later trials have replaced it.
 */
#include "vision/pose/RobustModel.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "vision/pose/sampling.h"

namespace vopa {
namespace {

/// A model must cost less than this to be recorded at all.
constexpr float kInitialCost = 1e10f;

constexpr uint32_t kMaxExhaustivePoints = 9;
constexpr uint32_t kMinProsacPoints = 60;

RobustMethod chooseMethod(uint32_t n, bool hasQualities) {
  if (n <= kMaxExhaustivePoints) return RobustMethod::kExhaustive;
  return n >= kMinProsacPoints && hasQualities ? RobustMethod::kWeightedProsac
                                               : RobustMethod::kRansac;
}

uint32_t countInliers(std::span<const float> errors, float threshold) {
  uint32_t count = 0;
  for (const float error : errors) count += error < threshold;
  return count;
}

/// Summed in index order: the costs of rival models often differ only in their last bits.
float truncatedCost(std::span<const float> errors, float threshold) {
  float cost = 0;
  // An outlier costs the threshold however far off it is: errors of 0.1 and 5 cost 0.3 at a
  // threshold of 0.2.
  for (const float error : errors) cost += error < threshold ? error : threshold;
  return cost;
}

// Weights start at 1, so they can raise an error but not lower it: a quality of 4000000 gives 2,
// one of 1000000 or less gives 1.
std::vector<float> residualWeights(std::span<const int32_t> qualities) {
  std::vector<float> weights(qualities.size());
  std::transform(qualities.begin(), qualities.end(), weights.begin(), [](int32_t quality) {
    return std::sqrt(std::max(static_cast<float>(quality) * 1e-6f, 1.0f));
  });
  return weights;
}

/// The support among the `length` best points that a wrong model exceeds in at most 5 % of cases,
/// when each point outside its sample agrees with it by chance once in a hundred times.
uint32_t chanceSupport(uint32_t length, uint32_t sampleSize) {
  constexpr uint32_t kShortestTested = 7;
  constexpr uint32_t kLongestTested = 349;
  // Inliers cannot outnumber the points, so a prefix this short fails the caller's test.
  if (length < kShortestTested) return length;
  if (length > kLongestTested) return sampleSize;

  const int others = static_cast<int>(length) - static_cast<int>(sampleSize);
  double probability = 0;
  double binomial = 1;
  int k = 0;
  for (; k < others - 1 && probability <= 0.95; ++k) {
    // Adds the chance of exactly k accidental inliers. For 104 points and a sample of 4 the sum
    // goes 0.37, 0.74, 0.92, 0.98, so k ends at 4 and the result is 9.
    probability += binomial * std::pow(0.01, k) * std::pow(0.99, others - k);
    binomial *= static_cast<double>(others - k) / (k + 1);
  }
  return sampleSize + 1 + static_cast<uint32_t>(k);
}

/// The inliers among the `length` best points.
struct Prefix {
  uint32_t inliers;
  uint32_t length;

  bool isDenserThan(const Prefix& other) const {
    // Compares the fractions without dividing, in 64 bits so that the products cannot overflow: 30
    // of 40 beats 70 of 100, as 3000 > 2800.
    return uint64_t{inliers} * other.length > uint64_t{other.inliers} * length;
  }
};

/// The run of best points that is richest in inliers without being so by chance.
Prefix densestPrefix(std::span<const float> errors, float threshold,
                     std::span<const uint32_t> order, uint32_t sampleSize) {
  const auto n = static_cast<uint32_t>(errors.size());
  // 1000 points are tested down to a prefix of 251 and 200 down to 101; with 101 or fewer there is
  // just the whole set.
  const uint32_t shortest = std::max(std::min(std::max(n / 4, 100u), n - 1) + 1, 2u);
  Prefix densest{countInliers(errors, threshold), n};
  for (Prefix prefix = densest; prefix.length >= shortest; --prefix.length) {
    // Dropping an outlier from the end leaves the count as it is, so the shorter prefix is at
    // least as dense.
    if (!(errors[order[prefix.length - 1]] < threshold)) continue;
    if (prefix.isDenserThan(densest)) {
      if (prefix.inliers <= chanceSupport(prefix.length, sampleSize)) break;
      if (prefix.inliers == prefix.length) break;
      densest = prefix;
    }
    --prefix.inliers;
  }
  return densest;
}

}  // namespace

void RobustModel::residuals(float /*limit*/, std::span<float> out) const {
  for (uint32_t i = 0; i < out.size(); ++i) out[i] = residual(i);
}

bool RobustModel::fitRobustly(uint32_t n, std::span<const int32_t> qualities, RobustMethod method) {
  // With as many points as a sample needs there is a single sample and nothing to search. No
  // inliers are counted on this path.
  if (n == sampleSize() || method == RobustMethod::kAllPoints) {
    std::vector<uint32_t> all(n);
    std::iota(all.begin(), all.end(), 0u);
    return fitSample(all);
  }
  switch (method == RobustMethod::kAutomatic ? chooseMethod(n, qualities.size() == n) : method) {
    case RobustMethod::kExhaustive:
      return exhaustiveSearch(n);
    case RobustMethod::kRansac:
      return ransac(n);
    case RobustMethod::kProsac:
      return prosac(n, qualities);
    default:
      return weightedProsac(n, qualities);
  }
}

bool RobustModel::exhaustiveSearch(uint32_t n) {
  const uint32_t size = sampleSize();
  if (size > n || size > kMaxSampleSize) return false;
  const float limit = threshold();
  std::vector<float> errors(n);
  float bestCost = kInitialCost;
  bool bestIsSupported = false;

  // True when the current model has no outliers, which ends the search.
  const auto scoreCandidates = [&] {
    do {
      residuals(limit, errors);
      const float cost = truncatedCost(errors, limit);
      // In a do-while, `continue` goes on to the condition, so the next solution is still tried.
      if (cost >= bestCost || std::isnan(cost)) continue;
      const uint32_t count = countInliers(errors, limit);
      // The model stays current without being saved, so the returns that follow must not restore
      // the best one.
      if (count == n) return true;
      bestCost = cost;
      bestIsSupported = count >= size;
      saveBestModel();
    } while (nextSolution());
    return false;
  };

  if (scoreCandidates()) return n > size;
  Sample sample(size);
  do {
    if (fitSample(sample.indices()) && scoreCandidates()) return n > size;
  } while (sample.advance(n));
  restoreBestModel();
  return bestIsSupported;
}

bool RobustModel::ransac(uint32_t n) {
  if (!canSample(n)) return false;
  const uint32_t size = sampleSize();
  const float limit = threshold();
  TrialBudget budget(mMaxTrials, size, n);
  Sample sample(size);
  std::vector<float> errors(n);
  float bestCost = kInitialCost;
  uint32_t bestCount = 0;

  for (uint64_t trial = 1; budget.allows(trial); ++trial) {
    if (trial > 1) {
      sample.draw(n);
      // A sample that cannot be fitted still uses up a trial, which bounds the loop on degenerate
      // data.
      if (!fitSample(sample.indices())) continue;
    }
    do {
      residuals(limit, errors);
      if (const float cost = truncatedCost(errors, limit); cost < bestCost) {
        saveBestModel();
        bestCost = cost;
        bestCount = countInliers(errors, limit);
        budget.tighten(bestCount, n);
      }
    } while (nextSolution());
  }
  restoreBestModel();
  // A minimal sample fits its own points, so the support must go beyond it.
  return bestCount > size;
}

bool RobustModel::prosac(uint32_t n, std::span<const int32_t> qualities) {
  if (qualities.size() != n || !canSample(n)) return false;
  const uint32_t size = sampleSize();
  const float limit = threshold();
  TrialBudget budget(mMaxTrials, size, n);
  ProgressiveSampler sampler(size, qualities);
  // densestPrefix() looks up the order to its last place, so the whole list is ranked first.
  sampler.rankAll();
  std::vector<float> errors(n);
  uint32_t bestCount = 0;
  Prefix stopping{0, n};

  for (uint64_t trial = 1; budget.allows(trial); ++trial) {
    if (trial > 1 && !fitSample(sampler.draw(trial, stopping.length))) continue;
    do {
      residuals(limit, errors);
      const uint32_t count = countInliers(errors, limit);
      if (count <= bestCount) continue;
      saveBestModel();
      bestCount = count;
      const Prefix densest = densestPrefix(errors, limit, sampler.order(), size);
      if (densest.isDenserThan(stopping)) {
        stopping = densest;
        budget.tighten(stopping.inliers, stopping.length);
      }
    } while (nextSolution());
    // Stops once the prefix has at most one outlier: 49 of 50 ends the search, 48 of 50 goes on.
    if (stopping.inliers + 1 >= stopping.length) break;
  }
  restoreBestModel();
  return bestCount > size;
}

bool RobustModel::weightedProsac(uint32_t n, std::span<const int32_t> qualities) {
  if (qualities.size() != n || !canSample(n)) return false;
  const uint32_t size = sampleSize();
  const float limit = threshold();
  TrialBudget budget(mMaxTrials, size, n);
  ProgressiveSampler sampler(size, qualities);
  const std::vector<float> weights = residualWeights(qualities);
  std::vector<float> errors(n);
  float bestCost = kInitialCost;
  uint32_t bestCount = size;

  for (uint64_t trial = 1; budget.allows(trial); ++trial) {
    if (trial > 1 && !fitSample(sampler.draw(trial, n))) continue;
    do {
      residuals(limit, errors);
      // Scales the errors and not the threshold, so poorly rated points must fit more closely to
      // count as inliers.
      for (uint32_t i = 0; i < n; ++i) errors[i] *= weights[i];
      const uint32_t count = countInliers(errors, limit);
      if (count < bestCount) continue;
      // The count decides and the cost breaks ties: 20 inliers at cost 3 beat 19 at cost 2, and
      // give way to 20 at cost 2.5.
      if (const float cost = truncatedCost(errors, limit); count > bestCount || cost < bestCost) {
        saveBestModel();
        bestCost = cost;
        bestCount = count;
        budget.tighten(count, n);
      }
    } while (nextSolution());
  }
  restoreBestModel();
  return bestCount > size;
}

bool RobustModel::canSample(uint32_t n) const {
  const uint32_t size = sampleSize();
  return size >= 1 && size <= kMaxSampleSize && size <= n;
}

}  // namespace vopa
