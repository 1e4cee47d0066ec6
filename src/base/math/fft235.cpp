/*
 * Transforms lines whose length is a product of twos, threes and fives, in place and pass by pass.
 * FftPlan::make() factorizes the length and fills the two tables, which the transforms then only
 * read, so one plan can serve many lines. transformLine() runs the passes for 5, 3, 4 and 2 in
 * that order; in each, combine() applies the twiddles and the radix's butterfly joins the values.
 * reverseDigits() and that order of passes depend on each other, so neither can change alone.
 */
#include "base/math/fft235.h"

#include <array>
#include <cstddef>
#include <numbers>
#include <utility>

#include "base/math/scalar.h"

namespace vopa {
namespace {

enum class Direction { kForward, kInverse };

// Leaves `n` without the factor, so that factorize235() can hand the rest to the next prime. `n`
// must not be 0, which divides for ever.
int divideOut(int& n, int prime) {
  int exponent = 0;
  for (; n % prime == 0; n /= prime) ++exponent;
  return exponent;
}

/// Reads a position as digits, the twos most significant and the fives least, and mirrors them.
int reverseDigits(int position, int length, const Factors235& factors) {
  int reversed = 0;
  int weight = 1;
  // At length 6, position 4 has the digits 1 (of 2) and 1 (of 3), since 4 = 1 * 3 + 1. Mirrored
  // they weigh 1 and 2, which gives 3.
  for (const auto& [radix, count] : {std::pair{2, factors.e2}, {3, factors.e3}, {5, factors.e5}}) {
    for (int digit = 0; digit < count; ++digit) {
      length /= radix;
      reversed += position / length * weight;
      position %= length;
      weight *= radix;
    }
  }
  return reversed;
}

/// For a multiple of 8: one octant is computed and mirrored, and its ends are exact.
void fillSymmetricTwiddles(Complex<float>* twiddles, int length) {
  const int quarter = length / 4;
  constexpr float kDiagonal = std::numbers::sqrt2_v<float> / 2;
  twiddles[0] = {1, 0};
  twiddles[quarter / 2] = {kDiagonal, -kDiagonal};
  // The entries k and quarter - k have sine and cosine exchanged. At length 16, k = 1 also gives
  // entry 3, while 0 and 2 are set above.
  for (int k = 1; k < quarter / 2; ++k) {
    const auto angle = static_cast<float>(k * 2 * std::numbers::pi / length);
    twiddles[k] = {fastCos(angle), -fastSin(angle)};
    twiddles[quarter - k] = {fastSin(angle), -fastCos(angle)};
  }
  // A quarter turn is a product with -i, which needs no rounding. At length 8, entry 2 becomes {0,
  // -1} from entry 0.
  for (int k = quarter; k < length; ++k) {
    twiddles[k] = {twiddles[k - quarter].im, -twiddles[k - quarter].re};
  }
}

void fillTwiddles(Complex<float>* twiddles, int length) {
  if (length % 8 == 0) return fillSymmetricTwiddles(twiddles, length);
  for (int j = 0; j < length; ++j) {
    const float angle = static_cast<float>(j) * (-2 * kPi) / static_cast<float>(length);
    twiddles[j] = {fastCos(angle), fastSin(angle)};
  }
}

/// The pair of outputs that every butterfly ends in: a - i * b and a + i * b when going forward.
template <Direction kDirection, class T>
void spread(const Complex<T>& a, const Complex<T>& b, Complex<T>& first, Complex<T>& second) {
  (kDirection == Direction::kForward ? first : second) = {a.re + b.im, a.im - b.re};
  (kDirection == Direction::kForward ? second : first) = {a.re - b.im, a.im + b.re};
}

// A butterfly transforms the values `a`, whose r-th has been multiplied by the kTwiddlePowers[r]-th
// power of its twiddle, into out[0], out[stride] and so on.

struct Radix2 {
  static constexpr std::array kTwiddlePowers{0, 1};

  // The direction is unused, because both roots of unity here, 1 and -1, are their own conjugates.
  template <Direction, class T>
  void butterfly(const Complex<T>* a, Complex<T>* out, ptrdiff_t stride) const {
    out[0] = a[0] + a[1];
    out[stride] = a[0] - a[1];
  }
};

struct Radix3 {
  static constexpr std::array kTwiddlePowers{0, 1, 2};
  static constexpr float kAngle = 2.0943952f;

