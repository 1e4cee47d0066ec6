/*
 * Converts among the byte RGB orders, RGB565, RGB with 16-bit channels, and HSV. The public
 * functions check their arguments in a chain that stops at the first failure, then give run() a
 * kernel. For RGB the kernel joins a codec that loads an Rgb colour to one that stores it, or is a
 * plain copy when both formats are equal. HSV is kept in three planes, so encodeHsv() and
 * decodeHsv() reach it through HsvPlanes, and both directions share the checks in convertHsv().
 */
#include "vision/image/convert/RgbConverters.h"

#include <algorithm>
#include <cmath>

#include "vision/image/convert/Conversion.h"
#include "vision/image/convert/pixelCodecs.h"

namespace vopa {
namespace {

using namespace conversion;
using namespace media;

struct Rgb48 {
  static constexpr size_t kBytes = 6;

  // Takes the second byte of each sample, which is the high one on a little-endian machine, and
  // drops the other without rounding: 0x12FF is read as 0x12.
  static Rgb load(const uint8_t* pixel) { return {pixel[1], pixel[3], pixel[5]}; }
  static void store(uint8_t* pixel, Rgb color) {
    // 200 is stored as 51200, which load() reads back as 200. The low byte stays zero, so 255
    // becomes 65280 and not 65535.
    storeUnaligned<uint16_t>(pixel, color.red << 8);
    storeUnaligned<uint16_t>(pixel + 2, color.green << 8);
    storeUnaligned<uint16_t>(pixel + 4, color.blue << 8);
  }
};

Kernel reorderKernel(PixelFormat from, PixelFormat to) {
  if (from == to) return copyBuffer;
  // Two choices nest here: withRgbCodec() settles the codec that reads, and kernelToRgb() the one
  // that writes.
  return withRgbCodec(from, [to]<class From>(From) { return kernelToRgb<From>(to); });
}

/// `side` and `argument` are what the message calls the image and the format.
bool hasChannelsOf(const Conversion& call, const Image& image, PixelFormat format, int line,
                   const char* side, const char* argument) {
  // The image's own format is compared with the one that the caller claims, by number of channels
  // only. A BGRA32 image may therefore be read as RGBA32, four against four, while an RGB24 image
  // claimed to be RGBA32 is refused, three against four.
  const auto actual = static_cast<int>(numberOfChannels(image.format()));
  const auto assumed = static_cast<int>(numberOfChannels(format));
  return call.require(actual == assumed, line,
                      "%sImg number of channels != %s number of channels, %d != %d", side, argument,
                      actual, assumed);
}

bool hasImagesOfOneSize(const Conversion& call) {
  return call.hasImages() &&
         call.require(call.sizesMatch(), __LINE__,
                      "Input or output sizes are different. Conversion failed.\n");
}

bool isAsDeepAsRgb48(const Image& image) {
  // Compares the depth and not the format itself, so another format with as many bits per pixel
  // passes too.
  return bitsPerPixel(image.format()) == bitsPerPixel(FORMAT_RGB_DEEP);
}

uint16_t hueOf(Rgb color, int brightest, int range) {
  constexpr float kTurn = 65535;
  // Grays have no hue, and the slope below would divide by zero.
  if (range == 0) return 0;
  // A sixth of the turn, 10922.5, is spread over the range. The lean lies between -range and
  // range, so the hue moves at most a sixth of a turn to either side of its primary.
  const float slope = kTurn / 6 / static_cast<float>(range);
  const auto hueNear = [slope](float primary, int lean) {
    // The cast truncates: (200, 100, 50) has a slope of about 72.82 and a lean of 50, which gives
    // 3640.83 and a hue of 3640.
    return static_cast<uint16_t>(std::fma(slope, static_cast<float>(lean), primary));
  };
  if (color.red == brightest) {
    // Red sits at both ends of the scale. When blue exceeds green the lean is negative, so the
    // count starts from 65535: (200, 50, 100) gives 65535 - 3640.83, stored as 61894. Starting
    // from 0 would cast a negative float to uint16_t, which is undefined.
    return hueNear(color.green < color.blue ? kTurn : 0, color.green - color.blue);
  }
  if (color.green == brightest) return hueNear(kTurn / 3, color.blue - color.red);
  return hueNear(2 * kTurn / 3, color.red - color.green);
}

HsvPixel hsvOf(Rgb color) {
  const int brightest = std::max({color.red, color.green, color.blue});
  const int range = brightest - std::min({color.red, color.green, color.blue});
  // Saturation is the range as a share of the brightest channel, scaled to 255 and truncated:
  // (200, 100, 50) gives 150 * 255 / 200, which is 191. Black would divide by zero, so its
  // saturation is set to 0.
  return {.hue = hueOf(color, brightest, range),
          .saturation = static_cast<uint8_t>(brightest == 0 ? 0 : range * 255 / brightest),
          .value = static_cast<uint8_t>(brightest)};
}

template <class Byte>
struct HsvPlanes {
  // The values start the buffer, and the layout gives the offsets of the other two planes. Byte is
  // deduced from the pixels passed in, so one type serves both reading and writing.
  explicit HsvPlanes(Pixels<Byte> pixels)
      : values(pixels.data),
        saturations(pixels.data + pixels.layout()[1].offset),
        hues(pixels.data + pixels.layout()[2].offset) {}

