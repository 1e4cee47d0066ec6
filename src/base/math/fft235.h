#pragma once

#include <optional>

#include "base/math/AlignedArray.h"

namespace vopa {

/// How many lines the wide transform takes at once.
inline constexpr int kLaneCount = 8;

/// The same sample of several lines; arithmetic works on each lane alone.
using FloatLanes [[gnu::vector_size(kLaneCount * sizeof(float))]] = float;

/// A complex float, or one in each of FloatLanes.
template <class T>
struct Complex {
  T re;
  T im;

  Complex conjugate() const { return {re, -im}; }
  Complex timesI() const { return {-im, re}; }

  friend Complex operator+(const Complex& a, const Complex& b) {
    return {a.re + b.re, a.im + b.im};
  }
  friend Complex operator-(const Complex& a, const Complex& b) {
    return {a.re - b.re, a.im - b.im};
  }
  friend Complex operator*(float factor, const Complex& a) {
    return {factor * a.re, factor * a.im};
  }
  friend Complex operator*(const Complex& a, const Complex<float>& b) {
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
  }
};

/// The exponents of 2^e2 * 3^e3 * 5^e5.
struct Factors235 {
  int e2 = 0;
  int e3 = 0;
  int e5 = 0;
};

/// Counts the factors 2, 3 and 5 of n. True when it is positive and has no others.
[[nodiscard]] bool factorize235(int n, Factors235& factors);

/// The tables for transforming lines of one length.
struct FftPlan {
  /// Nothing unless factorize235() accepts the length and there is memory for the tables.
  static std::optional<FftPlan> make(int length);

  int length = 0;
  Factors235 factors;
  /// Digit-reversed order: its element j is element permutation[j] of the natural order.
  AlignedArray<int> permutation;
  /// exp(-2 pi i j / length), from fastCos() and fastSin().
  AlignedArray<Complex<float>> twiddles;
};

/// Turn a line of plan.length values in digit-reversed order into its discrete Fourier transform in
/// natural order, in place. The forward transform has the negative exponent; neither is scaled.
/// T is float or FloatLanes.
template <class T>
void fft235Forward(Complex<T>* line, const FftPlan& plan);
template <class T>
void fft235Inverse(Complex<T>* line, const FftPlan& plan);

}  // namespace vopa
