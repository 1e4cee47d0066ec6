/*
 * Turns luma/chroma images into RGB and back. A typical converter wraps both images in a
 * Conversion, chains its checks with && so that the first failure skips the rest, and ends in
 * run() with two formats and a kernel. decodePlanar() and decodeYuy2() spread one chroma sample
 * over several pixels, encodePlanar() averages a block into one sample, and the YCbCr pair works
 * pixel by pixel. The template arguments of a kernel thus choose block shape, colour formula and
 * byte order.
 */
#include "vision/image/convert/YuvConverters.h"

#include "vision/image/convert/Conversion.h"
#include "vision/image/convert/pixelCodecs.h"
#include "vision/image/convert/planarKernels.h"

namespace vopa {
namespace {

using namespace conversion;
using namespace media;

// Decoded YUV2 is stored in two ways of its own. They are deliberate: applications receive them.

struct Bgr32WithZeroByte {
  static constexpr size_t kBytes = 4;

  static void store(uint8_t* pixel, Rgb color) {
    Bgra32::store(pixel, {color.red, color.green, color.blue, 0});
  }
};

struct Rgb565ByShifts {
  static constexpr size_t kBytes = 2;

  // Dropping the low bits differs from the scaling in Rgb565::store(): red 250 gives 250 >> 3 = 31
  // here, but 250 * 31 / 255 = 30 there.
  static void store(uint8_t* pixel, Rgb color) {
    storeUnaligned<uint16_t>(pixel, color.red >> 3 << 11 | color.green >> 2 << 5 | color.blue >> 3);
  }
};

// Serves convertPixels() as a source codec, where only load() is called. Each pixel has chroma of
// its own and so needs its own decoder.
struct YCbCr24AsRgb {
  static constexpr size_t kBytes = 3;

