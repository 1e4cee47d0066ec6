#pragma once

#include "vision/image/PixelFormat.h"

// Among the RGB formats and HSV, under the contract in ImageConverters.h. A format argument says
// which of the six RGB byte orders an image has. Alpha is 255 where the source has none.

namespace vopa {

class Image;

/// The images need only have as many pixels as each other.
[[nodiscard]] bool convert_RGBcompatible_to_RGBcompatible(const Image* source, Image* destination,
                                                          media::PixelFormat sourceFormat,
                                                          media::PixelFormat destinationFormat);

/// Scales 255 to each field's maximum, rounding down.
[[nodiscard]] bool convert_RGBA32_to_RGB565(const Image* source, Image* destination);
[[nodiscard]] bool convert_RGB565_to_RGBA32(const Image* source, Image* destination);

// A byte is the high half of a 16-bit component; the low half is written as 0 and not read.
[[nodiscard]] bool convert_RGBcompatible_to_RGB48(const Image* source, Image* destination,
                                                  media::PixelFormat sourceFormat);
[[nodiscard]] bool convert_RGB48_to_RGBcompatible(const Image* source, Image* destination,
                                                  media::PixelFormat destinationFormat);

[[nodiscard]] bool convert_RGBA32_to_HSV(const Image* source, Image* destination);
[[nodiscard]] bool convert_HSV_to_RGBA32(const Image* source, Image* destination);

}  // namespace vopa
