#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "vision/pose/RobustModel.h"

namespace vopa {

/// A minimal sample: up to RobustModel::kMaxSampleSize distinct indices.
class Sample {
 public:
  /// The subset 0 to size - 1.
  explicit Sample(uint32_t size);

  std::span<const uint32_t> indices() const { return {mIndices.data(), mSize}; }

  /// Steps to the next subset of 0 to n - 1 in colexicographic order. False after the last one.
  [[nodiscard]] bool advance(uint32_t n);

  /// Draws every index at random below `n`, which must be at least the size.
  void draw(uint32_t n) { drawFrom(0, n); }

  /// Like draw(), but the first index is n - 1.
  void drawWithLast(uint32_t n);

  /// Replaces every index i by `order[i]`.
  void lookUp(std::span<const uint32_t> order);

 private:
  void drawFrom(uint32_t firstSlot, uint32_t n);

  std::array<uint32_t, RobustModel::kMaxSampleSize> mIndices{};
  uint32_t mSize;
};

/// How many trials are worth running. The limit only ever falls.
class TrialBudget {
 public:
  /// Starts from the assumption that just one sample among the `n` points is free of outliers.
  TrialBudget(uint32_t maxTrials, uint32_t sampleSize, uint32_t n);

  /// Trials count from 1.
  bool allows(uint64_t trial) const { return trial <= mLimit; }

  /// Lowers the limit to what finds an outlier-free sample with 99 % confidence, given that
  /// `inliers` of `n` points are good.
  void tighten(uint32_t inliers, uint32_t n);

 private:
  uint32_t mLimit;
  uint32_t mSampleSize;
};

/// Draws samples from a pool of the best points that grows on PROSAC's schedule.
class ProgressiveSampler {
 public:
  /// Needs 1 <= sampleSize <= qualities.size(); `qualities` must outlive the sampler.
  ProgressiveSampler(uint32_t sampleSize, std::span<const int32_t> qualities);

  /// Ranks all the points at once, rather than one by one as the pool grows.
  void rankAll();

  /// The points by ascending quality value: as far as the pool reaches, or all after rankAll().
  std::span<const uint32_t> order() const { return mOrder; }

  /// The sample of a trial from 2 on, valid until the next call. The pool stops at `maxPoolSize`.
  std::span<const uint32_t> draw(uint64_t trial, uint32_t maxPoolSize);

 private:
  bool isBetter(uint32_t a, uint32_t b) const { return mQualities[a] < mQualities[b]; }
  void selectBest(uint32_t position, uint32_t end);
  void rankFirstPool();
  void growPool();

  std::span<const int32_t> mQualities;
  std::vector<uint32_t> mOrder;
  Sample mSample;
  uint32_t mSampleSize;
  uint32_t mPoolSize;
  double mExpectedSamples;  ///< How many of RANSAC's samples would lie within the pool.
  uint64_t mLastTrialOfPool = 2;
};

}  // namespace vopa