  static Rgb load(const uint8_t* pixel) {
    const Ycc color = YCbCr24::load(pixel);
    return StillDecoder(color.chroma)(color.luma);
  }
};

// Ignores row ends: at an odd width a pair can join the last pixel of one row to the first of the
// next.
template <class To>
void decodeYuy2(Source source, Target target) {
  const uint8_t* input = source.data;
  uint8_t* output = target.data;
  // With 5 pixels, bytes 0 and 1 belong to the gray first pixel, whose byte 1 is skipped, and the
  // pairs start at bytes 2 and 6. The default Chroma is neutral, which makes all three decoder
  // offsets 0.
  if (source.count() % 2 != 0) {
    To::store(output, VideoDecoder(Chroma())(input[0]));
    input += 2;
    output += To::kBytes;
  }
  // The division leaves out the odd pixel handled above. A group is luma, cb, luma, cr, so one
  // decoder serves both pixels.
  for (size_t pair = 0; pair < source.count() / 2; ++pair) {
    const uint8_t* group = input + 4 * pair;
    const VideoDecoder decode({.cb = group[1], .cr = group[3]});
    const Rgb left = decode(group[0]);
    const Rgb right = decode(group[2]);
    To::store(output + 2 * pair * To::kBytes, left);
    To::store(output + (2 * pair + 1) * To::kBytes, right);
  }
}

// Width changes only the format given to run(). The kernel stays the same because it takes the
// size of the chroma plane from the image's layout.
PixelFormat yuv420P(bool wide) { return wide ? FORMAT_YUV420P_WIDE : FORMAT_YUV420P; }
PixelFormat yuv420SP(bool wide) { return wide ? FORMAT_YUV420SP_WIDE : FORMAT_YUV420SP; }

}  // namespace

// With cb neutral and cr 127 above neutral, VideoDecoder adds 178 to red, -91 to green and -1 to
// blue. Luma 100 then becomes (255, 9, 99), as red 278 is clamped.
bool convert_YUV420P_to_RGBA32(const Image* source, Image* destination, bool wide) {
  const Conversion call(source, destination, __func__);
  return call.hasImages(Wording::kSrcImg, 777) && call.hasEqualSizes(1, 787) &&
         call.run(yuv420P(wide), FORMAT_RGBA32, decodePlanar<kYuv420P, VideoDecoder, Rgba32>);
}

bool convert_YUV420P_to_BGRA32(const Image* source, Image* destination, bool wide) {
  const Conversion call(source, destination, __func__);
  return call.hasImages(Wording::kSrcImg, 918) && call.hasEqualSizes(1, 928) &&
         call.run(yuv420P(wide), FORMAT_BGRA32, decodePlanar<kYuv420P, VideoDecoder, Bgra32>);
}

bool convert_YUV420SP_to_RGBA32(const Image* source, Image* destination, bool wide) {
  const Conversion call(source, destination, __func__);
  return call.hasImages(Wording::kSrcImg, 1059) && call.hasEqualSizes(1, 1069) &&
         call.run(yuv420SP(wide), FORMAT_RGBA32, decodePlanar<kYuv420SP, VideoDecoder, Rgba32>);
}

bool convert_YUV420SP_to_BGRA32(const Image* source, Image* destination, bool wide) {
  const Conversion call(source, destination, __func__);
  return call.hasImages(Wording::kSrcImg, 1197) && call.hasEqualSizes(1, 1207) &&
         call.run(yuv420SP(wide), FORMAT_BGRA32, decodePlanar<kYuv420SP, VideoDecoder, Bgra32>);
}

bool convert_YV16_to_RGBA32(const Image* source, Image* destination) {
  const Conversion call(source, destination, __func__);
  return call.hasImages(Wording::kSrcImg, 580) &&
         call.run(FORMAT_YV16, FORMAT_RGBA32, decodePlanar<kYv16, VideoDecoder, Rgba32>);
}

// The size message reads both images, so hasImages() has to come first. StillDecoder, unlike
// VideoDecoder, keeps luma 0 black under any chroma.
bool convert_YVU9_to_RGBA32(const Image* source, Image* destination) {
  const Conversion call(source, destination, __func__);
  return call.hasImages(Wording::kSrcImg, 3010) &&
         call.require(call.sizesMatch(), 3017,
                      "Wrong input or output sizes, srcImg->width() = %d, srcImg->height() = %d, "
                      "dstImg->width() = %d, dstImg->width() = %d\n",
                      source->width(), source->height(), destination->width(),
                      destination->height()) &&
         call.run(FORMAT_YVU9, FORMAT_RGBA32, decodePlanar<kYvu9, StillDecoder, Rgba32>);
}

bool convert_YUY2_to_RGBA32(const Image* source, Image* destination) {
  const Conversion call(source, destination, __func__);
  return call.hasImages(Wording::kSrcImg, 542) &&
         call.run(FORMAT_YUV2, FORMAT_RGBA32, decodeYuy2<Rgba32>);
}

bool convert_YUY2_to_BGRA32(const Image* source, Image* destination) {
  return Conversion(source, destination, __func__)
      .run(FORMAT_YUV2, FORMAT_BGRA32, decodeYuy2<Bgr32WithZeroByte>);
}

bool convert_YUY2_to_RGB565(const Image* source, Image* destination) {
  const Conversion call(source, destination, __func__);
  return call.hasImages(Wording::kSrcImg, 626) &&
         call.run(FORMAT_YUV2, FORMAT_RGB565, decodeYuy2<Rgb565ByShifts>);
}

// A bit count other than 32 selects RGB24. Full 2 x 2 blocks round to nearest: reds 10, 10, 11, 11
// average (42 + 2) / 4 = 11. A block cut off at a wide image's odd edge truncates, so 10 and 11
// give 10.
bool convert_RGB_to_YUV420SP(const Image* source, Image* destination, int bitsPerPixel, bool wide) {
  const Conversion call(source, destination, __func__);
  return call.hasImages(Wording::kSrcImg, 1447) && call.sizesMatch() &&
         (bitsPerPixel == 32
              ? call.run(FORMAT_RGBA32, yuv420SP(wide), encodePlanar<Rgba32, kYuv420SP>)
              : call.run(FORMAT_RGB24, yuv420SP(wide), encodePlanar<Rgb24, kYuv420SP>));
}

bool convert_RGB_to_YUV420SP(const Image* source, Image* destination, bool wide) {
  return convert_RGB_to_YUV420SP(source, destination, 32, wide);
}

bool convert_BGR_to_YUV420SP(const Image* source, Image* destination, bool wide) {
  const Conversion call(source, destination, __func__);
  return call.hasImages(Wording::kSrcImg, 2292) && call.sizesMatch() &&
         call.run(FORMAT_BGRA32, yuv420SP(wide), encodePlanar<Bgra32, kYuv420SP>);
}

bool convert_ARGB32_to_YUV420SP(const Image* source, Image* destination) {
  const Conversion call(source, destination, __func__);
  return call.hasImages(Wording::kSrcImg, 1874) && call.sizesMatch() &&
         call.run(FORMAT_ARGB32, FORMAT_YUV420SP, encodePlanar<Argb32, kYuv420SP>);
}

// Rgb565::load() widens each field by repeating its high bits, so red 31 becomes 255 and red 16
// becomes 132 before averaging.
bool convert_RGB565_to_YUV420SP(const Image* source, Image* destination) {
  const Conversion call(source, destination, __func__);
  return call.hasImages(Wording::kSrc, 1769) && call.sizesMatch() &&
         call.run(FORMAT_RGB565, FORMAT_YUV420SP, encodePlanar<Rgb565, kYuv420SP>);
}

bool convert_RGBA32_to_YUV420P(const Image* source, Image* destination, bool wide) {
  const Conversion call(source, destination, __func__);
  return call.hasImages(Wording::kSrcImg, 1334) && call.sizesMatch() &&
         call.run(FORMAT_RGBA32, yuv420P(wide), encodePlanar<Rgba32, kYuv420P>);
}

bool convert_BGRA32_to_YUV420P(const Image* source, Image* destination, bool wide) {
  const Conversion call(source, destination, __func__);
  return call.hasImages(Wording::kSrcImg, 1995) && call.sizesMatch() &&
         call.run(FORMAT_BGRA32, yuv420P(wide), encodePlanar<Bgra32, kYuv420P>);
}

bool convert_ARGB32_to_YUV420P(const Image* source, Image* destination) {
  const Conversion call(source, destination, __func__);
  return call.hasImages() && call.sizesMatch() &&
         call.run(FORMAT_ARGB32, FORMAT_YUV420P, encodePlanar<Argb32, kYuv420P>);
}

// Blocks of 4 x 4 truncate their mean: sixteen reds with a sum of 175 give 10, not 11.
bool convert_RGBA32_to_YVU9(const Image* source, Image* destination) {
  const Conversion call(source, destination, __func__);
  return call.hasImages(Wording::kSrcImg, 3157) &&
         call.run(FORMAT_RGBA32, FORMAT_YVU9, encodePlanar<Rgba32, kYvu9>);
}

// The format check must precede kernelToRgb(), since withRgbCodec() treats a format that it does
// not list as BGR24.
bool convert_YCbCr_to_RGBcompatible(const Image* source, Image* destination,
                                    PixelFormat destinationFormat) {
  const Conversion call(source, destination, __func__);
  return call.hasImages(Wording::kSrcImg, 3980) &&
         call.require(isByteRgb(destinationFormat), 3989, "Wrong target format = %s",
                      formatName(destinationFormat)) &&
         call.run(FORMAT_YCbCr, destinationFormat, kernelToRgb<YCbCr24AsRgb>(destinationFormat));
}

// Nothing is averaged, as each pixel keeps its own chroma. Pure red gives luma 76 and a cb 43
// below neutral.
bool convert_RGBcompatible_to_YCbCr(const Image* source, Image* destination,
                                    PixelFormat sourceFormat) {
  const Conversion call(source, destination, __func__);
  return call.hasImages(Wording::kSrcImg, 3865) &&
         call.require(isByteRgb(sourceFormat), 3874, "Wrong source format = %s",
                      formatName(sourceFormat)) &&
         call.run(sourceFormat, FORMAT_YCbCr, kernelFromRgb<YCbCr24>(sourceFormat));
}

}  // namespace vopa
