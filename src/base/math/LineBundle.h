#pragma once

#include <cstddef>

#include "base/math/fft235.h"

namespace vopa {

/// How parallel lines of complex values lie in an array. Distances count floats.
struct LineLayout {
  /// From a line to the next one.
  ptrdiff_t lineStride;
  /// From a value to the next one of its line.
  ptrdiff_t valueStride;
  /// From a real part to its imaginary part.
  ptrdiff_t imaginaryOffset;
};

/// Up to kLaneCount lines of one length, copied side by side so that they are transformed together.
/// It borrows `values` and `position`, which have `length` elements each.
struct LineBundle {
  Complex<FloatLanes>* values;
  /// Where gather() puts the j-th value of the lines.
  const int* position;
  int length;

  /// The j-th value as gathered, as long as the lines have not been transformed.
  Complex<FloatLanes>& gathered(int j) const { return values[position[j]]; }

  /// Reads the lines that start at `source` into the lanes in order, and zeroes any other lanes.
  void gather(const float* source, const LineLayout& layout, int lineCount) const;
  /// Writes `values`, in the order in which they stand, times `scale`.
  void scatter(float* target, const LineLayout& layout, int lineCount, float scale) const;
};

}  // namespace vopa