  float cosineLessOne = fastCos(kAngle) - 1;
  float sine = fastSin(kAngle);

  template <Direction kDirection, class T>
  void butterfly(const Complex<T>* a, Complex<T>* out, ptrdiff_t stride) const {
    const Complex<T> sum = a[1] + a[2];
    const Complex<T> total = a[0] + sum;
    out[0] = total;
    // `total` already contains `sum` once, hence the cosine less one: adding -1.5 * sum to a[0] +
    // sum leaves a[0] - 0.5 * sum.
    spread<kDirection>(total + cosineLessOne * sum, sine * (a[1] - a[2]), out[stride],
                       out[2 * stride]);
  }
};

/// Two radix-2 passes in one, so its middle inputs arrive exchanged.
struct Radix4 {
  // reverseDigits() mirrors single binary digits, so the second of four blocks holds the input
  // that needs power 2, and the third the one that needs power 1.
  static constexpr std::array kTwiddlePowers{0, 2, 1, 3};

  template <Direction kDirection, class T>
  void butterfly(const Complex<T>* a, Complex<T>* out, ptrdiff_t stride) const {
    const Complex<T> even = a[0] + a[1];
    const Complex<T> odd = a[2] + a[3];
    out[0] = even + odd;
    out[2 * stride] = even - odd;
    spread<kDirection>(a[0] - a[1], a[2] - a[3], out[stride], out[3 * stride]);
  }
};

/// Winograd's five-point transform, with five multiplications.
struct Radix5 {
  static constexpr std::array kTwiddlePowers{0, 1, 2, 3, 4};
  static constexpr float kAngle = 1.2566371f;
  static constexpr float kDoubleAngle = 2.5132742f;

  float meanCosineLessOne = (fastCos(kAngle) + fastCos(kDoubleAngle)) * 0.5f - 1;
  float halfCosineDifference = (fastCos(kAngle) - fastCos(kDoubleAngle)) * 0.5f;
  float sine = fastSin(kAngle);
  float sineSum = sine + fastSin(kDoubleAngle);
  float sineDifference = sine - fastSin(kDoubleAngle);

