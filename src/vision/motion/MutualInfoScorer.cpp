/*
 * Turns two images into small bin numbers once, then scores each shift from a joint histogram of
 * the overlapping pixels. setImages() must come first: it bins the images, sizes the zeroed
 * histogram and extends the table of n ln n. Each score() then fills the histogram in countPairs()
 * and empties it again in drainMutualInformation(), so scores share one buffer and must not run at
 * the same time on one object.
 */
#include "vision/motion/MutualInfoScorer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "base/math/Histogram.h"

namespace vopa {
namespace {

constexpr int kMostBins = 64;

/// Few pixels get few bins, so that the joint histogram has no more cells than there are pixels.
std::array<uint8_t, 256> binsOfValues(size_t pixelCount) {
  // 1200 pixels give 34 bins and at most 1156 joint cells; from 4096 pixels on, the cap of 64
  // applies.
  const auto side = static_cast<int>(std::sqrt(static_cast<double>(pixelCount)));
  const Histogram histogram(0, 255, std::min(side, kMostBins));
  std::array<uint8_t, 256> bins;
  for (int value = 0; value < 256; ++value) {
    bins[value] = static_cast<uint8_t>(histogram.binIndex(value));
  }
  return bins;
}

}  // namespace

void MutualInfoScorer::BinnedImage::assign(std::span<const uint8_t> pixels,
                                           std::span<const uint8_t, 256> binOfValue) {
  std::array<bool, kMostBins> isUsed{};
  for (const uint8_t value : pixels) isUsed[binOfValue[value]] = true;

  // Used bins are renumbered without gaps in rising order: if only bins 3, 7 and 9 occur, they
  // become 0, 1 and 2.
  std::array<uint8_t, kMostBins> numberOfBin{};
  binCount = 0;
  for (int bin = 0; bin < kMostBins; ++bin) {
    if (isUsed[bin]) numberOfBin[bin] = static_cast<uint8_t>(binCount++);
  }

  bins.resize(pixels.size());
  std::transform(pixels.begin(), pixels.end(), bins.begin(),
                 [&](uint8_t value) { return numberOfBin[binOfValue[value]]; });
}

void MutualInfoScorer::setImages(const uint8_t* a, const uint8_t* b, Size size) {
  mWidth = size.width;
  mHeight = size.height;
  const size_t pixelCount = size_t{size.width} * size.height;
  const std::array<uint8_t, 256> binOfValue = binsOfValues(pixelCount);
  mA.assign({a, pixelCount}, binOfValue);
  mB.assign({b, pixelCount}, binOfValue);
  mJointCounts.assign(static_cast<size_t>(mA.binCount) * mB.binCount, 0);

  // The table only grows, so later images of the same or a smaller size reuse it. Entry 0 is set
  // to 0, the limit of n ln n, because computing it would give NaN.
  for (size_t count = mCountLogCount.size(); count <= pixelCount; ++count) {
    const auto n = static_cast<double>(count);
    mCountLogCount.push_back(count > 0 ? n * std::log(n) : 0);
  }
}

float MutualInfoScorer::score(Point shift) {
  const uint32_t overlapArea = static_cast<uint32_t>(mWidth - std::abs(shift.x)) *
                               static_cast<uint32_t>(mHeight - std::abs(shift.y));
  // The square root damps small overlaps, where few pairs can look related by chance: half an
  // overlap scales the score by about 0.71.
  const float overlapShare = static_cast<float>(overlapArea) / static_cast<float>(mA.bins.size());
  countPairs(shift);
  return drainMutualInformation(overlapArea) * std::sqrt(overlapShare);
}

void MutualInfoScorer::countPairs(Point shift) {
  const ptrdiff_t stride = mWidth;
  const int columns = mWidth - std::abs(shift.x);
  const int rows = mHeight - std::abs(shift.y);
  // Each pointer starts at its image's corner of the overlap. For a shift of x = 2, `a` starts at
  // column 0 and `b` at column 2; for x = -2 it is the reverse.
  const uint8_t* a = mA.bins.data() + std::max(-shift.y, 0) * stride + std::max(-shift.x, 0);
  const uint8_t* b = mB.bins.data() + std::max(+shift.y, 0) * stride + std::max(+shift.x, 0);
  const size_t binsOfB = mB.binCount;
  uint32_t* counts = mJointCounts.data();
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < columns; ++x) ++counts[a[y * stride + x] * binsOfB + b[y * stride + x]];
  }
}

// The entropy of counts c that add up to n is (n ln n - sum of c ln c) / n, so one pass over the
// joint histogram and a table give all three entropies. The pass leaves the histogram empty.
float MutualInfoScorer::drainMutualInformation(uint32_t pairCount) {
  const double* countLogCount = mCountLogCount.data();
  const int binsOfB = mB.binCount;
  std::array<uint32_t, kMostBins> countsOfB{};
  double sumOfA = 0;
  double sumOfJoint = 0;
  for (int binOfA = 0; binOfA < mA.binCount; ++binOfA) {
    const uint32_t* row = mJointCounts.data() + ptrdiff_t{binOfA} * binsOfB;
    uint32_t countOfA = 0;
    double sumOfRow = 0;
    for (int binOfB = 0; binOfB < binsOfB; ++binOfB) {
      countOfA += row[binOfB];
      countsOfB[binOfB] += row[binOfB];
      sumOfRow += countLogCount[row[binOfB]];
    }
    // A row's total is the count of one bin of `a` over the overlap, so these counts change with
    // the shift.
    sumOfA += countLogCount[countOfA];
    sumOfJoint += sumOfRow;
  }
  // countPairs() only adds, so counts left here would leak into the next score.
  std::fill(mJointCounts.begin(), mJointCounts.end(), 0);

  double sumOfB = 0;
  for (int binOfB = 0; binOfB < binsOfB; ++binOfB) sumOfB += countLogCount[countsOfB[binOfB]];

  const auto entropy = [&](double sum) {
    return static_cast<float>((countLogCount[pairCount] - sum) / pairCount);
  };
  // Four pairs split evenly over two bins that match exactly give three entropies of ln 2, hence a
  // score of ln 2, about 0.69. If either image has one bin in the overlap, the result is 0 up to
  // rounding.
  return entropy(sumOfA) + entropy(sumOfB) - entropy(sumOfJoint);
}

}  // namespace vopa
