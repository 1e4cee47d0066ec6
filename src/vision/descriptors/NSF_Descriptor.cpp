/*
 * Turns keypoints into byte vectors, and compares and mirrors those. setImage() comes first: it
 * picks a pyramid level and keeps that level's integral image, which the pattern only borrows.
 * compute() then scales a keypoint to the level, has the pattern fill in floats and passes them to
 * the derived class's quantize(); a failed step marks the keypoint as undescribed.
 */
#include "vision/descriptors/NSF_Descriptor.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/core/Logger.h"
#include "base/math/saturate.h"
#include "base/math/scalar.h"

namespace vopa {
namespace {

// The sum fits an `int32_t`: for 128 bytes it is at most 128 * 255 * 255 = 8323200.
template <int kLength>
uint32_t squaredDistance(DescriptorRef a, DescriptorRef b) {
  const uint8_t* first = *a;
  const uint8_t* second = *b;
  int32_t sum = 0;
  for (int i = 0; i < kLength; ++i) {
    const int difference = first[i] - second[i];
    sum += difference * difference;
  }
  return static_cast<uint32_t>(sum);
}

}  // namespace

NSF_DescriptorBase::NSF_DescriptorBase(uint8_t code, bool estimateOrientation, uint32_t maxSide)
    : mLength(NsfSamplingPattern::lengthOf(code)),
      mEstimateOrientation(estimateOrientation),
      mMaxArea(saturateCast<int>(uint64_t{maxSide} * maxSide)),
      mPattern(code, estimateOrientation) {}

bool NSF_DescriptorBase::passesRatioTest(uint32_t best, uint32_t second) const {
  // The distances are squares, so 0.9 enters as 81 / 100. Against a second best of 100, 80 passes
  // (8000 < 8100) and 81 does not; two zeros fail as well.
  return uint64_t{100} * best < uint64_t{81} * second;
}

void NSF_DescriptorBase::description(std::string& out) const {
  if (!mEstimateOrientation) out += 'U';
  out += "NSF-" + std::to_string(mLength);
}

void NSF_DescriptorBase::setImage(ImagePtr newImage) {
  Descriptor::setImage(std::move(newImage));
  // The view has to go before the integral image that holds its entries, or the pattern could be
  // left pointing at freed pixels.
  mPattern.setIntegral({}, 0);
  mIntegral.reset();
  mLevel = 0;
  if (!image()) return;

  mLevel = image()->pyramidLevelsForArea(mMaxArea);
  const ImagePtr luma = image()->withLuma();
  mIntegral = integralAtLevel(luma ? *luma : *image());
  if (!mIntegral) return;
  const auto* sums = reinterpret_cast<const uint32_t*>(mIntegral->data());
  mPattern.setIntegral({sums, mIntegral->height(), mIntegral->width()}, 0);
}

ImagePtr NSF_DescriptorBase::integralAtLevel(const Image& source) const {
  const ImagePtr reduced = source.level(mLevel);
  if (!reduced) {
    VOPA_LOG_INFO_AT("NSF_Descriptor.cpp", 79, "setImage", "Scale failed");
    return nullptr;
  }
  ImagePtr integral = reduced->integral(0);
  if (!integral) {
    VOPA_LOG_INFO_AT("NSF_Descriptor.cpp", 95, "setImage", "Integral image calculation failed");
  }
  return integral;
}

void NSF_DescriptorBase::compute(DescriptorBuffer* buffer, Keypoint& keypoint) const {
  if (!mIntegral || !buffer || !describe(*buffer, keypoint)) keypoint.kind = Keypoint::kUndescribed;
}

NsfPatch NSF_DescriptorBase::patchOf(const Keypoint& keypoint) const {
  constexpr float kRadiansPerOrientation = 1.0f / kOrientationsPerRadian;
  // Each level halves both sides: at level 2, x = 100 becomes 25. The angle needs no scaling.
  const float reduction = reciprocal(static_cast<float>(1 << mLevel));
  return {.x = keypoint.x * reduction,
          .y = keypoint.y * reduction,
          .scale = keypointScale(keypoint.scaleCode) * reduction,
          .angle = keypoint.orientation * kRadiansPerOrientation};
}

// The bytes are attached first because quantize() writes through them. The new orientation is
// stored last, so a keypoint that fails keeps its old one. With an unknown code the sum stays 0,
// which makes quantize() refuse.
bool NSF_DescriptorBase::describe(DescriptorBuffer& buffer, Keypoint& keypoint) const {
  buffer.attachBytes();
  NsfPatch patch = patchOf(keypoint);
  NsfValues values{};
  float sumOfSquares = 0;
  if (!mPattern.computeValues(patch, values, sumOfSquares)) return false;
  if (!quantize(values, &buffer, sumOfSquares)) return false;
  if (mEstimateOrientation) keypoint.orientation = orientationCode(patch.angle);
  return true;
}

DistanceFunction NSF_Descriptor::distanceFunction() const {
  // Codes 144 and 152 arrive here as lengths 16 and 24.
  switch (length()) {
    case 16:
      return squaredDistance<16>;
    case 24:
      return squaredDistance<24>;
    case 36:
      return squaredDistance<36>;
    case 64:
      return squaredDistance<64>;
    case 128:
      return squaredDistance<128>;
    default:
      return nullptr;
  }
}

void NSF_Descriptor::description(std::string& out) const {
  NSF_DescriptorBase::description(out);
  out += 'B';
}

bool NSF_Descriptor::mirror(const DescriptorBuffer* source, DescriptorBuffer* target) const {
  // Cells swap along the second axis, and within each so do that axis's two signs.
  constexpr std::array<uint8_t, 16> kSourceIndex = {4,  7,  6,  5,  0, 3,  2,  1,
                                                    12, 15, 14, 13, 8, 11, 10, 9};
  if (!source || !target) return false;
  target->attachBytes();
  if (length() != kSourceIndex.size()) return false;

  // The separate array lets source and target be the same block. Value 1 comes from 7 and 7 from
  // 1, so mirroring twice restores the original.
  std::array<uint8_t, kSourceIndex.size()> mirrored{};
  for (size_t i = 0; i < mirrored.size(); ++i) mirrored[i] = source->bytes[kSourceIndex[i]];
  std::copy(mirrored.begin(), mirrored.end(), target->bytes);
  return true;
}

bool NSF_Descriptor::quantize(std::span<const float> values, DescriptorBuffer* target,
                              float sumOfSquares) const {
  constexpr float kMinSumOfSquares = 1e-6f;
  // The comparison is negated so that a NaN sum is refused too.
  if (!target || values.size() < length() || !(sumOfSquares >= kMinSumOfSquares)) return false;

  // A sum of 25 gives a gain of 51, which takes a value of 3 to 153.
  const float gain = invSqrt(sumOfSquares) * 255.0f;
  std::transform(values.data(), values.data() + length(), target->bytes,
                 [gain](float value) { return saturateCast<uint8_t>(value * gain + 0.5f); });
  return true;
}

}  // namespace vopa
