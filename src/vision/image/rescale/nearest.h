#pragma once

#include <cstdint>

#include "base/math/Matrix.h"
#include "vision/image/PixelFormat.h"
#include "vision/image/PlaneView.h"
#include "vision/image/rescale/PlanePair.h"

namespace vopa {

/// Each target sample takes the source sample under its centre, plane by plane, in any format of
/// rescale(). A plane that is empty in either image is skipped.
void nearestResample(const PlanePair& images, media::PixelFormat format);

/// Each source pixel becomes 2 x 2 target pixels. Both views have a column stride of 1, and the
/// target has twice the rows and columns of the source.
void upscaleGray2x(const Matrix<const uint8_t>& source, Matrix<uint8_t>& target);
void upscalePixels2x(const Matrix<const Pixel32>& source, Matrix<Pixel32>& target);

}  // namespace vopa
