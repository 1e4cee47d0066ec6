#pragma once

#include <cstdint>

#include "base/math/Matrix.h"

namespace vopa {

/// The unscaled 3 x 3 Sobel responses, from -1020 to 1020: for pixel (y, x), right minus left in
/// column 2x of `gradient` and lower minus upper in column 2x + 1. Border pixels get zeros.
///
/// False, with nothing written, when `gray` is smaller than 3 x 3 or `gradient` does not have its
/// rows and twice its columns.
[[nodiscard]] bool sobelGradients(const Matrix<const uint8_t>& gray, Matrix<int16_t>& gradient);

/// Writes the sum, modulo 2^32, of rows 0 to y and columns 0 to x of the packed `gray` pixels to
/// row y + border + 1, column x + border + 1 of a table that is cols + 2 * border + 1 entries wide.
/// The entries around them are left alone. For a negative border there are none around them.
void computeIntegralImage(const uint8_t* gray, uint32_t* table, int rows, int cols, int border);

}  // namespace vopa
