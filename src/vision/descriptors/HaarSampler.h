#pragma once

#include <cstddef>
#include <cstdint>

#include "base/math/Matrix.h"

namespace vopa {

/// Over a square of pixels: the right half minus the left, and the lower half minus the upper.
struct HaarResponse {
  int32_t gx = 0;
  int32_t gy = 0;
};

/// Reads Haar wavelets of any size from a borrowed integral image, eight entries for each.
class HaarSampler {
 public:
  HaarSampler() = default;
  /// Entry (row Y, column X) sums the pixels with x < X and y < Y. Rows are contiguous.
  explicit HaarSampler(const Matrix<const uint32_t>& integral)
      : mSums(integral.data()),
        mStride(integral.rowStride()),
        mWidth(integral.cols()),
        mHeight(integral.rows()) {}

  int width() const { return mWidth; }
  int height() const { return mHeight; }

  /// Whether the square that reaches `halfSize` pixels from entry (x, y) lies inside the image.
  bool isUsable(int x, int y, int halfSize) const {
    return x >= halfSize && x < mWidth - halfSize && y >= halfSize && y < mHeight - halfSize;
  }

  /// For a usable square only. The sums wrap, as the entries do in a large image.
  HaarResponse at(int x, int y, int halfSize) const {
    const uint32_t* middle = mSums + y * mStride + x;
    const uint32_t* top = middle - halfSize * mStride;
    const uint32_t* bottom = middle + halfSize * mStride;
    const uint32_t falling = bottom[halfSize] - top[-halfSize];
    const uint32_t rising = top[halfSize] - bottom[-halfSize];
    return {static_cast<int32_t>(falling - rising + 2 * (top[0] - bottom[0])),
            static_cast<int32_t>(falling + rising + 2 * (middle[-halfSize] - middle[halfSize]))};
  }

 private:
  const uint32_t* mSums = nullptr;
  ptrdiff_t mStride = 0;
  int mWidth = 0;
  int mHeight = 0;
};

}  // namespace vopa
