/*
 * Copies up to eight lines of complex values between a strided array and lanes that hold real and
 * imaginary parts apart. gather() puts value j at position[j], while scatter() writes the values
 * as they stand, so the reordering happens on the way in. Two layouts have fast paths made of
 * shuffles: eight neighbouring columns, and eight rows of consecutive values. Whatever these leave
 * over, and any other layout, goes through a loop over single values.
 */
#include "base/math/LineBundle.h"

#include <cstring>

namespace vopa {
namespace {

static_assert(kLaneCount == 8, "the shuffles are written for eight lanes");

using Lanes = Complex<FloatLanes>;
using HalfLanes [[gnu::vector_size(sizeof(FloatLanes) / 2)]] = float;

/// Four floats from each of two places.
void loadHalves(FloatLanes& lanes, const float* low, const float* high) {
  HalfLanes lowHalf;
  HalfLanes highHalf;
  std::memcpy(&lowHalf, low, sizeof lowHalf);
  std::memcpy(&highHalf, high, sizeof highHalf);
  lanes = __builtin_shufflevector(lowHalf, highHalf, 0, 1, 2, 3, 4, 5, 6, 7);
}

void storeHalves(const FloatLanes& lanes, float* low, float* high) {
  const HalfLanes lowHalf = __builtin_shufflevector(lanes, lanes, 0, 1, 2, 3);
  const HalfLanes highHalf = __builtin_shufflevector(lanes, lanes, 4, 5, 6, 7);
  std::memcpy(low, &lowHalf, sizeof lowHalf);
  std::memcpy(high, &highHalf, sizeof highHalf);
}

// These two undo each other. They keep each half of the lanes to itself, which makes every shuffle
// a single instruction.

Lanes deinterleave(const FloatLanes& a, const FloatLanes& b) {
  // With r and i for the two parts, a holds r0 i0 r1 i1 r4 i4 r5 i5 and b holds r2 i2 r3 i3 r6 i6
  // r7 i7. The results are then r0 to r7 and i0 to i7 in order. Hence the callers load values 0,
  // 1, 4 and 5 into a.
  return {__builtin_shufflevector(a, b, 0, 2, 8, 10, 4, 6, 12, 14),
          __builtin_shufflevector(a, b, 1, 3, 9, 11, 5, 7, 13, 15)};
}

void interleave(const Lanes& value, FloatLanes& a, FloatLanes& b) {
  a = __builtin_shufflevector(value.re, value.im, 0, 8, 1, 9, 4, 12, 5, 13);
  b = __builtin_shufflevector(value.re, value.im, 2, 10, 3, 11, 6, 14, 7, 15);
}

/// One value of eight columns that lie next to each other.
Lanes loadAcrossColumns(const float* source) {
  FloatLanes a;
  FloatLanes b;
  loadHalves(a, source, source + 8);
  loadHalves(b, source + 4, source + 12);
  return deinterleave(a, b);
}

void storeAcrossColumns(const Lanes& value, float* target) {
  FloatLanes a;
  FloatLanes b;
  interleave(value, a, b);
  storeHalves(a, target, target + 8);
  storeHalves(b, target + 4, target + 12);
}

/// Two consecutive values of eight rows: a transposition.
void loadAcrossRows(const float* source, ptrdiff_t stride, Lanes& first, Lanes& second) {
  FloatLanes rows[4];
  for (int r = 0; r < 4; ++r) loadHalves(rows[r], source + r * stride, source + (r + 4) * stride);
  // The first pass parts real from imaginary, which leaves the two values of a row side by side.
  // The second pass parts those, so that its even elements are the first value of rows 0 to 7 and
  // its odd ones the second.
  const Lanes upper = deinterleave(rows[0], rows[1]);
  const Lanes lower = deinterleave(rows[2], rows[3]);
  const auto [firstRe, secondRe] = deinterleave(upper.re, lower.re);
  const auto [firstIm, secondIm] = deinterleave(upper.im, lower.im);
  first = {firstRe, firstIm};
  second = {secondRe, secondIm};
}

void storeAcrossRows(const Lanes& first, const Lanes& second, float* target, ptrdiff_t stride) {
  Lanes upper;
  Lanes lower;
  // The passes of loadAcrossRows() in reverse. The members re and im of the temporary pairs stand
  // for the first and the second value here.
  interleave({first.re, second.re}, upper.re, lower.re);
  interleave({first.im, second.im}, upper.im, lower.im);
  FloatLanes rows[4];
  interleave(upper, rows[0], rows[1]);
  interleave(lower, rows[2], rows[3]);
  for (int r = 0; r < 4; ++r) storeHalves(rows[r], target + r * stride, target + (r + 4) * stride);
}

bool areFullColumns(const LineLayout& layout, int lineCount) {
  // The shuffles touch sixteen consecutive floats, so with fewer lines they would reach past the
  // last one.
  return lineCount == kLaneCount && layout.imaginaryOffset == 1 && layout.lineStride == 2;
}

bool areFullRows(const LineLayout& layout, int lineCount) {
  return lineCount == kLaneCount && layout.imaginaryOffset == 1 && layout.valueStride == 2;
}

}  // namespace

void LineBundle::gather(const float* source, const LineLayout& layout, int lineCount) const {
  // The names bind in the order of the members of LineLayout; reordering those would swap the
  // strides without an error.
  const auto [lineStride, valueStride, imaginaryOffset] = layout;
  int j = 0;
  if (areFullColumns(layout, lineCount)) {
    for (; j < length; ++j) gathered(j) = loadAcrossColumns(source + j * valueStride);
  } else if (areFullRows(layout, lineCount)) {
    // Rows go in pairs of values. With a length of 5 this handles 0 to 3 and leaves j at 4 for the
    // loop below.
    for (; j + 1 < length; j += 2) {
      loadAcrossRows(source + j * valueStride, lineStride, gathered(j), gathered(j + 1));
    }
  }
  for (; j < length; ++j) {
    // Clears all lanes first, since the inner loop fills just those that have a line.
    Lanes& value = gathered(j) = Lanes();
    for (int lane = 0; lane < lineCount; ++lane) {
      const float* real = source + lane * lineStride + j * valueStride;
      value.re[lane] = real[0];
      value.im[lane] = real[imaginaryOffset];
    }
  }
}

void LineBundle::scatter(float* target, const LineLayout& layout, int lineCount,
                         float scale) const {
  const auto [lineStride, valueStride, imaginaryOffset] = layout;
  int j = 0;
  if (areFullColumns(layout, lineCount)) {
    for (; j < length; ++j) storeAcrossColumns(scale * values[j], target + j * valueStride);
  } else if (areFullRows(layout, lineCount)) {
    for (; j + 1 < length; j += 2) {
      storeAcrossRows(scale * values[j], scale * values[j + 1], target + j * valueStride,
                      lineStride);
    }
  }
  // Lanes without a line are not written, so the target keeps what lies beyond the last line.
  for (; j < length; ++j) {
    for (int lane = 0; lane < lineCount; ++lane) {
      float* real = target + lane * lineStride + j * valueStride;
      real[0] = scale * values[j].re[lane];
      real[imaginaryOffset] = scale * values[j].im[lane];
    }
  }
}

}  // namespace vopa
