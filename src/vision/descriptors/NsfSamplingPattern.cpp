/*
 * Checks that a patch can be sampled, settles its angle and runs the kernel that belongs to the
 * code. setIntegral() has to come first: without entries the sampler has width 0, and
 * computeValues() refuses every patch.
 */
#include "vision/descriptors/NsfSamplingPattern.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/math/scalar.h"
#include "vision/descriptors/nsfKernels.h"
#include "vision/descriptors/nsfOrientation.h"

namespace vopa {
namespace {

constexpr uint32_t kUnorientedCode = 152;

/// Null for an unknown code.
nsf::Kernel kernelOf(uint32_t code) {
  switch (code) {
    case 16:
      return nsf::kernel16;
    case 36:
      return nsf::kernel36;
    case 64:
      return nsf::kernel64;
    case 128:
      return nsf::kernel128;
    case 144:
      return nsf::kernel144;
    case kUnorientedCode:
      return nsf::kernel152;
    default:
      return nullptr;
  }
}

}  // namespace

// The kernel for 152 does not read the angle, so estimating one would only cost time and reject
// patches without a direction.
NsfSamplingPattern::NsfSamplingPattern(uint32_t code, bool estimateOrientation)
    : mCode(code), mEstimateOrientation(estimateOrientation && code != kUnorientedCode) {}

void NsfSamplingPattern::setIntegral(const Matrix<const uint32_t>& integral, int16_t border) {
  mSampler = HaarSampler(integral);
  mBorder = border;
}

bool NsfSamplingPattern::computeValues(NsfPatch& patch, NsfValues& values,
                                       float& sumOfSquares) const {
  if (!isWithinReach(patch)) return false;
  if (mEstimateOrientation) {
    const auto border = static_cast<float>(mBorder);
    // The estimate starts from the unrounded position, while the kernels get a rounded one. A
    // scale below 0.5 rounds to step 0, whose wavelets are all zero, so no angle results.
    const std::optional<float> angle = nsf::estimateOrientation(
        mSampler, border + patch.x, border + patch.y, roundHalfUp(patch.scale));
    if (!angle) return false;
    patch.angle = *angle;
  }
  // With an unknown code the sum stays as it was and the result is still true, so the caller has
  // to check the sum.
  if (const nsf::Kernel kernel = kernelOf(mCode)) {
    const nsf::Placement placement = {mBorder + roundHalfUp(patch.x),
                                      mBorder + roundHalfUp(patch.y), patch.scale, patch.angle};
    kernel(mSampler, placement, values, sumOfSquares);
  }
  return true;
}

/// Keeps every sample position far inside the range of `int`, so that the kernels need not check.
bool NsfSamplingPattern::isWithinReach(const NsfPatch& patch) const {
  constexpr float kMaxCoordinate = 1 << 24;
  const auto maxScale = static_cast<float>(std::min(mSampler.width(), mSampler.height()));
  // NaN fails these comparisons and is refused. In a 640 x 480 integral image the scale must stay
  // below 480.
  return patch.scale >= 0 && patch.scale < maxScale && std::abs(patch.x) < kMaxCoordinate &&
         std::abs(patch.y) < kMaxCoordinate && std::isfinite(patch.angle);
}

}  // namespace vopa
