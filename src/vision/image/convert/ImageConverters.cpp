/*
 * Finds and runs the converter for a pair of image formats. kRoutes lists the sources and
 * destinations that each converter serves, and findConverter() returns the first route that holds
 * both. Converters that need more than the two images are wrapped in small functions that supply
 * the further arguments, so that the table can hold one type of function pointer. convert()
 * settles null pointers and sizes first, then calls the converter it finds, or copies the buffer
 * when the formats are equal and no route serves them.
 */
#include "vision/image/convert/ImageConverters.h"

#include <algorithm>
#include <array>

#include "vision/image/Image.h"
#include "vision/image/convert/Conversion.h"
#include "vision/image/convert/GrayConverters.h"
#include "vision/image/convert/LabConverters.h"
#include "vision/image/convert/RgbConverters.h"
#include "vision/image/convert/YuvConverters.h"
#include "vision/image/convert/YuvLayoutConverters.h"

namespace vopa {
namespace {

using namespace conversion;
using namespace media;

using Converter = bool (*)(const Image* source, Image* destination);

// These give a converter the further arguments that it takes.

template <bool (*kConverter)(const Image*, Image*, PixelFormat)>
bool withSourceFormat(const Image* source, Image* destination) {
  // Reads the format without a null test, because convert() refuses null pointers before it calls
  // any route.
  return kConverter(source, destination, source->format());
}

template <bool (*kConverter)(const Image*, Image*, PixelFormat)>
bool withDestinationFormat(const Image* source, Image* destination) {
  return kConverter(source, destination, destination->format());
}

template <bool (*kConverter)(const Image*, Image*, PixelFormat, PixelFormat)>
bool withFormats(const Image* source, Image* destination) {
  // Both formats may be the same here: RGBA32 to RGBA32 matches the route from kByteRgb to
  // kByteRgb, and so comes this way rather than through the plain copy at the end of convert().
  return kConverter(source, destination, source->format(), destination->format());
}

template <bool (*kConverter)(const Image*, Image*, bool)>
bool withWideFlag(const Image* source, Image* destination) {
  // The 4:2:0 image is the source on some routes and the destination on others, so both ends are
  // asked, and one wide end is enough to set the flag.
  const bool wide = hasWideChroma(source->format()) || hasWideChroma(destination->format());
  return kConverter(source, destination, wide);
}

// Written out because this overload takes two further constants that no image supplies. The
// overload used with withWideFlag is picked by its parameter types and takes a single bool.
bool convertRgb24ToYuv420SP(const Image* source, Image* destination) {
  return convert_RGB_to_YUV420SP(source, destination, 24, false);
}

/// Unused places hold FORMAT_UNKNOWN.
using Formats = std::array<PixelFormat, 6>;

// All six places are taken, so a seventh byte order would need a larger Formats array.
constexpr Formats kByteRgb{FORMAT_RGBA32, FORMAT_BGRA32, FORMAT_ARGB32,
                           FORMAT_ABGR32, FORMAT_RGB24,  FORMAT_BGR24};
// The four places not named here are zero-initialised, and contains() counts on that value being
// FORMAT_UNKNOWN.
constexpr Formats kAny420P{FORMAT_YUV420P, FORMAT_YUV420P_WIDE};
constexpr Formats kAny420SP{FORMAT_YUV420SP, FORMAT_YUV420SP_WIDE};

/// A converter that serves each of the sources with each of the destinations.
struct Route {
  // The two lists combine freely, so a format belongs in one only if the converter handles it with
  // every format in the other.
  Formats sources;
  Formats destinations;
  Converter converter;
};

// The gaps, such as BGR24 to YCbCr, are known: callers are told that there is no converter.
constexpr Route kRoutes[] = {
    // To gray.
    {kByteRgb, {FORMAT_GRAY8}, withSourceFormat<convert_RGBcompatible_to_GRAYSCALE8>},
    {{FORMAT_YVU9, FORMAT_YUV420P, FORMAT_YUV420SP, FORMAT_YUV420P_WIDE, FORMAT_YUV420SP_WIDE},
     {FORMAT_GRAY8},
     convert_YVU9_to_GRAY8},
    {{FORMAT_RGB565}, {FORMAT_GRAY8}, convert_RGB565_to_GRAYSCALE8},
    {{FORMAT_YCbCr}, {FORMAT_GRAY8}, convert_YCbCr_to_GRAYSCALE8},
    {{FORMAT_RGB_DEEP}, {FORMAT_GRAY8}, convert_RGB48_to_GRAYSCALE8},
    {{FORMAT_GRAY_16}, {FORMAT_GRAY8}, convert_GRAYSCALE16_to_GRAYSCALE8},
    {{FORMAT_GRAY8}, {FORMAT_GRAY_16}, convert_GRAYSCALE8_to_GRAYSCALE16},
    {{FORMAT_RGB_DEEP}, {FORMAT_GRAY_16}, convert_RGB48_to_GRAYSCALE16},
    {{FORMAT_YCbCr_DEEP}, {FORMAT_GRAY_16}, convert_YCbCr48_to_GRAYSCALE16},

    // From gray.
    {{FORMAT_GRAY8}, {FORMAT_RGBA32}, convert_GRAYSCALE8_to_RGBA32},
    {{FORMAT_GRAY8}, {FORMAT_BGRA32}, convert_GRAYSCALE8_to_BGRA32},
    {{FORMAT_GRAY8}, {FORMAT_YUV420P, FORMAT_YUV420SP}, convert_GRAYSCALE8_to_YUV420},
    {{FORMAT_GRAY8}, {FORMAT_YVU9}, convert_GRAY8_to_YVU9},

    // Among the RGB formats.
    {kByteRgb, kByteRgb, withFormats<convert_RGBcompatible_to_RGBcompatible>},
    {kByteRgb, {FORMAT_RGB_DEEP}, withSourceFormat<convert_RGBcompatible_to_RGB48>},
    {{FORMAT_RGB_DEEP}, kByteRgb, withDestinationFormat<convert_RGB48_to_RGBcompatible>},
    {{FORMAT_RGBA32}, {FORMAT_RGB565}, convert_RGBA32_to_RGB565},
    {{FORMAT_RGB565}, {FORMAT_RGBA32}, convert_RGB565_to_RGBA32},

    // From luma and chroma to RGB.
    {kAny420P, {FORMAT_RGBA32}, withWideFlag<convert_YUV420P_to_RGBA32>},
    {kAny420P, {FORMAT_BGRA32}, withWideFlag<convert_YUV420P_to_BGRA32>},
    {kAny420SP, {FORMAT_RGBA32}, withWideFlag<convert_YUV420SP_to_RGBA32>},
    {kAny420SP, {FORMAT_BGRA32}, withWideFlag<convert_YUV420SP_to_BGRA32>},
    {{FORMAT_YUV2}, {FORMAT_RGBA32}, convert_YUY2_to_RGBA32},
    {{FORMAT_YUV2}, {FORMAT_BGRA32}, convert_YUY2_to_BGRA32},
    {{FORMAT_YUV2}, {FORMAT_RGB565}, convert_YUY2_to_RGB565},
    {{FORMAT_YV16}, {FORMAT_RGBA32}, convert_YV16_to_RGBA32},
    {{FORMAT_YVU9}, {FORMAT_RGBA32}, convert_YVU9_to_RGBA32},
    {{FORMAT_YCbCr}, kByteRgb, withDestinationFormat<convert_YCbCr_to_RGBcompatible>},

    // From RGB to luma and chroma.
    {{FORMAT_RGBA32}, kAny420P, withWideFlag<convert_RGBA32_to_YUV420P>},
    {{FORMAT_BGRA32}, kAny420P, withWideFlag<convert_BGRA32_to_YUV420P>},
    {{FORMAT_ARGB32}, {FORMAT_YUV420P}, convert_ARGB32_to_YUV420P},
    {{FORMAT_RGBA32}, kAny420SP, withWideFlag<convert_RGB_to_YUV420SP>},
    {{FORMAT_BGRA32}, kAny420SP, withWideFlag<convert_BGR_to_YUV420SP>},
    {{FORMAT_ARGB32}, {FORMAT_YUV420SP}, convert_ARGB32_to_YUV420SP},
    {{FORMAT_RGB24}, {FORMAT_YUV420SP}, convertRgb24ToYuv420SP},
    {{FORMAT_RGB565}, {FORMAT_YUV420SP}, convert_RGB565_to_YUV420SP},
    {{FORMAT_RGBA32}, {FORMAT_YVU9}, convert_RGBA32_to_YVU9},
    {{FORMAT_RGBA32, FORMAT_BGRA32, FORMAT_ARGB32, FORMAT_ABGR32, FORMAT_RGB24},
     {FORMAT_YCbCr},
     withSourceFormat<convert_RGBcompatible_to_YCbCr>},

    // Among the luma and chroma formats.
    {{FORMAT_YUV420SP}, {FORMAT_YUV420P}, convert_YUV420SP_to_YUV420P},
    {{FORMAT_YUV420P}, {FORMAT_YUV420SP}, convert_YUV420P_to_YUV420SP},
    {{FORMAT_YUV420P_WIDE}, {FORMAT_YUV420P}, convert_wideYUV420P_to_YUV420P},
    {{FORMAT_YUV420SP_WIDE}, {FORMAT_YUV420SP}, convert_wideYUV420SP_to_YUV420SP},
    {{FORMAT_YUV420P}, {FORMAT_YUV420P_WIDE}, convert_YUV420P_to_wideYUV420P},
    {{FORMAT_YUV420SP}, {FORMAT_YUV420SP_WIDE}, convert_YUV420SP_to_wideYUV420SP},
    {{FORMAT_YUV420P}, {FORMAT_YCbCr}, convert_YUV420P_to_YCbCr},
    {{FORMAT_YUV420SP}, {FORMAT_YCbCr}, convert_YUV420SP_to_YCbCr},
    {{FORMAT_YCbCr}, {FORMAT_YUV420P}, convert_YCbCr_to_YUV420P},
    {{FORMAT_YCbCr}, {FORMAT_YUV420SP}, convert_YCbCr_to_YUV420SP},
    {{FORMAT_YUV420SP}, {FORMAT_YVU9}, convert_YUV420SP_to_YVU9},
    {{FORMAT_YVU9}, {FORMAT_YUV420SP}, convert_YVU9_to_YUV420SP},
    {{FORMAT_YUV2}, {FORMAT_YUV420SP}, convert_YUY2_to_YUV420SP},
    {{FORMAT_YV16}, {FORMAT_YUV420SP}, convert_YV16_to_YUV420SP},

    // Lab and HSV.
    {{FORMAT_RGBA32},
     {FORMAT_Lab, FORMAT_Lab32},
     withFormats<convert_RGBCompatible_to_CIELABCompatible>},
    {{FORMAT_YUV420SP}, {FORMAT_Lab}, convert_YUY420SP_to_CIELAB},
    {{FORMAT_YUV420SP}, {FORMAT_Lab32}, convert_YUV420SP_to_Lab32},
    {{FORMAT_RGBA32}, {FORMAT_HSV}, convert_RGBA32_to_HSV},
    {{FORMAT_HSV}, {FORMAT_RGBA32}, convert_HSV_to_RGBA32},
};

bool contains(const Formats& formats, PixelFormat format) {
  // Short lists are padded with FORMAT_UNKNOWN. Without this test an unknown format would match
  // the padding, and an unknown source with a GRAY8 destination would be given
  // convert_YVU9_to_GRAY8.
  return format != FORMAT_UNKNOWN &&
         std::find(formats.begin(), formats.end(), format) != formats.end();
}

Converter findConverter(PixelFormat from, PixelFormat to) {
  for (const Route& route : kRoutes) {
    // The first match wins, so if two routes share a pair the earlier one serves it. YUV420P_WIDE
    // to BGRA32, for instance, passes over the RGBA32 route and stops at
    // withWideFlag<convert_YUV420P_to_BGRA32>.
    if (contains(route.sources, from) && contains(route.destinations, to)) return route.converter;
  }
  // Null also covers equal formats without a route, such as GRAY8 to GRAY8; convert() tells the
  // two cases apart.
  return nullptr;
}

}  // namespace

bool convert(const Image* source, Image* destination) {
  const Conversion call(source, destination, __func__);
  // This has to come before width() and format() are called through the pointers. hasImages()
  // supplies both the message and the result.
  if (!source || !destination) return call.hasImages(Wording::kSrc);
  if (!call.hasEqualSizes(0)) return false;

  const PixelFormat from = source->format();
  const PixelFormat to = destination->format();
  // The converter's answer is final: when it refuses, there is no fallback to copying.
  if (const Converter converter = findConverter(from, to)) return converter(source, destination);

  // Reached only when no route matches. hasImages() goes first, so that missing data is reported
  // ahead of an absent converter. Past the second check the formats are known to be equal.
  if (!call.hasImages() ||
      !call.require(from == to, __LINE__, "Converter from %s to %s image format is absent\n",
                    formatName(from), formatName(to))) {
    return false;
  }
  // When this format and size need no bytes there is nothing left to do, so the result is true and
  // run() is not called.
  const bool nothingToCopy = bufferSize(from, source->width(), source->height()) == 0;
  return nothingToCopy || call.run(from, to, copyBuffer);
}

}  // namespace vopa
