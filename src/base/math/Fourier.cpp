#include "base/math/Fourier.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <utility>

#include "base/core/Logger.h"
#include "base/math/scalar.h"

namespace vopa {
namespace {

using Lanes = Complex<FloatLanes>;

/// The largest good length of a line that is not above n.
int optimalLength(int n) {
  constexpr int kDefaultLength = 1024;
  constexpr int kLargestMixedLength = 4050;
  if (n <= 0) return kDefaultLength;
  if (n > kLargestMixedLength) return static_cast<int>(std::bit_floor(static_cast<unsigned>(n)));
  // The bare primes are deliberately never offered: callers' crops depend on these sizes.
  Factors235 factors;
  while (!factorize235(n, factors) || n == 2 || n == 3 || n == 5) --n;
  return n;
}

int optimalSide(int n, bool packed) { return packed ? 2 * optimalLength(n / 2) : optimalLength(n); }

/// Turns the transform of real lines, read two samples to a value, into the first half of their own
/// spectrum. Its two real ends share element 0.
void splitRealLines(const LineBundle& lines, const Complex<float>* twiddles) {
  Lanes* values = lines.values;
  for (int k = 1; k <= lines.length / 2; ++k) {
    const Lanes mirrored = values[lines.length - k].conjugate();
    const Lanes even = 0.5f * (values[k] + mirrored);
    const Lanes odd = (0.5f * (mirrored - values[k])).timesI() * twiddles[k];
    values[k] = even + odd;
    values[lines.length - k] = (even - odd).conjugate();
  }
  values[0] = {values[0].re + values[0].im, values[0].re - values[0].im};
}

/// Undoes splitRealLines() on lines that have just been gathered.
void mergeRealLines(const LineBundle& lines, const Complex<float>* twiddles) {
  for (int k = 1; k <= lines.length / 2; ++k) {
    Lanes& low = lines.gathered(k);
    Lanes& high = lines.gathered(lines.length - k);
    const Lanes even = 0.5f * (low + high.conjugate());
    const Lanes odd = (0.5f * (low - high.conjugate()) * twiddles[k]).timesI();
    low = even + odd;
    high = (even - odd).conjugate();
  }
  Lanes& ends = lines.gathered(0);
  ends = 0.5f * Lanes{ends.re + ends.im, ends.re - ends.im};
}

Complex<float> firstLane(const Lanes& value) { return {value.re[0], value.im[0]}; }

void setFirstLane(Lanes& lanes, const Complex<float>& value) {
  lanes.re[0] = value.re;
  lanes.im[0] = value.im;
}

/// The first line across the packed side is two real ones, frequency 0 and the highest frequency.
/// Gives the lower half of its transform to the one and the upper half to the other.
void separateFirstLine(const LineBundle& lines) {
  for (int k = 1; k < lines.length - k; ++k) {
    Lanes& low = lines.values[k];
    Lanes& high = lines.values[lines.length - k];
    const Complex<float> a = firstLane(low);
    const Complex<float> b = firstLane(high);
    setFirstLane(low, 0.5f * Complex<float>{a.re + b.re, a.im - b.im});
    setFirstLane(high, 0.5f * Complex<float>{a.im + b.im, a.re - b.re});
  }
}

/// Undoes separateFirstLine() on lines that have just been gathered.
void reassembleFirstLine(const LineBundle& lines) {
  for (int k = 1; k < lines.length - k; ++k) {
    Lanes& low = lines.gathered(k);
    Lanes& high = lines.gathered(lines.length - k);
    const Complex<float> a = firstLane(low);
    const Complex<float> b = firstLane(high);
    setFirstLane(low, {a.re + b.im, a.im + b.re});
    setFirstLane(high, {a.re - b.im, b.re - a.im});
  }
}

}  // namespace

std::optional<Fourier::Axis> Fourier::Axis::make(int length, bool packed) {
  std::optional<FftPlan> plan = FftPlan::make(length);
  if (!plan) return std::nullopt;
  Axis axis;
  axis.plan = std::move(*plan);
  axis.packed = packed;

  const int splitCount = packed ? length / 2 + 1 : 0;
  if (!axis.position.reserve(length) || !axis.splitTwiddles.reserve(splitCount) ||
      !axis.mergeTwiddles.reserve(splitCount)) {
    return std::nullopt;
  }
  for (int j = 0; j < length; ++j) axis.position[axis.plan.permutation[j]] = j;

  // The odd ones lie half a step beyond an entry of the line's own table.
  const float halfStep = kPi / static_cast<float>(length);
  const Complex<float> ahead{fastCos(-halfStep), fastSin(-halfStep)};
  const Complex<float> back{fastCos(halfStep), fastSin(halfStep)};
  for (int k = 0; k < splitCount; ++k) {
    const Complex<float> whole = axis.plan.twiddles[k / 2];
    axis.splitTwiddles[k] = k % 2 == 0 ? whole : whole * ahead;
    axis.mergeTwiddles[k] = k % 2 == 0 ? whole.conjugate() : whole.conjugate() * back;
  }
  return axis;
}

bool Fourier::init(int height, int width, bool leadingRows) {
  *this = Fourier(leadingRows);
  return setSize(height, width);
}

bool Fourier::setSize(int height, int width) {
  if (mLeadingRows && width % 2 != 0) {
    VOPA_LOG_ERROR("In case of FFT with leading rows the width must be even");
    return false;
  }
  if (!mLeadingRows && height % 2 != 0) {
    VOPA_LOG_ERROR("In case of FFT with leading columns the height must be even");
    return false;
  }
  const int rowLength = mLeadingRows ? width / 2 : width;
  const int columnLength = mLeadingRows ? height : height / 2;
  if (rowLength > 0 && rowLength == colCount() && columnLength == rowCount()) return true;

  release();
  std::optional<Axis> alongRows = Axis::make(rowLength, mLeadingRows);
  std::optional<Axis> alongColumns = Axis::make(columnLength, !mLeadingRows);
  if (!alongRows || !alongColumns || !mLines.reserve(std::max(rowLength, columnLength))) {
    return false;
  }
  mAlongRows = std::move(*alongRows);
  mAlongColumns = std::move(*alongColumns);
  return true;
}

void Fourier::release() { *this = Fourier(mLeadingRows); }

int Fourier::getOptimalWidth(int n) const { return optimalSide(n, mLeadingRows); }

int Fourier::getOptimalHeight(int n) const { return optimalSide(n, !mLeadingRows); }

// Each pass puts a bundle of lines back into the floats that it came from, so a transform needs no
// second array. With leading columns the real and imaginary parts therefore stay in rows of their
// own, as in the image, until the pass along the rows interleaves them.

Fourier::Pass Fourier::packedPass() const {
  const ptrdiff_t cols = colCount();
  const LineLayout rows{2 * cols, 2, 1};
  const LineLayout planarColumns{1, 2 * cols, cols};
  return mLeadingRows ? Pass{mAlongRows, rowCount(), rows, rows}
                      : Pass{mAlongColumns, colCount(), planarColumns, planarColumns};
}

Fourier::Pass Fourier::complexPass() const {
  const ptrdiff_t cols = colCount();
  const LineLayout columns{2, 2 * cols, 1};
  const LineLayout rows{2 * cols, 2, 1};
  const LineLayout planarRows{2 * cols, 1, cols};
  return mLeadingRows ? Pass{mAlongColumns, colCount(), columns, columns}
                      : Pass{mAlongRows, rowCount(), planarRows, rows};
}

void Fourier::forwardLines(const Pass& pass, const float* in, float* out) {
  const Axis& axis = pass.axis;
  const LineBundle lines{mLines.data(), axis.position.data(), axis.plan.length};
  for (int first = 0; first < pass.lineCount; first += kLaneCount) {
    const int count = std::min(kLaneCount, pass.lineCount - first);
    lines.gather(in + first * pass.signal.lineStride, pass.signal, count);
    fft235Forward(lines.values, axis.plan);
    if (axis.packed) {
      splitRealLines(lines, axis.splitTwiddles.data());
    } else if (first == 0) {
      separateFirstLine(lines);
    }
    lines.scatter(out + first * pass.spectrum.lineStride, pass.spectrum, count, 1);
  }
}

void Fourier::inverseLines(const Pass& pass, const float* in, float* out, float scale) {
  const Axis& axis = pass.axis;
  const LineBundle lines{mLines.data(), axis.position.data(), axis.plan.length};
  for (int first = 0; first < pass.lineCount; first += kLaneCount) {
    const int count = std::min(kLaneCount, pass.lineCount - first);
    lines.gather(in + first * pass.spectrum.lineStride, pass.spectrum, count);
    if (axis.packed) {
      mergeRealLines(lines, axis.mergeTwiddles.data());
    } else if (first == 0) {
      reassembleFirstLine(lines);
    }
    fft235Inverse(lines.values, axis.plan);
    lines.scatter(out + first * pass.signal.lineStride, pass.signal, count, scale);
  }
}

int Fourier::transform(std::span<const float> in, std::span<float> out, int direction) {
  const size_t valueCount = static_cast<size_t>(colCount()) * static_cast<size_t>(rowCount());
  if (valueCount == 0 || std::min(in.size(), out.size()) < 2 * valueCount) return -1;
  if (direction == kForward) {
    forwardLines(packedPass(), in.data(), out.data());
    forwardLines(complexPass(), out.data(), out.data());
  } else {
    inverseLines(complexPass(), in.data(), out.data(), 1);
    inverseLines(packedPass(), out.data(), out.data(), 1 / static_cast<float>(valueCount));
  }
  return 0;
}

}  // namespace vopa
