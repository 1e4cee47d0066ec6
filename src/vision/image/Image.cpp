/*
 * Gives images their pixels through a reference-counted buffer that several images may hold at
 * once. Reads go straight to it. A write goes through writableData(), which marks the image and
 * its cached derivatives stale and then splits the buffer off if anyone else holds it, while
 * shareBuffer() joins another image's buffer instead.
 */
#include "vision/image/Image.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace vopa {
namespace {

/// Sides that a Size cannot hold give the empty size, and so an image without data.
Size sizeOrEmpty(int width, int height) {
  if (!std::in_range<uint16_t>(width) || !std::in_range<uint16_t>(height)) return zeroSize;
  return {width, height};
}

RefPtr<ImageBuffer> ownedBuffer(const void* data, Size size, media::PixelFormat format) {
  auto buffer = makeRef<ImageBuffer>(format, size);
  // A size without bytes or a failed allocation makes reserve() return 0, and the copy is skipped.
  if (buffer->reserve() > 0 && data) std::memcpy(buffer->data(), data, buffer->byteSize());
  return buffer;
}

/// How many of `extent`, `extent` / 2, `extent` / 4 and so on exceed `minimum`.
int halvingsAbove(int64_t extent, int minimum) {
  if (extent < 0 || minimum < 0) return 0;
  // The quotient's bit width is the count: 640 and 79 give 640 / 80 = 8, which has four bits, for
  // 640, 320, 160 and 80. The 64-bit sum cannot overflow at the largest minimum.
  return static_cast<int>(std::bit_width(static_cast<uint64_t>(extent / (int64_t{minimum} + 1))));
}

}  // namespace

ImagePtr Image::create(const void* data, int width, int height, media::PixelFormat format) {
  return makeRef<Image>(format, ownedBuffer(data, sizeOrEmpty(width, height), format));
}

ImagePtr Image::wrap(void* data, int width, int height, media::PixelFormat format) {
  return makeRef<Image>(format, makeRef<ImageBuffer>(format, sizeOrEmpty(width, height),
                                                     static_cast<uint8_t*>(data)));
}

Image::Image(media::PixelFormat format, RefPtr<ImageBuffer> buffer)
    : mFormat(format), mBuffer(std::move(buffer)) {}

ImagePtr Image::clone() const {
  // Null data would make create() allocate uninitialised pixels, hence wrap().
  return data() ? create(data(), width(), height(), mFormat)
                : wrap(nullptr, width(), height(), mFormat);
}

PixelRange Image::pixelRange() const {
  if (!data()) return {};
  return {data(), data() + size().area(), data()};
}

uint8_t* Image::writableData() {
  markModified();
  // A wrapped buffer with no other holder is not copied, so writes reach the caller's bytes.
  if (data() && mBuffer->refCount() > 1) {
    RefPtr<ImageBuffer> copy = ownedBuffer(data(), size(), mFormat);
    if (!copy->data()) return nullptr;
    mBuffer = std::move(copy);
  }
  return mBuffer->data();
}

void Image::markModified() {
  // A stale image is no reason to stop: it may have fresh images derived from it.
  mStale = true;
  for (const auto& [key, derived] : mDerived) derived->markModified();
}

void Image::shareBuffer(const Image* other) {
  if (!other) return;
  if (other->mBuffer->byteSize() < bufferSize(mFormat, other->width(), other->height())) return;
  markModified();
  mBuffer = other->mBuffer;
}

int Image::pyramidLevels(int minWidth, int minHeight) const {
  return pyramidLevelCount(width(), height(), minWidth, minHeight);
}

int Image::pyramidLevelsForArea(int minArea) const {
  return pyramidLevelCountForArea(static_cast<int64_t>(size().area()), minArea);
}

int pyramidLevelCount(int width, int height, int minWidth, int minHeight) {
  return std::max(halvingsAbove(width, minWidth), halvingsAbove(height, minHeight));
}

int pyramidLevelCountForArea(int64_t area, int minArea) {
  // Each level quarters the area, so two halvings make one level: 6400 and 99 give a quotient of
  // 64, 7 halvings and (7 + 1) / 2 = 4 levels.
  return minArea < 1 ? 0 : (halvingsAbove(area, minArea) + 1) / 2;
}

}  // namespace vopa
