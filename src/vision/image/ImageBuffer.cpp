/*
 * Points an image buffer at the caller's bytes or at an aligned block of its own, which reserve()
 * replaces only when the current capacity is too small.
 */
#include "vision/image/ImageBuffer.h"

namespace vopa {
namespace {

constexpr size_t kCapacityGranule = 32;

}  // namespace

ImageBuffer::ImageBuffer(media::PixelFormat format, Size size, uint8_t* external)
    : mFormat(format), mSize(size) {
  if (external && byteSize() > 0) {
    mData = external;
    mCapacity = byteSize();
  }
}

size_t ImageBuffer::reserve() {
  const size_t needed = byteSize();
  if (mCapacity >= needed) return mCapacity;

  // Rounds to the next multiple strictly above: 100 bytes become 128, and so do 96.
  const size_t capacity = (needed / kCapacityGranule + 1) * kCapacityGranule;
  mBlock.reset();  // First, so that the two blocks never exist at once.
  mBlock.reset(static_cast<uint8_t*>(alignedMalloc(capacity)));
  mData = mBlock.get();
  mCapacity = mData ? capacity : 0;
  return mCapacity;
}

void ImageBuffer::reshape(media::PixelFormat format, Size size) {
  mFormat = format;
  mSize = size;
  reserve();
}

}  // namespace vopa
