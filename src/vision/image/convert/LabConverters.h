#pragma once

#include "vision/image/PixelFormat.h"

// To Lab and Lab32, under the contract in ImageConverters.h. Colours are sRGB under D65. The fourth
// bytes of Lab32 are left as they were.

namespace vopa {

class Image;

/// From one of the six RGB byte orders to Lab or Lab32. Fast, but coarse for dark colours, because
/// it truncates the linear intensities to eight bits.
[[nodiscard]] bool convert_RGBCompatible_to_CIELABCompatible(const Image* source,
                                                             Image* destination,
                                                             media::PixelFormat sourceFormat,
                                                             media::PixelFormat destinationFormat);

// These two are exact for the colours that they decode, but read each chroma pair as (Cb, Cr),
// the other way round from every other converter of YUV420SP.
[[nodiscard]] bool convert_YUY420SP_to_CIELAB(const Image* source, Image* destination);
[[nodiscard]] bool convert_YUV420SP_to_Lab32(const Image* source, Image* destination);

}  // namespace vopa
