#pragma once

#include <cstdint>
#include <vector>

#include "support/Random.h"
#include "vision/image/Image.h"

namespace vopa::test {

/// White noise at an odd address, ending where its block ends. An image's own block is aligned and
/// has slack, which would hide faults from the sanitizers.
class NoiseImage {
 public:
  NoiseImage(int width, int height, media::PixelFormat format, uint32_t seed = 1)
      : mBytes(Random(seed).bytes(bufferSize(format, width, height) + 1)),
        mImage(Image::wrap(mBytes.data() + 1, width, height, format)) {}
  NoiseImage(const NoiseImage&) = delete;
  NoiseImage& operator=(const NoiseImage&) = delete;

  Image& operator*() const { return *mImage; }
  Image* operator->() const { return mImage.get(); }

 private:
  std::vector<uint8_t> mBytes;
  ImagePtr mImage;
};

/// One byte of the sample at (x, y) of a plane.
inline uint8_t byteAt(const Image& image, const media::PlaneLayout& plane, int x, int y,
                      int byte = 0) {
  return image.data()[plane.offset + y * plane.rowBytes() + x * plane.bytesPerSample + byte];
}

inline media::ImageLayout layoutOf(const Image& image) {
  return planeLayout(image.format(), image.width(), image.height());
}

/// The bytes of an image, each given by `value(plane index, x, y, byte of the sample)`.
template <class Function>
std::vector<uint8_t> generateBytes(const media::ImageLayout& layout, Function value) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < layout.size(); ++i) {
    for (int y = 0; y < layout[i].height; ++y) {
      for (int x = 0; x < layout[i].width; ++x) {
        for (int byte = 0; byte < layout[i].bytesPerSample; ++byte) {
          bytes.push_back(static_cast<uint8_t>(value(i, x, y, byte)));
        }
      }
    }
  }
  return bytes;
}

}  // namespace vopa::test
