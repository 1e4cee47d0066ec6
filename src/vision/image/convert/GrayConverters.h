#pragma once

#include "vision/image/PixelFormat.h"

// To and from GRAY8 and GRAY_16, under the contract in ImageConverters.h. Luma weighs red, green
// and blue by 0.299, 0.587 and 0.114. Sixteen bits are rounded to eight; eight are shifted to
// sixteen.

namespace vopa {

class Image;

/// `sourceFormat`, of FAMILY_RGBcompatible, says how to read the source.
[[nodiscard]] bool convert_RGBcompatible_to_GRAYSCALE8(const Image* source, Image* destination,
                                                       media::PixelFormat sourceFormat);
[[nodiscard]] bool convert_RGB565_to_GRAYSCALE8(const Image* source, Image* destination);
[[nodiscard]] bool convert_YCbCr_to_GRAYSCALE8(const Image* source, Image* destination);
[[nodiscard]] bool convert_RGB48_to_GRAYSCALE8(const Image* source, Image* destination);
[[nodiscard]] bool convert_GRAYSCALE16_to_GRAYSCALE8(const Image* source, Image* destination);

[[nodiscard]] bool convert_GRAYSCALE8_to_GRAYSCALE16(const Image* source, Image* destination);
[[nodiscard]] bool convert_RGB48_to_GRAYSCALE16(const Image* source, Image* destination);
[[nodiscard]] bool convert_YCbCr48_to_GRAYSCALE16(const Image* source, Image* destination);

[[nodiscard]] bool convert_GRAYSCALE8_to_RGBA32(const Image* source, Image* destination);
[[nodiscard]] bool convert_GRAYSCALE8_to_BGRA32(const Image* source, Image* destination);
/// To YUV420P or YUV420SP, with neutral chroma. Refuses a null image without a message.
[[nodiscard]] bool convert_GRAYSCALE8_to_YUV420(const Image* source, Image* destination);

}  // namespace vopa
