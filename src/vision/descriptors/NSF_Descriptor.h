#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "vision/descriptors/Descriptor.h"
#include "vision/descriptors/NsfSamplingPattern.h"

namespace vopa {

/// The limits of every NSF descriptor, as sums of squared byte differences.
inline constexpr uint32_t nsfEarlyAcceptDistance = 2601;
inline constexpr uint32_t nsfMaxMatchDistance = 9104;

/// Describes a keypoint by the Haar responses around it, at its scale and along its orientation.
/// How the resulting floats are stored and compared is left to the derived class.
class NSF_DescriptorBase : public Descriptor {
 public:
  bool isComposite() const override { return false; }
  uint32_t length() const override { return mLength; }
  uint32_t kind() const override { return kEuclideanKind; }
  /// Asks for a ratio below 0.9 between the roots of the two distances.
  bool passesRatioTest(uint32_t best, uint32_t second) const override;
  void description(std::string& out) const override;

  /// Takes any format that converts to GRAY8. If the image is of no use it logs why, and compute()
  /// describes nothing until the next call.
  void setImage(ImagePtr newImage) override;

  /// Replaces the keypoint's orientation, unless the descriptor is upright. Fails where the patch
  /// is flat or outside the image, and for a scale below half a pixel of the described level.
  void compute(DescriptorBuffer* buffer, Keypoint& keypoint) const override;

  /// Stores the first length() values, scaled to a unit vector by the sum of their squares. False,
  /// with the target untouched, for a vector that is all but zero or too short.
  [[nodiscard]] virtual bool quantize(std::span<const float> values, DescriptorBuffer* target,
                                      float sumOfSquares) const = 0;

 protected:
  NSF_DescriptorBase(uint8_t code, bool estimateOrientation, uint32_t maxSide);

 private:
  ImagePtr integralAtLevel(const Image& source) const;
  NsfPatch patchOf(const Keypoint& keypoint) const;
  bool describe(DescriptorBuffer& buffer, Keypoint& keypoint) const;

  uint8_t mLength;
  bool mEstimateOrientation;
  int mMaxArea;
  int mLevel = 0;
  ImagePtr mIntegral;  ///< Holds the pixels that the pattern views.
  NsfSamplingPattern mPattern;
};

/// The NSF descriptor in bytes, compared by the sum of squared differences.
class NSF_Descriptor final : public NSF_DescriptorBase {
 public:
  /// `code` is one of NsfSamplingPattern's; with any other, no keypoint is described. An upright
  /// descriptor, without `estimateOrientation`, goes by the orientation that the keypoint has. An
  /// image is halved until it has at most `maxSide` x `maxSide` pixels; 0 sets no limit.
  NSF_Descriptor(uint8_t code, bool estimateOrientation, uint32_t maxSide)
      : NSF_DescriptorBase(code, estimateOrientation, maxSide) {}

  uint32_t byteSize() const override { return length(); }
  ElementType elementType() const override { return ElementType::kByte; }
  DistanceFunction distanceFunction() const override;
  uint32_t earlyAcceptDistance() const override { return nsfEarlyAcceptDistance; }
  uint32_t maxMatchDistance() const override { return nsfMaxMatchDistance; }
  void description(std::string& out) const override;

  /// Reflects across the keypoint's first axis, also in place. Only for a length of 16.
  [[nodiscard]] bool mirror(const DescriptorBuffer* source,
                            DescriptorBuffer* target) const override;

  /// 1 becomes 255, and negative values become 0.
  [[nodiscard]] bool quantize(std::span<const float> values, DescriptorBuffer* target,
                              float sumOfSquares) const override;
};

}  // namespace vopa
