#pragma once

#include <array>
#include <cstdint>

#include "base/math/Matrix.h"
#include "vision/descriptors/HaarSampler.h"

namespace vopa {

/// A keypoint in the pixels of the image whose integral is sampled.
struct NsfPatch {
  float x = 0;
  float y = 0;
  float scale = 0;  ///< The step between samples.
  float angle = 0;  ///< Of the patch's first axis: radians from the x axis towards the y axis.
};

/// Room for the longest descriptor.
using NsfValues = std::array<float, 128>;

/// Turns a patch into the float vector of an NSF descriptor. With P and Q for the Haar responses
/// along the patch's first and second axis, and + and - for their parts of either sign:
///
///     code  samples                    values
///      16   12 x 12 grid, 2 x 2 cells  per cell the means of P+, Q+, |P-|, |Q-|
///      36   23 x 23 grid, 3 x 3 cells  per cell the sums of P+, 0, P-, 0
///      64   22 x 22 grid, 4 x 4 cells  per cell the sums of P+, Q+, |P-|, |Q-|
///     128   22 x 22 grid, 4 x 4 cells  those where the other response is negative, then the rest
///     144   6 rings in 4 sectors       per sector the sums of P, Q, |P|, |Q|
///     152   6 rings, never oriented    per ring two signed sums, then the two of magnitudes
///
/// Cells overlap, and come in rows that run along the second axis.
class NsfSamplingPattern {
 public:
  /// The number of values: codes of rings are 128 more than that.
  static constexpr uint8_t lengthOf(uint8_t code) { return code <= 128 ? code : code - 128; }

  /// Code 152 ignores `estimateOrientation`.
  NsfSamplingPattern(uint32_t code, bool estimateOrientation);

  /// Borrows the entries of an integral image, whose rows are contiguous and which has pixel (0, 0)
  /// at (`border`, `border`). An empty matrix ends the loan.
  void setIntegral(const Matrix<const uint32_t>& integral, int16_t border);

  /// Estimates the patch's angle if so configured, writes the values from index 0 and adds their
  /// squares to `sumOfSquares`. Samples outside the image count for nothing, and an unknown code
  /// writes nothing. False when the patch is not finite, is far too large or too far out for the
  /// image, or shows no orientation. Several threads may call it at once.
  [[nodiscard]] bool computeValues(NsfPatch& patch, NsfValues& values, float& sumOfSquares) const;

 private:
  bool isWithinReach(const NsfPatch& patch) const;

  HaarSampler mSampler;
  int mBorder = 0;
  uint32_t mCode;
  bool mEstimateOrientation;
};

}  // namespace vopa
