#pragma once

#include <cstdint>

#include "base/math/Matrix3x3.h"
#include "vision/image/Image.h"

namespace vopa {

/// Whether the warps can render into an image of this format.
bool isWarpable(media::PixelFormat format);

/// Renders all of `target` from `source` by bilinear sampling.
///
/// `sourceToTarget` maps rows (x, y, 1) whose pixel coordinates are divided by max(width, height)
/// - 1 of their image. The target keeps its size and its format, which is GRAY8, YUV420P, RGBA32,
/// BGRA32 or ARGB32; the source is converted to it. What lies outside the source, which is
/// everything if the transform is singular, takes `fill`: its low byte in every 8-bit plane, chroma
/// included, or its four bytes as one pixel, the low byte first. So does a target plane of a
/// single sample, which has no scale, and the chroma of a source that is too thin to have any.
///
/// `target` may be `source` itself or one of its conversions, but not another wrap of its bytes.
///
/// On failure logs the reason, leaves the target's pixels alone and returns false.
[[nodiscard]] bool imageWarp(const Image& source, Image& target, const Matrix3x3& sourceToTarget,
                             int32_t fill);

/// The same by nearest-neighbour sampling.
[[nodiscard]] bool imageWarpNearest(const Image& source, Image& target,
                                    const Matrix3x3& sourceToTarget, int32_t fill);

}  // namespace vopa
