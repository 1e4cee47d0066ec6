#pragma once

#include <cstddef>
#include <cstdint>

#include "base/core/RefPtr.h"
#include "base/core/memory.h"
#include "base/geometry/Size.h"
#include "vision/image/PixelFormat.h"

namespace vopa {

/// The pixels of one or more images: a 64-byte aligned block of its own, or somebody else's bytes.
class ImageBuffer final : public RefCounted {
 public:
  /// Over `external`, which is never freed. Without it there is no data until reserve().
  ImageBuffer(media::PixelFormat format, Size size, uint8_t* external = nullptr);

  media::PixelFormat format() const { return mFormat; }
  Size size() const { return mSize; }
  uint8_t* data() const { return mData; }
  bool external() const { return mData != mBlock.get(); }
  size_t capacity() const { return mCapacity; }
  /// The bytes that the format needs at this size.
  size_t byteSize() const { return bufferSize(mFormat, mSize.width, mSize.height); }

  /// Makes room for byteSize() bytes; the pixels are lost if that takes a new block. Returns the
  /// capacity, which is 0 when there is no data.
  size_t reserve();

  /// Takes another format and size, then reserves.
  void reshape(media::PixelFormat format, Size size);

 private:
  media::PixelFormat mFormat;
  Size mSize;
  AlignedPtr<uint8_t> mBlock;
  uint8_t* mData = nullptr;
  size_t mCapacity = 0;
};

}  // namespace vopa