  template <Direction kDirection, class T>
  void butterfly(const Complex<T>* a, Complex<T>* out, ptrdiff_t stride) const {
    const Complex<T> outerSum = a[1] + a[4];
    const Complex<T> innerSum = a[2] + a[3];
    const Complex<T> outerDifference = a[1] - a[4];
    const Complex<T> innerDifference = a[3] - a[2];
    const Complex<T> sum = outerSum + innerSum;
    const Complex<T> total = a[0] + sum;
    // With `offset` added, outerSum gets the factor cos(kAngle) and innerSum cos(kDoubleAngle),
    // counting the 1 that `total` supplies; with it subtracted, the two are exchanged.
    const Complex<T> centre = total + meanCosineLessOne * sum;
    const Complex<T> offset = halfCosineDifference * (outerSum - innerSum);
    // One product serves both pairs of outputs. Less sineSum * innerDifference, it leaves sine *
    // outerDifference - sin(kDoubleAngle) * innerDifference, the sine part of outputs 1 and 4.
    const Complex<T> shared = sine * (outerDifference + innerDifference);
    out[0] = total;
    spread<kDirection>(centre + offset, shared - sineSum * innerDifference, out[stride],
                       out[4 * stride]);
    spread<kDirection>(centre - offset, shared - sineDifference * outerDifference, out[2 * stride],
                       out[3 * stride]);
  }
};

/// Combines the finished transforms of length `done`, a radix of them at a time.
template <Direction kDirection, bool kFirstPass, class Radix, class T>
[[gnu::flatten]] void combine(Complex<T>* line, const FftPlan& plan, ptrdiff_t done) {
  constexpr int kRadix = Radix::kTwiddlePowers.size();
  // Static, so the sines and cosines are computed once for each instantiation and not on every
  // pass.
  static const Radix kConstants;
  const Radix radix = kConstants;
  const ptrdiff_t length = plan.length;
  const ptrdiff_t groupCount = length / (kRadix * done);

  // `k` is the position within a finished transform. With it outermost, one set of twiddles serves
  // the butterflies of all groups.
  for (ptrdiff_t k = 0; k < done; ++k) {
    Complex<float> twiddles[kRadix];
    for (int r = 0; r < kRadix; ++r) {
      // `j` stays below length, as the power is below kRadix and k below done. The inverse needs
      // the conjugate, which is entry length - j; j = 0 is kept apart because entry `length` does
      // not exist. At length 12, j = 4 becomes 8.
      const ptrdiff_t j = Radix::kTwiddlePowers[r] * k * groupCount;
      twiddles[r] = plan.twiddles[kDirection == Direction::kForward || j == 0 ? j : length - j];
    }
    for (ptrdiff_t first = k; first < length; first += kRadix * done) {
      // The inputs are copied first, because the butterfly writes its outputs to the same places
      // of the line.
      Complex<T> inputs[kRadix];
      for (int r = 0; r < kRadix; ++r) {
        const Complex<T>& value = line[first + r * done];
        // Input 0 and the whole first pass have a twiddle of 1. Skipping the product saves work
        // and also accuracy, as entry 0 of the table can be fastCos(0), slightly below 1.
        inputs[r] = kFirstPass || r == 0 ? Complex<T>{value.re, value.im} : value * twiddles[r];
      }
      radix.template butterfly<kDirection>(inputs, line + first, done);
    }
  }
}

/// Makes `count` passes of one radix, and returns the length of the transforms then finished.
template <Direction kDirection, class Radix, class T>
ptrdiff_t makePasses(Complex<T>* line, const FftPlan& plan, ptrdiff_t done, int count) {
  for (int pass = 0; pass < count; ++pass) {
    // Which radix comes first depends on the length: without fives `done` is still 1 when the
    // threes begin.
    if (done == 1) {
      combine<kDirection, true, Radix>(line, plan, 1);
    } else {
      combine<kDirection, false, Radix>(line, plan, done);
    }
    done *= std::ssize(Radix::kTwiddlePowers);
  }
  return done;
}

// At length 120 = 2^3 * 3 * 5, the finished length grows from 1 to 5, 15, 60 and 120. Pairs of
// twos go to Radix4 and an odd one left over to Radix2. Length 1 makes no pass and keeps its
// value.
template <Direction kDirection, class T>
void transformLine(Complex<T>* line, const FftPlan& plan) {
  ptrdiff_t done = makePasses<kDirection, Radix5>(line, plan, 1, plan.factors.e5);
  done = makePasses<kDirection, Radix3>(line, plan, done, plan.factors.e3);
  done = makePasses<kDirection, Radix4>(line, plan, done, plan.factors.e2 / 2);
  makePasses<kDirection, Radix2>(line, plan, done, plan.factors.e2 % 2);
}

}  // namespace

bool factorize235(int n, Factors235& factors) {
  factors = {};
  // Tested before dividing, since divideOut() would not end for 0.
  if (n <= 0) return false;
  factors = {divideOut(n, 2), divideOut(n, 3), divideOut(n, 5)};
  return n == 1;
}

std::optional<FftPlan> FftPlan::make(int length) {
  FftPlan plan;
  if (!factorize235(length, plan.factors)) return std::nullopt;
  if (!plan.twiddles.reserve(length) || !plan.permutation.reserve(length)) return std::nullopt;
  plan.length = length;
  for (int j = 0; j < length; ++j) plan.permutation[j] = reverseDigits(j, length, plan.factors);
  fillTwiddles(plan.twiddles.data(), length);
  return plan;
}

template <class T>
void fft235Forward(Complex<T>* line, const FftPlan& plan) {
  transformLine<Direction::kForward>(line, plan);
}

template <class T>
void fft235Inverse(Complex<T>* line, const FftPlan& plan) {
  transformLine<Direction::kInverse>(line, plan);
}

// The templates are defined in this source file, so other files can link only to the types
// instantiated here.
template void fft235Forward(Complex<float>*, const FftPlan&);
template void fft235Inverse(Complex<float>*, const FftPlan&);
template void fft235Forward(Complex<FloatLanes>*, const FftPlan&);
template void fft235Inverse(Complex<FloatLanes>*, const FftPlan&);

}  // namespace vopa
