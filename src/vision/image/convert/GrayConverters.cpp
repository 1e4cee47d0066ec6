/*
 * Converts between gray images of 8 or 16 bits and several RGB, YCbCr and YUV420 formats. Each
 * public function names the two formats and a kernel and hands them to Conversion::run(). Such a
 * kernel usually comes from convertPixels<From, To>, where From::load() reads a pixel and
 * To::store() writes it. The codecs defined here pass a 16-bit luma between the two, so deep
 * sources keep their precision until a store rounds to eight bits.
 */
#include "vision/image/convert/GrayConverters.h"

#include <algorithm>

#include "vision/image/convert/Conversion.h"
#include "vision/image/convert/pixelCodecs.h"
#include "vision/image/convert/planarKernels.h"

namespace vopa {
namespace {

using namespace conversion;
using namespace media;

// The colour that these codecs exchange is a 16-bit luma.

struct Gray16 {
  static constexpr size_t kBytes = 2;

  static int load(const uint8_t* pixel) { return loadUnaligned<uint16_t>(pixel); }
  static void store(uint8_t* pixel, int luma) { storeUnaligned<uint16_t>(pixel, luma); }
};

struct Gray8AsGray16 {
  static constexpr size_t kBytes = 1;

  // The shift makes 200 into 51200 and 255 into 65280, so white from eight bits stays short of
  // 65535. store() takes both back exactly.
  static int load(const uint8_t* pixel) { return *pixel << 8; }
  // Adding 128, half of 256, rounds to the nearest level: 383 becomes 1 and 384 becomes 2. From
  // 65408 upwards the shifted sum is 256, which without the min() would wrap to 0 in the cast.
  static void store(uint8_t* pixel, int luma) {
    *pixel = static_cast<uint8_t>(std::min((luma + 128) >> 8, 255));
  }
};

struct Rgb48AsGray16 {
  static constexpr size_t kBytes = 6;

  static int load(const uint8_t* pixel) {
    return lumaOf(Rgb{Gray16::load(pixel), Gray16::load(pixel + 2), Gray16::load(pixel + 4)});
  }
};

struct YCbCr48AsGray16 {
  static constexpr size_t kBytes = 6;

  // Only the first sample, the luma, is read; the other four bytes merely count towards the
  // stride.
  static int load(const uint8_t* pixel) { return Gray16::load(pixel); }
};

// The converter's name has to come from the caller, because __func__ in here would give
// grayConversion.
Conversion grayConversion(const Image* source, Image* destination, const char* converter) {
  return {source, destination, converter, __FILE__};
}

}  // namespace

bool convert_RGBcompatible_to_GRAYSCALE8(const Image* source, Image* destination,
                                         PixelFormat sourceFormat) {
  const Conversion call = grayConversion(source, destination, __func__);
  // The chain stops at the first failed check, so a kernel is chosen only for a format of the
  // family. Byte formats go through kernelFromRgb(); whatever else the family holds is read as
  // three 16-bit samples and rounded when stored.
  return call.hasImages() &&
         call.require(isFormatInFamily(FAMILY_RGBcompatible, sourceFormat), __LINE__,
                      "Wrong source format = %s", formatName(sourceFormat)) &&
         call.hasEqualPixelCounts() &&
         call.run(sourceFormat, FORMAT_GRAY8,
                  isByteRgb(sourceFormat) ? kernelFromRgb<Gray8>(sourceFormat)
                                          : convertPixels<Rgb48AsGray16, Gray8AsGray16>);
}

bool convert_RGB565_to_GRAYSCALE8(const Image* source, Image* destination) {
  return grayConversion(source, destination, __func__)
      .run(FORMAT_RGB565, FORMAT_GRAY8, convertPixels<Rgb565, Gray8>);
}

bool convert_YCbCr_to_GRAYSCALE8(const Image* source, Image* destination) {
  return grayConversion(source, destination, __func__)
      .run(FORMAT_YCbCr, FORMAT_GRAY8, convertPixels<YCbCr24, Gray8>);
}

bool convert_RGB48_to_GRAYSCALE8(const Image* source, Image* destination) {
  return grayConversion(source, destination, __func__)
      .run(FORMAT_RGB_DEEP, FORMAT_GRAY8, convertPixels<Rgb48AsGray16, Gray8AsGray16>);
}

bool convert_GRAYSCALE16_to_GRAYSCALE8(const Image* source, Image* destination) {
  const Conversion call = grayConversion(source, destination, __func__);
  return call.hasImages(Wording::kSrc) &&
         call.run(FORMAT_GRAY_16, FORMAT_GRAY8, convertPixels<Gray16, Gray8AsGray16>);
}

bool convert_GRAYSCALE8_to_GRAYSCALE16(const Image* source, Image* destination) {
  const Conversion call = grayConversion(source, destination, __func__);
  return call.hasImages(Wording::kSrc) &&
         call.run(FORMAT_GRAY8, FORMAT_GRAY_16, convertPixels<Gray8AsGray16, Gray16>);
}

bool convert_RGB48_to_GRAYSCALE16(const Image* source, Image* destination) {
  return grayConversion(source, destination, __func__)
      .run(FORMAT_RGB_DEEP, FORMAT_GRAY_16, convertPixels<Rgb48AsGray16, Gray16>);
}

bool convert_YCbCr48_to_GRAYSCALE16(const Image* source, Image* destination) {
  return grayConversion(source, destination, __func__)
      .run(FORMAT_YCbCr_DEEP, FORMAT_GRAY_16, convertPixels<YCbCr48AsGray16, Gray16>);
}

bool convert_GRAYSCALE8_to_RGBA32(const Image* source, Image* destination) {
  return grayConversion(source, destination, __func__)
      .run(FORMAT_GRAY8, FORMAT_RGBA32, convertPixels<Gray8, Rgba32>);
}

bool convert_GRAYSCALE8_to_BGRA32(const Image* source, Image* destination) {
  return grayConversion(source, destination, __func__)
      .run(FORMAT_GRAY8, FORMAT_BGRA32, convertPixels<Gray8, Bgra32>);
}

bool convert_GRAYSCALE8_to_YUV420(const Image* source, Image* destination) {
  // The pointers are tested before a Conversion exists, so none of its messages can be logged for
  // a null image.
  return source && destination &&
         grayConversion(source, destination, __func__)
             .run(FORMAT_GRAY8, FORMAT_YUV420P, copyLumaWithNeutralChroma);
}

}  // namespace vopa
