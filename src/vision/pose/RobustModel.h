#pragma once

#include <cstdint>
#include <span>

namespace vopa {

/// How an estimator chooses the samples that it fits. Any other code acts as kWeightedProsac.
enum class RobustMethod : uint32_t {
  kExhaustive = 0,      ///< Every minimal subset.
  kAllPoints = 1,       ///< One fit to all the points, with no protection against outliers.
  kRansac = 2,          ///< Uniformly random samples.
  kWeightedProsac = 3,  ///< The best-quality points first; poor quality inflates a residual.
  kProsac = 4,          ///< The best-quality points first.
  kAutomatic = 5,       ///< Exhaustive up to 9 points, weighted PROSAC from 60 points that have
                        ///< qualities, RANSAC otherwise.
};

/// A model that can be fitted to data with outliers by hypothesise-and-verify sampling.
///
/// The strategies know the data only as the indices 0 to n - 1 and the model only through the
/// virtual operations. Each scores the model held on entry first, so a good prior wins cheaply.
/// Random samples come from the C library's rand(). An object serves one thread at a time.
class RobustModel {
 public:
  /// The strategies refuse models whose minimal sample is larger.
  static constexpr uint32_t kMaxSampleSize = 9;

  virtual ~RobustModel() = default;

  /// Limits the trials of the random strategies; scoring the model held on entry is one of them.
  void setMaxTrials(uint32_t maxTrials) { mMaxTrials = maxTrials; }
  uint32_t getMaxTrials() const { return mMaxTrials; }

  /// The number of points that determine a model.
  virtual uint32_t sampleSize() const = 0;

  /// A point is an inlier when its residual is strictly below the threshold.
  virtual float threshold() const = 0;
  virtual void setThreshold(float threshold) = 0;

  /// Makes a model fitted to the listed points current; there may be more than sampleSize() of
  /// them. False when they determine none.
  [[nodiscard]] virtual bool fitSample(std::span<const uint32_t> indices) = 0;

  /// Makes the last fit's next candidate current. False when it has no more.
  [[nodiscard]] virtual bool nextSolution() = 0;

  /// The error of one point under the current model. NaN counts as an outlier.
  virtual float residual(uint32_t index) const = 0;

  /// Copy the current model to and from the best-model slot.
  virtual void saveBestModel() = 0;
  virtual void restoreBestModel() = 0;

 protected:
  /// Writes the residuals of the first `out.size()` points. An override may write any value that
  /// is not below `limit` for a point whose residual is not below it either.
  virtual void residuals(float limit, std::span<float> out) const;

  /// Runs the strategy that `method` names; exactly sampleSize() points are always fitted directly.
  [[nodiscard]] bool fitRobustly(uint32_t n, std::span<const int32_t> qualities,
                                 RobustMethod method);

  // The strategies leave the best model current, and return whether it has more inliers than
  // sampleSize(). With fewer points than that they return false and touch nothing.

  /// Minimises the truncated cost over all minimal subsets, stopping at a model without outliers.
  /// Where it runs to its end, sampleSize() inliers are enough.
  [[nodiscard]] bool exhaustiveSearch(uint32_t n);

  /// Minimises the truncated cost over random samples, until one of them is free of outliers with
  /// 99 % confidence.
  [[nodiscard]] bool ransac(uint32_t n);

  /// Maximises the inlier count over samples from a growing set of the best points (Chum and
  /// Matas, 2005). Needs one quality for each point; smaller is better.
  [[nodiscard]] bool prosac(uint32_t n, std::span<const int32_t> qualities);

  /// Samples like prosac() and stops like ransac(); the truncated cost breaks ties. The residual
  /// of a point whose quality q exceeds a million is multiplied by sqrt(q / 1e6).
  [[nodiscard]] bool weightedProsac(uint32_t n, std::span<const int32_t> qualities);

 private:
  bool canSample(uint32_t n) const;

  uint32_t mMaxTrials = 10'000'000;
};

}  // namespace vopa
