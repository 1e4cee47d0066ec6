#pragma once

#include <cstdint>

#include "base/geometry/Size.h"
#include "base/math/Matrix.h"
#include "vision/image/PlaneView.h"
#include "vision/image/rescale/PlanePair.h"

// Reductions by block means. Every mean is taken byte by byte and rounded down.

namespace vopa {

/// Means of 2^k x 2^k blocks, for k from 0 to 15. The target's sides are those of the source
/// shifted right by k; the rows and columns left over are not read.
void downscaleGrayPow2(const uint8_t* source, uint8_t* target, Size sourceSize, int k);
void downscalePow2YUV420SP(const uint8_t* source, uint8_t* target, Size sourceSize, int k);

/// Means of 2 x 2 blocks. Both views have a column stride of 1, and the target has half the rows
/// and columns of the source, rounded down.
void halveRGBA(const Matrix<const Pixel32>& source, Matrix<Pixel32>& target);

/// Means of the largest equal blocks that fit. The rows and columns left over are spread between
/// the blocks and not read. False, with nothing written, unless both sides shrink by 2 or more.
[[nodiscard]] bool boxDownscale(const Matrix<const uint8_t>& source, Matrix<uint8_t>& target);
[[nodiscard]] bool boxDownscale(const Matrix<const Pixel32>& source, Matrix<Pixel32>& target);

/// The same with square blocks whose side is a power of two. With `sampleEverySecond` only the even
/// rows and columns of a block count, and both sides must shrink by 4 or more.
[[nodiscard]] bool boxDownscalePow2(const Matrix<const uint8_t>& source, Matrix<uint8_t>& target,
                                    bool sampleEverySecond);
[[nodiscard]] bool boxDownscalePow2(const Matrix<const Pixel32>& source, Matrix<Pixel32>& target,
                                    bool sampleEverySecond);

/// boxDownscale() of one plane after the other; false at the first that is refused. Chroma is
/// skipped when the target has none.
[[nodiscard]] bool boxDownscaleYUV420P(const PlanePair& images);
[[nodiscard]] bool boxDownscaleYUV420SP(const PlanePair& images);

/// Halves with a 3 x 3 bilateral filter about source pixel (2y + 1, 2x + 1). The larger `sigma`,
/// the more it smooths across edges: from 1 on it is the 3 x 3 mean. At 0 and below it is the 2 x 2
/// mean instead. False when the source has no data or the target is not half its size.
[[nodiscard]] bool downscale2xEdgePreserving(const Matrix<const uint8_t>& source,
                                             Matrix<uint8_t>& target, float sigma);

}  // namespace vopa
