#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "support/Random.h"
#include "support/Scene.h"
#include "vision/image/Image.h"
#include "vision/saliency/PackedImage.h"

namespace vopa::test {

/// An opaque RGBA32 pixel; each channel is held within a byte.
constexpr uint32_t rgb(int red, int green, int blue) {
  const auto byte = [](int value) { return static_cast<uint32_t>(std::clamp(value, 0, 255)); };
  return byte(red) | byte(green) << 8 | byte(blue) << 16 | 0xff000000;
}

/// RGBA32 pixels that can be drawn on, and passed as a PackedImage.
struct PackedPicture : Matrix<uint32_t> {
  using Matrix::Matrix;

  template <class Painter>
  static PackedPicture paint(int rows, int cols, Painter colourAt) {
    PackedPicture picture(rows, cols);
    picture.generate(colourAt);
    return picture;
  }

  operator PackedImage() const { return {data(), rows(), cols()}; }

  /// A copy with an empty cache. Null if the library cannot convert RGBA32 to `format`.
  ImagePtr image(media::PixelFormat format = media::FORMAT_RGBA32) const {
    const ImagePtr copy =
        Image::create(data(), cols(), rows(), media::FORMAT_RGBA32)->converted(format);
    return copy ? copy->clone() : nullptr;
  }
};

/// A Scene with a few levels of noise in each channel.
inline PackedPicture noisyScene(int rows, int cols, uint32_t seed) {
  const std::vector<uint8_t> bytes = Scene(cols, rows, seed).rgba();
  Random random(seed);
  return PackedPicture::paint(rows, cols, [&](int y, int x) {
    const uint8_t* pixel = &bytes[4 * (static_cast<size_t>(y) * cols + x)];
    const int red = pixel[0] + random.integer(-3, 3);
    const int green = pixel[1] + random.integer(-3, 3);
    return rgb(red, green, pixel[2] + random.integer(-3, 3));
  });
}

struct Disc {
  int x;
  int y;
  int radius;

  bool contains(int row, int column) const { return std::hypot(column - x, row - y) <= radius; }
};

/// A red disc on a green that brightens to the right, both with `grain` levels of noise.
inline PackedPicture discOnGradient(int rows, int cols, Disc disc, int grain = 6) {
  Random random(1);
  return PackedPicture::paint(rows, cols, [&](int y, int x) {
    const bool inside = disc.contains(y, x);
    const int red = (inside ? 220 : 40) + random.integer(-grain, grain);
    const int green = (inside ? 30 : 110 + 70 * x / cols) + random.integer(-grain, grain);
    return rgb(red, green, 40 + random.integer(-grain, grain));
  });
}

}  // namespace vopa::test
