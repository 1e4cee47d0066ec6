#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "base/core/ParameterMap.h"
#include "vision/descriptors/DescriptorBuffer.h"
#include "vision/features/Frame.h"
#include "vision/features/Keypoint.h"
#include "vision/image/Image.h"

namespace vopa {

/// Computes a fixed-length value for each keypoint of a frame, and knows how to compare two.
///
/// For each frame: setImage(), setFrame() and reserveBuffers(); then allocateBuffer(), compute()
/// and Keypoint::setDescriptor() for every keypoint; at last setImage() and setFrame() with null.
/// The const operations may run on several threads at once, but not beside any of the others.
class Descriptor {
 public:
  /// The kind() of values that are points of a Euclidean space, which kd-forests can index.
  static constexpr uint32_t kEuclideanKind = 3;

  Descriptor() = default;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  virtual ~Descriptor() = default;

  /// The descriptor of the keypoints whose `kind` is the index; null if there is none. A plain
  /// descriptor serves every kind itself.
  virtual const Descriptor* component(uint32_t /*index*/) const { return this; }
  virtual bool isComposite() const = 0;

  /// The size of one value, in bytes and in elements.
  virtual uint32_t byteSize() const = 0;
  virtual uint32_t length() const = 0;
  virtual uint32_t kind() const = 0;
  virtual ElementType elementType() const = 0;

  /// Null if there is none for this length.
  virtual DistanceFunction distanceFunction() const = 0;
  /// A search may stop at the first value that is closer than this.
  virtual uint32_t earlyAcceptDistance() const = 0;
  /// Values further apart than this do not match.
  virtual uint32_t maxMatchDistance() const = 0;
  /// Whether the best distance of a search is clearly below the second best.
  virtual bool passesRatioTest(uint32_t best, uint32_t second) const = 0;

  /// Appends a short name with the settings, for people to read.
  virtual void description(std::string& out) const = 0;
  /// Stores byteSize() under "<name>/descriptorLength".
  virtual bool writeParameters(std::string_view name, ParameterMap& map) const;

  /// The image that compute() reads; null for none.
  virtual void setImage(ImagePtr image) { mImage = std::move(image); }
  /// The frame whose arena holds the buffers; null for none.
  virtual void setFrame(FramePtr frame) { mFrame = std::move(frame); }

  /// Prepares the frame's arena for about `count` buffers. Does nothing without a frame.
  void reserveBuffers(uint32_t count);
  /// Room for one value, which lives as long as the frame. Null without a frame, before the frame's
  /// first reserveBuffers(), and when memory runs out.
  [[nodiscard]] DescriptorBuffer* allocateBuffer() const;

  /// Writes the value of `keypoint` into a buffer from allocateBuffer(), and may refine the
  /// keypoint. If it cannot be described, or `buffer` is null, its `kind` becomes
  /// Keypoint::kUndescribed and the buffer's bytes mean nothing.
  virtual void compute(DescriptorBuffer* buffer, Keypoint& keypoint) const = 0;

  /// Writes the value that the mirror image of the source's patch would have. False, with the
  /// target's bytes untouched, if this descriptor cannot tell.
  [[nodiscard]] virtual bool mirror(const DescriptorBuffer* /*source*/,
                                    DescriptorBuffer* /*target*/) const {
    return false;
  }

 protected:
  const ImagePtr& image() const { return mImage; }

 private:
  uint32_t blockSize() const;

  ImagePtr mImage;
  FramePtr mFrame;
};

}  // namespace vopa
