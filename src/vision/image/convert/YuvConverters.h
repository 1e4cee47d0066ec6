#pragma once

#include "vision/image/PixelFormat.h"

// Between RGB and the luma/chroma formats, under the contract in ImageConverters.h. `wide` says
// that the 4:2:0 side is the _WIDE form of its format. Alpha is ignored when read and written as
// 255.

namespace vopa {

class Image;

// A pixel without a chroma sample of its own takes the nearest one, or is gray if there is none.
[[nodiscard]] bool convert_YUV420P_to_RGBA32(const Image* source, Image* destination, bool wide);
[[nodiscard]] bool convert_YUV420P_to_BGRA32(const Image* source, Image* destination, bool wide);
[[nodiscard]] bool convert_YUV420SP_to_RGBA32(const Image* source, Image* destination, bool wide);
[[nodiscard]] bool convert_YUV420SP_to_BGRA32(const Image* source, Image* destination, bool wide);
[[nodiscard]] bool convert_YV16_to_RGBA32(const Image* source, Image* destination);
[[nodiscard]] bool convert_YVU9_to_RGBA32(const Image* source, Image* destination);

// YUV2 is one run of pixels, paired from its end; of an odd count the first pixel is gray.
[[nodiscard]] bool convert_YUY2_to_RGBA32(const Image* source, Image* destination);
/// Unlike the others it writes 0 as the fourth byte.
[[nodiscard]] bool convert_YUY2_to_BGRA32(const Image* source, Image* destination);
[[nodiscard]] bool convert_YUY2_to_RGB565(const Image* source, Image* destination);

// Chroma comes from each block's mean colour. The 4:2:0 encoders refuse unequal sizes silently.
/// From RGBA32 when `bitsPerPixel` is 32, else from RGB24.
[[nodiscard]] bool convert_RGB_to_YUV420SP(const Image* source, Image* destination,
                                           int bitsPerPixel, bool wide);
/// From RGBA32.
[[nodiscard]] bool convert_RGB_to_YUV420SP(const Image* source, Image* destination, bool wide);
/// From BGRA32.
[[nodiscard]] bool convert_BGR_to_YUV420SP(const Image* source, Image* destination, bool wide);
[[nodiscard]] bool convert_ARGB32_to_YUV420SP(const Image* source, Image* destination);
[[nodiscard]] bool convert_RGB565_to_YUV420SP(const Image* source, Image* destination);
[[nodiscard]] bool convert_RGBA32_to_YUV420P(const Image* source, Image* destination, bool wide);
[[nodiscard]] bool convert_BGRA32_to_YUV420P(const Image* source, Image* destination, bool wide);
[[nodiscard]] bool convert_ARGB32_to_YUV420P(const Image* source, Image* destination);
[[nodiscard]] bool convert_RGBA32_to_YVU9(const Image* source, Image* destination);

// The format says which of the six RGB byte orders the RGB side has.
[[nodiscard]] bool convert_YCbCr_to_RGBcompatible(const Image* source, Image* destination,
                                                  media::PixelFormat destinationFormat);
[[nodiscard]] bool convert_RGBcompatible_to_YCbCr(const Image* source, Image* destination,
                                                  media::PixelFormat sourceFormat);

}  // namespace vopa
