#pragma once

#include "vision/image/rescale/PlanePair.h"

// Three bilinear kernels. Each aligns the target with the source in its own way, and results
// depend on that, so one cannot stand in for another. All round down.

namespace vopa {

/// 8-bit planes, in exact integers; corner pixels map to corner pixels. A target one pixel wide or
/// high is filled with 0.
void resizeBilinearGray(const PlanePair& planes);

/// 4-byte pixels, in single precision; the corners map 0.05 pixels inside the source's. Byte
/// `alphaIndex` of every target pixel is 255. A target one pixel wide or high is not written.
/// Rounding down can take a flat area one level lower.
void resizeBilinearRGBA(const PlanePair& planes, int alphaIndex = 3);

/// Whole YUV420SP images, in 12-bit fixed point; pixel centres are aligned. The chroma is skipped
/// when either image has none.
void resizeBilinearYUV420SP(const PlanePair& images);

}  // namespace vopa
