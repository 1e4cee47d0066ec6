#include "vision/pose/sampling.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

#include "base/math/scalar.h"

namespace vopa {
namespace {

/// ln 0.01: one search in a hundred may miss every outlier-free sample.
constexpr float kLogMissProbability = -4.605171f;

/// The number of samples after which PROSAC has become RANSAC.
constexpr double kProsacHorizon = 200000;

float power(float base, uint32_t exponent) {
  switch (exponent) {
    case 2:
      return base * base;
    case 3:
      return base * base * base;
    case 4:
      return (base * base) * (base * base);
    default:
      return std::pow(base, static_cast<float>(exponent));
  }
}

}  // namespace

Sample::Sample(uint32_t size) : mSize(size) { std::iota(mIndices.begin(), mIndices.end(), 0u); }

bool Sample::advance(uint32_t n) {
  if (mSize == 0) return false;
  uint32_t slot = 0;
  for (; slot + 1 < mSize && mIndices[slot] + 1 == mIndices[slot + 1]; ++slot) {
    mIndices[slot] = slot;
  }
  return ++mIndices[slot] < n;
}

void Sample::drawWithLast(uint32_t n) {
  mIndices[0] = n - 1;
  drawFrom(1, n);
}

void Sample::lookUp(std::span<const uint32_t> order) {
  for (uint32_t slot = 0; slot < mSize; ++slot) mIndices[slot] = order[mIndices[slot]];
}

void Sample::drawFrom(uint32_t firstSlot, uint32_t n) {
  for (uint32_t slot = firstSlot; slot < mSize; ++slot) {
    const auto drawn = indices().first(slot);
    do {
      mIndices[slot] = randomBelow(n);
    } while (std::find(drawn.begin(), drawn.end(), mIndices[slot]) != drawn.end());
  }
}

TrialBudget::TrialBudget(uint32_t maxTrials, uint32_t sampleSize, uint32_t n)
    : mLimit(maxTrials), mSampleSize(sampleSize) {
  tighten(sampleSize, n);
}

void TrialBudget::tighten(uint32_t inliers, uint32_t n) {
  const float cleanProbability =
      power(static_cast<float>(inliers) / static_cast<float>(n), mSampleSize);
  float samples = 1;
  if (cleanProbability < 1) {
    const float logDirtyProbability = std::log(1 - cleanProbability);
    if (logDirtyProbability > -1e-9f) return;
    samples = std::ceil(kLogMissProbability / logDirtyProbability);
  }
  mLimit = std::min(mLimit, static_cast<uint32_t>(samples) + 1);  // The first trial draws nothing.
}

ProgressiveSampler::ProgressiveSampler(uint32_t sampleSize, std::span<const int32_t> qualities)
    : mQualities(qualities),
      mOrder(qualities.size()),
      mSample(sampleSize),
      mSampleSize(sampleSize),
      mPoolSize(sampleSize),
      mExpectedSamples(kProsacHorizon) {
  for (uint32_t k = 0; k < sampleSize; ++k) {
    mExpectedSamples *=
        static_cast<double>(sampleSize - k) / static_cast<double>(mOrder.size() - k);
  }
  std::iota(mOrder.begin(), mOrder.end(), 0u);
  rankFirstPool();
}

void ProgressiveSampler::rankAll() {
  std::stable_sort(mOrder.begin(), mOrder.end(),
                   [this](uint32_t a, uint32_t b) { return isBetter(a, b); });
}

std::span<const uint32_t> ProgressiveSampler::draw(uint64_t trial, uint32_t maxPoolSize) {
  if (trial > mLastTrialOfPool && mPoolSize < maxPoolSize) growPool();
  if (trial <= mLastTrialOfPool) {
    mSample.draw(mPoolSize);
  } else {
    mSample.drawWithLast(mPoolSize);
  }
  mSample.lookUp(mOrder);
  return mSample.indices();
}

void ProgressiveSampler::selectBest(uint32_t position, uint32_t end) {
  const auto first = mOrder.begin() + position;
  std::iter_swap(first,
                 std::min_element(first, mOrder.begin() + end,
                                  [this](uint32_t a, uint32_t b) { return isBetter(a, b); }));
}

void ProgressiveSampler::rankFirstPool() {
  for (uint32_t position = 0; position < mPoolSize; ++position) selectBest(position, mPoolSize);

  const uint32_t worst = mPoolSize - 1;
  for (size_t outside = mPoolSize; outside < mOrder.size(); ++outside) {
    if (!isBetter(mOrder[outside], mOrder[worst])) continue;
    std::swap(mOrder[outside], mOrder[worst]);
    for (uint32_t i = worst; i > 0 && isBetter(mOrder[i], mOrder[i - 1]); --i) {
      std::swap(mOrder[i], mOrder[i - 1]);
    }
  }
}

void ProgressiveSampler::growPool() {
  selectBest(mPoolSize, static_cast<uint32_t>(mOrder.size()));
  ++mPoolSize;
  const double grown = mExpectedSamples * mPoolSize / (mPoolSize - mSampleSize);
  mLastTrialOfPool += static_cast<uint64_t>(std::ceil(grown - mExpectedSamples));
  mExpectedSamples = grown;
}

}  // namespace vopa