  Byte* values;
  Byte* saturations;
  // Holds two bytes for each pixel, so entry i starts at 2 * i and goes through the unaligned load
  // and store.
  Byte* hues;
};

void encodeHsv(Source source, Target target) {
  const HsvPlanes planes(target);
  for (size_t i = 0; i < target.count(); ++i) {
    // HsvPixel has no place for the fourth byte of the RGBA pixel, so alpha is lost here.
    const HsvPixel pixel = hsvOf(Rgba32::load(source.data + i * Rgba32::kBytes));
    planes.values[i] = pixel.value;
    planes.saturations[i] = pixel.saturation;
    storeUnaligned<uint16_t>(planes.hues + 2 * i, pixel.hue);
  }
}

void decodeHsv(Source source, Target target) {
  constexpr uint32_t kAlphaByte = 0xFF000000;
  const HsvPlanes planes(source);
  for (size_t i = 0; i < target.count(); ++i) {
    // The initialisers go by position and must keep the order of HsvPixel: hue, saturation, value.
    const HsvPixel pixel{loadUnaligned<uint16_t>(planes.hues + 2 * i), planes.saturations[i],
                         planes.values[i]};
    // On a little-endian machine the high byte of the word is the fourth in memory, so every pixel
    // comes out with alpha 255, whatever it had before it was turned into HSV.
    storeUnaligned<uint32_t>(target.data + i * Rgba32::kBytes, hsvToRgb(pixel) | kAlphaByte);
  }
}

bool convertHsv(const Image* source, Image* destination, const char* converter, PixelFormat from,
                PixelFormat to, Kernel kernel) {
  // The name is passed in so that messages carry the public function and not this helper.
  const Conversion call(source, destination, converter);
  const auto hasFormat = [&call](const char* side, const Image* image, PixelFormat format) {
    return call.require(image->format() == format, __LINE__,
                        "%s->format() == %d and not equal to media::FORMAT_%s\n", side,
                        image->format(), formatName(format));
  };
  // hasImages() must pass before sizes and formats are read through the pointers. An image with a
  // zero side is refused, unlike in the plain copy of convert(), which returns true when there is
  // nothing to copy.
  return call.hasImages(Wording::kSrc) &&
         call.require(source->width() != 0 && source->height() != 0, __LINE__,
                      "Small image side, src->width() = %d or src->height() = %d\n",
                      source->width(), source->height()) &&
         hasFormat("src", source, from) && hasFormat("dst", destination, to) &&
         call.require(call.sizesMatch(), __LINE__,
                      "Different sizes, dst->width() (%d) != src->width() (%d) or "
                      "dst->height() (%d) != src->height() (%d)\n",
                      destination->width(), source->width(), destination->height(),
                      source->height()) &&
         call.run(from, to, kernel);
}

}  // namespace

bool convert_RGBcompatible_to_RGBcompatible(const Image* source, Image* destination,
                                            PixelFormat sourceFormat,
                                            PixelFormat destinationFormat) {
  const Conversion call(source, destination, __func__);
  // The claimed formats are first checked to be byte RGB and then held against the channels of the
  // real images. reorderKernel() is evaluated only after all of these pass, so it never sees
  // another kind of format.
  return call.hasImages(Wording::kSrcImg, 3663) &&
         call.require(isByteRgb(sourceFormat), 3671, "Wrong source format = %s\n",
                      formatName(sourceFormat)) &&
         call.require(isByteRgb(destinationFormat), 3679, "Wrong dst format = %s\n",
                      formatName(destinationFormat)) &&
         call.hasEqualPixelCounts(3684) &&
         hasChannelsOf(call, *source, sourceFormat, 3700, "src", "sourceFormat") &&
         hasChannelsOf(call, *destination, destinationFormat, 3707, "dst", "dstFormat") &&
         call.run(sourceFormat, destinationFormat, reorderKernel(sourceFormat, destinationFormat));
}

bool convert_RGBA32_to_RGB565(const Image* source, Image* destination) {
  const Conversion call(source, destination, __func__);
  return call.hasImages(Wording::kSrcImg, 3325) &&
         call.run(FORMAT_RGBA32, FORMAT_RGB565, convertPixels<Rgba32, Rgb565>);
}

bool convert_RGB565_to_RGBA32(const Image* source, Image* destination) {
  const Conversion call(source, destination, __func__);
  return call.hasImages(Wording::kSrcImg, 3357) &&
         call.run(FORMAT_RGB565, FORMAT_RGBA32, convertPixels<Rgb565, Rgba32>);
}

bool convert_RGBcompatible_to_RGB48(const Image* source, Image* destination,
                                    PixelFormat sourceFormat) {
  const Conversion call(source, destination, __func__);
  return hasImagesOfOneSize(call) &&
         call.require(isByteRgb(sourceFormat), __LINE__, "Wrong source format = %s",
                      formatName(sourceFormat)) &&
         call.require(isAsDeepAsRgb48(*destination), __LINE__, "Wrong dst format = %s",
                      formatName(destination->format())) &&
         call.run(sourceFormat, FORMAT_RGB_DEEP, kernelFromRgb<Rgb48>(sourceFormat));
}

bool convert_RGB48_to_RGBcompatible(const Image* source, Image* destination,
                                    PixelFormat destinationFormat) {
  const Conversion call(source, destination, __func__);
  // Narrowing keeps one byte of each 16-bit sample, as Rgb48::load() does, whereas the conversion
  // from RGB48 to 8-bit gray rounds.
  return hasImagesOfOneSize(call) &&
         call.require(isByteRgb(destinationFormat), __LINE__, "Wrong target format = %s",
                      formatName(destinationFormat)) &&
         call.require(isAsDeepAsRgb48(*source), __LINE__, "Wrong src format = %s",
                      formatName(source->format())) &&
         call.run(FORMAT_RGB_DEEP, destinationFormat, kernelToRgb<Rgb48>(destinationFormat));
}

bool convert_RGBA32_to_HSV(const Image* source, Image* destination) {
  return convertHsv(source, destination, __func__, FORMAT_RGBA32, FORMAT_HSV, encodeHsv);
}

bool convert_HSV_to_RGBA32(const Image* source, Image* destination) {
  return convertHsv(source, destination, __func__, FORMAT_HSV, FORMAT_RGBA32, decodeHsv);
}

}  // namespace vopa
