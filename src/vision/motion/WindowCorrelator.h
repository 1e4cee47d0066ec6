#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/geometry/Size.h"
#include "base/math/AlignedArray.h"
#include "base/math/Fourier.h"
#include "vision/motion/PeakFinder.h"

namespace vopa {

/// Borrowed grey pixels whose rows lie `stride` bytes apart.
struct GrayWindow {
  const uint8_t* row(int y) const { return topLeft + y * stride; }

  const uint8_t* topLeft;
  ptrdiff_t stride;
};

/// Phase correlation of windows of one size. Correlating allocates nothing.
class WindowCorrelator {
 public:
  /// The largest size within `limit` that the Fourier transform takes. None when there is no such
  /// size, or it leaves no room around a peak.
  static std::optional<Size> largestSizeWithin(Size limit);

  /// Needed before correlate(), with a size from largestSizeWithin(). False when memory ran out,
  /// which leaves the object unusable. Gives no memory back: a tracked region changes its size with
  /// nearly every frame, and fresh pages would cost as much as the correlation.
  [[nodiscard]] bool setSize(Size size);
  Size size() const { return mSize; }

  /// The peak lies at the shift of the content from `a` to `b`. A first window with the pixels of
  /// either window of the last call is not transformed again.
  CorrelationPeak correlate(GrayWindow a, GrayWindow b);

 private:
  /// The phases of a window, and the pixels to know that window by. An address would not do:
  /// callers refill their buffers, and cut the same window from a frame more than once.
  struct Spectrum {
    /// Makes it that of a black window, which is all zeros. False when memory ran out.
    bool reset(size_t sampleCount);

    std::vector<uint8_t> pixels;
    AlignedArray<float> values;
  };

  bool describes(const Spectrum& spectrum, GrayWindow window) const;
  void compute(Spectrum& spectrum, GrayWindow window);
  void transformInPlace(AlignedArray<float>& values, int direction);

  Size mSize;
  size_t mSampleCount = 0;
  Fourier mFourier;
  Spectrum mFirst;
  Spectrum mSecond;
  /// The cross-power spectrum, which then turns into the correlation surface.
  AlignedArray<float> mCrossPower;
  PeakFinder mPeakFinder;
};

}  // namespace vopa
