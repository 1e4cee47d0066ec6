/*
 * Sums the squares and products of the central differences in a window, then solves the resulting
 * 2 x 2 matrix through its trace and determinant. An image without data, or a window with no
 * pixels left, scores 0.
 */
#include "vision/features/shiTomasiScore.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace vopa {

int32_t shiTomasiScore(const Image& image, Point point) {
  constexpr int kHalfWindow = 4;
  constexpr double kDivisor = 648;
  if (!image.data()) return 0;

  const int width = image.width();
  const int left = std::max(point.x - kHalfWindow, 1);
  const int right = std::min(point.x + kHalfWindow, width - 1);
  const int top = std::max(point.y - kHalfWindow, 1);
  const int bottom = std::min(point.y + kHalfWindow, image.height() - 1);

  int32_t xx = 0;
  int32_t yy = 0;
  int32_t xy = 0;
  for (int y = top; y < bottom; ++y) {
    const uint8_t* row = image.data() + ptrdiff_t{y} * width;
    for (int x = left; x < right; ++x) {
      const int gx = row[x + 1] - row[x - 1];
      const int gy = row[x + width] - row[x - width];
      xx += gx * gx;
      yy += gy * gy;
      xy += gx * gy;
    }
  }

  const double trace = xx + yy;
  const auto determinant = static_cast<double>(int64_t{xx} * yy - int64_t{xy} * xy);
  // The root yields twice the eigenvalue, hence 648 and not 324: sums of 6480, 6480 and 0 give
  // 12960 - 0, which scores 20.
  const double twiceSmallerEigenvalue = trace - std::sqrt(trace * trace - 4 * determinant);
  return static_cast<int32_t>(std::abs(twiceSmallerEigenvalue) / kDivisor);
}

}  // namespace vopa
