/*
 * Computes gradients and running sums of gray pixels. sobelGradients checks the shapes, clears the
 * border and passes each inner row to sobelRow, which honours the strides of both matrices.
 * computeIntegralImage works on packed pixels and builds each row of sums on the one above.
 */
#include "vision/image/GrayKernels.h"

#include <cstddef>

namespace vopa {
namespace {

/// The inner pixels of the row at `centre`. Always inlined, so that steps of 1 vectorise.
[[gnu::always_inline]] inline void sobelRow(const uint8_t* centre, ptrdiff_t rowStep,
                                            ptrdiff_t step, int cols, int16_t* __restrict pairs,
                                            ptrdiff_t pairsStep) {
  const uint8_t* above = centre - rowStep;
  const uint8_t* below = centre + rowStep;
  const auto sum = [&](ptrdiff_t x) {
    return above[x * step] + 2 * centre[x * step] + below[x * step];
  };
  const auto rise = [&](ptrdiff_t x) { return below[x * step] - above[x * step]; };
  // The filter reads columns x - 1 and x + 1, so the first and last pixel are left to the caller,
  // which has zeroed them.
  for (ptrdiff_t x = 1; x < cols - 1; ++x) {
    pairs[2 * x * pairsStep] = static_cast<int16_t>(sum(x + 1) - sum(x - 1));
    pairs[(2 * x + 1) * pairsStep] = static_cast<int16_t>(rise(x - 1) + 2 * rise(x) + rise(x + 1));
  }
}

}  // namespace

bool sobelGradients(const Matrix<const uint8_t>& gray, Matrix<int16_t>& gradient) {
  const int rows = gray.rows();
  const int cols = gray.cols();
  if (rows < 3 || cols < 3) return false;
  if (gradient.rows() != rows || gradient.cols() != 2 * int64_t{cols}) return false;

  for (int x = 0; x < 2 * cols; ++x) gradient(0, x) = gradient(rows - 1, x) = 0;
  for (int y = 1; y < rows - 1; ++y) {
    for (const int x : {0, 1, 2 * cols - 2, 2 * cols - 1}) gradient(y, x) = 0;
    if (gray.colStride() == 1 && gradient.colStride() == 1) {
      sobelRow(gray.row(y), gray.rowStride(), 1, cols, gradient.row(y), 1);
    } else {
      sobelRow(gray.row(y), gray.rowStride(), gray.colStride(), cols, gradient.row(y),
               gradient.colStride());
    }
  }
  return true;
}

void computeIntegralImage(const uint8_t* gray, uint32_t* table, int rows, int cols, int border) {
  // With 10 columns and a border of 2, the first sum lies in row 3, column 3 of a table 15 entries
  // wide.
  const ptrdiff_t lead = border < 0 ? 0 : ptrdiff_t{border} + 1;
  const ptrdiff_t stride = border < 0 ? cols : cols + lead + border;
  for (int y = 0; y < rows; ++y) {
    const uint8_t* pixels = gray + ptrdiff_t{y} * cols;
    uint32_t* sums = table + (y + lead) * stride + lead;
    uint32_t rowSum = 0;
    for (int x = 0; x < cols; ++x) {
      rowSum += pixels[x];
      // The entries above the first row are not written here and, without a border, would lie
      // before the table, so they must not be read.
      sums[x] = y == 0 ? rowSum : rowSum + sums[x - stride];
    }
  }
}

}  // namespace vopa
