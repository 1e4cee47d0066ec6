#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "base/math/Matrix.h"

namespace vopa {

/// Counts of integer values in equal bins over a fixed range.
class Histogram {
 public:
  static constexpr int kMaxBins = 1024;

  /// A bin count outside 1 to kMaxBins is logged and corrected. With exactly one bin for each
  /// integer the range is widened by 0.5 at both ends, so that each lies in the middle of its bin.
  Histogram(int min, int max, int binsNum);

  float min() const { return mMin; }
  float max() const { return mMax; }
  int binsNum() const { return mBinsNum; }
  std::span<const uint32_t> bins() const { return std::span(mBins).first(mBinsNum); }

  void reset();

  /// Values outside the range fall into the first or the last bin.
  int binIndex(int value) const;

  /// Ignores a bin out of range. Counts wrap.
  void addToBin(int bin, uint32_t weight) {
    if (hasBin(bin)) mBins[bin] += weight;
  }
  bool hasBin(int bin) const { return bin >= 0 && bin < mBinsNum; }

 private:
  float mMin;
  float mMax;
  int mBinsNum;
  std::array<uint32_t, kMaxBins> mBins{};
};

/// Counts of pairs of 8-bit values, with the counts of each member alone.
class JointHistogram {
 public:
  /// The marginals span 0 to 255 and correct their bin count as any Histogram does. For a count
  /// below 1 there are no cells.
  explicit JointHistogram(int bins);

  /// A row for each x bin and a column for each y bin.
  const Matrix<uint32_t>& joint() const { return mJoint; }
  /// The same cells, row by row.
  std::span<const uint32_t> cells() const { return {mJoint.data(), mJoint.capacity()}; }
  const Histogram& marginalX() const { return mMarginalX; }
  const Histogram& marginalY() const { return mMarginalY; }

  /// Zeroes the cells and both marginals.
  void reset();

  /// Adds to a cell and to both marginals. False, with nothing changed, for a bin out of range.
  bool add(int xBin, int yBin, uint32_t weight) {
    if (!mMarginalX.hasBin(xBin) || !mMarginalY.hasBin(yBin) || mJoint.empty()) return false;
    mMarginalX.addToBin(xBin, weight);
    mMarginalY.addToBin(yBin, weight);
    mJoint(xBin, yBin) += weight;
    return true;
  }

 private:
  Histogram mMarginalX;
  Histogram mMarginalY;
  Matrix<uint32_t> mJoint;
};

/// The entropy, in nats, of the distribution with these counts; 0 when their total is below 1.
/// Counts are read as signed: a negative one lowers the total and is otherwise skipped.
float histogramEntropy(std::span<const uint32_t> counts);
float histogramEntropy(std::span<const int32_t> counts);

}  // namespace vopa
