#pragma once

#include <algorithm>
#include <cstdint>

#include "vision/image/PixelFormat.h"

// Full-range BT.601 in fixed point. Components are 0 to 255 unless said otherwise.

namespace vopa::conversion {

using media::kNeutralChroma;

inline constexpr int kOpaque = 255;

struct Rgb {
  int red = 0;
  int green = 0;
  int blue = 0;
  int alpha = kOpaque;
};

struct Chroma {
  int cb = kNeutralChroma;
  int cr = kNeutralChroma;
};

struct Ycc {
  int luma = 0;
  Chroma chroma = {0, 0};
};

/// Also takes 16-bit components, and then gives 16 bits.
constexpr int lumaOf(Rgb color) {
  const auto weigh = [](uint32_t weight, int value) {
    return weight * static_cast<uint32_t>(value);
  };
  return static_cast<int>(
      (weigh(19595, color.red) + weigh(38470, color.green) + weigh(7471, color.blue) + 32768) >>
      16);
}

constexpr Chroma chromaOf(Rgb color) {
  const auto level = [](int sum) { return std::min(((sum + 32768) >> 16) + kNeutralChroma, 255); };
  return {.cb = level(-11058 * color.red - 21710 * color.green + 32768 * color.blue),
          .cr = level(32768 * color.red - 27439 * color.green - 5329 * color.blue)};
}

constexpr int lumaOf(Ycc color) { return color.luma; }
constexpr Chroma chromaOf(Ycc color) { return color.chroma; }

constexpr int clampToByte(int value) { return std::min(std::max(value, 0), 255); }

// A decoder is made once from a chroma sample and then called with each luma that it covers. The
// two for RGB differ in the last bit, deliberately: applications compare the bytes that they get.

/// For the 4:2:0 and 4:2:2 formats.
class VideoDecoder {
 public:
  explicit constexpr VideoDecoder(Chroma chroma) {
    const int u = chroma.cb - kNeutralChroma;
    const int v = chroma.cr - kNeutralChroma;
    mRed = (45931 * v - 30 * u) >> 15;
    mGreen = (-23378 * v - 11258 * u) >> 15;
    mBlue = (-90 * v + 58050 * u) >> 15;
  }

  constexpr Rgb operator()(int luma) const {
    return {clampToByte(luma + mRed), clampToByte(luma + mGreen), clampToByte(luma + mBlue)};
  }

 private:
  int mRed;
  int mGreen;
  int mBlue;
};

/// For YCbCr and YVU9. Luma 0 is black whatever the chroma.
class StillDecoder {
 public:
  explicit constexpr StillDecoder(Chroma chroma) {
    const int u = chroma.cb - kNeutralChroma;
    const int v = chroma.cr - kNeutralChroma;
    mRed = (91881 * v) >> 16;
    mGreen = (-46802 * v - 22554 * u) >> 16;
    mBlue = (116130 * u) >> 16;
  }

  constexpr Rgb operator()(int luma) const {
    const auto level = [luma](int offset) { return luma == 0 ? 0 : clampToByte(luma + offset); };
    return {level(mRed), level(mGreen), level(mBlue)};
  }

 private:
  int mRed;
  int mGreen;
  int mBlue;
};

/// Leaves the colour space as it is.
class YccDecoder {
 public:
  explicit constexpr YccDecoder(Chroma chroma) : mChroma(chroma) {}

  constexpr Ycc operator()(int luma) const { return {luma, mChroma}; }

 private:
  Chroma mChroma;
};

}  // namespace vopa::conversion
