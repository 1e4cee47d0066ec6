#pragma once

#include <optional>

#include "base/geometry/Quadrangle.h"
#include "base/math/Matrix3x3.h"
#include "vision/image/Image.h"

/// From a frame and its crop to the stable image.
namespace vopa {

/// The warp that takes `crop`, in the frame's pixels, onto the output. With `stretch` it fills the
/// output exactly; otherwise it keeps its aspect and overhangs the output evenly along one axis.
/// Logs and gives nothing for a degenerate crop.
[[nodiscard]] std::optional<Matrix3x3> cropToOutput(const Quadrangle& crop, Size frameSize,
                                                    Size outputSize, bool stretch);

/// Fills `output`, which has the frame's format, with the warped frame. A format that the warp does
/// not take is converted to one that it does, and back. False where there is no such way, or
/// the images are too small.
[[nodiscard]] bool renderStableImage(const Image& frame, Image& output,
                                     const Matrix3x3& frameToOutput, bool bilinear);

}  // namespace vopa
