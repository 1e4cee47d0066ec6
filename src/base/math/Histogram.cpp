#include "base/math/Histogram.h"

#include <algorithm>
#include <cmath>

#include "base/core/Logger.h"
#include "base/math/saturate.h"

namespace vopa {
namespace {

int correctedBinCount(int binsNum) {
  if (binsNum > Histogram::kMaxBins) {
    VOPA_LOG_ERROR_AT("Histogram.cpp", 62, "Histogram",
                      "binsNum > maximum bins number. bins Num cut to maximum possible value. \n");
  } else if (binsNum < 1) {
    VOPA_LOG_ERROR_AT("Histogram.cpp", 68, "Histogram",
                      "Number of bins is incorrect. It must be positive. Set to 1.\n");
  }
  return std::clamp(binsNum, 1, Histogram::kMaxBins);
}

template <class Count>
float entropy(std::span<const Count> counts) {
  int64_t total = 0;
  for (const Count count : counts) total += static_cast<int32_t>(count);
  if (total < 1) return 0;

  const double inverseTotal = 1.0 / static_cast<double>(total);
  double sum = 0;
  for (const Count count : counts) {
    const double p = static_cast<int32_t>(count) * inverseTotal;
    if (p > 0 && p < 1) sum = std::fma(p, std::log(p), sum);
  }
  return static_cast<float>(-sum);
}

}  // namespace

Histogram::Histogram(int min, int max, int binsNum)
    : mMin(static_cast<float>(min)),
      mMax(static_cast<float>(max)),
      mBinsNum(correctedBinCount(binsNum)) {
  if (int64_t{min} + mBinsNum == int64_t{max} + 1) {
    mMin -= 0.5f;
    mMax += 0.5f;
  }
}

void Histogram::reset() { std::fill_n(mBins.begin(), mBinsNum, 0); }

int Histogram::binIndex(int value) const {
  const auto v = static_cast<float>(value);
  if (v <= mMin) return 0;
  if (v >= mMax) return mBinsNum - 1;
  const float position = (v - mMin) * static_cast<float>(mBinsNum) / (mMax - mMin) + 1e-6f;
  // Over a wide range rounding can carry a value just below the maximum past the last bin.
  return std::min(saturateCast<int>(position), mBinsNum - 1);
}

JointHistogram::JointHistogram(int bins) : mMarginalX(0, 255, bins), mMarginalY(0, 255, bins) {
  if (bins > 0) mJoint = Matrix<uint32_t>(mMarginalX.binsNum(), mMarginalY.binsNum());
}

void JointHistogram::reset() {
  mMarginalX.reset();
  mMarginalY.reset();
  mJoint.zero(mJoint.capacity());
}

float histogramEntropy(std::span<const uint32_t> counts) { return entropy(counts); }

float histogramEntropy(std::span<const int32_t> counts) { return entropy(counts); }

}  // namespace vopa
