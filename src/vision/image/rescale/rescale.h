#pragma once

#include <cstdint>

#include "base/geometry/Size.h"
#include "vision/image/ImageInterpolationFlag.h"
#include "vision/image/PixelFormat.h"

// Here and in the kernels beside it, `source` and `target` hold whole images or planes with packed
// rows, and do not overlap.

namespace vopa {

/// Writes all of `target`, for RGBA32, BGRA32, ARGB32, GRAY8, YVU9, YUV420P and YUV420SP. Equal
/// sizes are copied. Where the kernel for `flag` does not serve the format or the sizes, the
/// sampling is nearest. A source too small to have chroma gives neutral chroma. Does nothing when
/// either image is empty.
void rescale(const uint8_t* source, uint8_t* target, Size sourceSize, Size targetSize,
             media::PixelFormat format, ImageInterpolationFlag flag);

/// Reduces YVU9, YUV420P or YUV420SP to half its size, rounded down, by 2 x 2 means. A planar
/// chroma plane that does not halve evenly is resampled instead.
void halvePlanarYuv(const uint8_t* source, uint8_t* target, Size sourceSize,
                    media::PixelFormat format);

}  // namespace vopa
