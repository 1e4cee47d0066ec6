#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "base/core/memory.h"
#include "vision/image/PixelFormat.h"
#include "vision/image/convert/Conversion.h"
#include "vision/image/convert/colorFormulas.h"

// A codec describes one packed pixel: its size kBytes, a load() that turns its bytes into a colour
// and a store() that does the opposite. Kernels are templates over codecs, so that every pair of
// formats gets a plain loop of its own for the compiler to vectorise.

namespace vopa::conversion {

static_assert(std::endian::native == std::endian::little, "pixel words are read as they lie");

/// Four bytes with the components at these positions. Handled as one word, they need no shuffles.
template <int kRed, int kGreen, int kBlue, int kAlpha>
struct Rgb32Codec {
  static constexpr size_t kBytes = 4;

  static Rgb load(const uint8_t* pixel) {
    const auto word = loadUnaligned<uint32_t>(pixel);
    const auto byte = [word](int position) { return static_cast<int>(word >> 8 * position & 255); };
    return {byte(kRed), byte(kGreen), byte(kBlue), byte(kAlpha)};
  }
  static void store(uint8_t* pixel, Rgb color) {
    const auto at = [](int position, int value) {
      return static_cast<uint32_t>(value) << 8 * position;
    };
    storeUnaligned<uint32_t>(pixel, at(kRed, color.red) | at(kGreen, color.green) |
                                        at(kBlue, color.blue) | at(kAlpha, color.alpha));
  }
};

template <int kRed, int kGreen, int kBlue>
struct Rgb24Codec {
  static constexpr size_t kBytes = 3;

  static Rgb load(const uint8_t* pixel) { return {pixel[kRed], pixel[kGreen], pixel[kBlue]}; }
  static void store(uint8_t* pixel, Rgb color) {
    pixel[kRed] = static_cast<uint8_t>(color.red);
    pixel[kGreen] = static_cast<uint8_t>(color.green);
    pixel[kBlue] = static_cast<uint8_t>(color.blue);
  }
};

using Rgba32 = Rgb32Codec<0, 1, 2, 3>;
using Bgra32 = Rgb32Codec<2, 1, 0, 3>;
using Argb32 = Rgb32Codec<1, 2, 3, 0>;
using Abgr32 = Rgb32Codec<3, 2, 1, 0>;
using Rgb24 = Rgb24Codec<0, 1, 2>;
using Bgr24 = Rgb24Codec<2, 1, 0>;

struct Rgb565 {
  static constexpr size_t kBytes = 2;

  static Rgb load(const uint8_t* pixel) {
    const int word = loadUnaligned<uint16_t>(pixel);
    const int red = word >> 11;
    const int green = word >> 5 & 63;
    const int blue = word & 31;
    return {red << 3 | red >> 2, green << 2 | green >> 4, blue << 3 | blue >> 2};
  }
  static void store(uint8_t* pixel, Rgb color) {
    storeUnaligned<uint16_t>(
        pixel, color.red * 31 / 255 << 11 | color.green * 63 / 255 << 5 | color.blue * 31 / 255);
  }
};

struct Gray8 {
  static constexpr size_t kBytes = 1;

  static Rgb load(const uint8_t* pixel) { return {*pixel, *pixel, *pixel}; }
  template <class Color>
  static void store(uint8_t* pixel, Color color) {
    *pixel = static_cast<uint8_t>(lumaOf(color));
  }
};

struct YCbCr24 {
  static constexpr size_t kBytes = 3;

  static Ycc load(const uint8_t* pixel) { return {pixel[0], {pixel[1], pixel[2]}}; }
  template <class Color>
  static void store(uint8_t* pixel, Color color) {
    const Chroma chroma = chromaOf(color);
    pixel[0] = static_cast<uint8_t>(lumaOf(color));
    pixel[1] = static_cast<uint8_t>(chroma.cb);
    pixel[2] = static_cast<uint8_t>(chroma.cr);
  }
};

template <class From, class To>
void convertRun(const uint8_t* input, uint8_t* output, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    To::store(output + i * To::kBytes, From::load(input + i * From::kBytes));
  }
}

/// The kernel between two packed formats.
template <class From, class To>
void convertPixels(Source source, Target target) {
  convertRun<From, To>(source.data, target.data, target.count());
}

/// Whether `format` is one of the six RGB formats with a byte for each component.
inline bool isByteRgb(media::PixelFormat format) {
  return isFormatInFamily(media::FAMILY_RGBcompatible, format) &&
         !isFormatInFamily(media::FAMILY_DEEP, format);
}

/// Calls `function` with a codec for `format`, which is one that isByteRgb() accepts.
template <class Function>
auto withRgbCodec(media::PixelFormat format, Function function) {
  switch (format) {
    case media::FORMAT_RGBA32:
      return function(Rgba32());
    case media::FORMAT_BGRA32:
      return function(Bgra32());
    case media::FORMAT_ARGB32:
      return function(Argb32());
    case media::FORMAT_ABGR32:
      return function(Abgr32());
    case media::FORMAT_RGB24:
      return function(Rgb24());
    default:
      return function(Bgr24());
  }
}

/// The kernel from a format that isByteRgb() accepts to the codec `To`.
template <class To>
Kernel kernelFromRgb(media::PixelFormat format) {
  return withRgbCodec(format, []<class From>(From) -> Kernel { return convertPixels<From, To>; });
}

/// The kernel from the codec `From` to a format that isByteRgb() accepts.
template <class From>
Kernel kernelToRgb(media::PixelFormat format) {
  return withRgbCodec(format, []<class To>(To) -> Kernel { return convertPixels<From, To>; });
}

}  // namespace vopa::conversion
