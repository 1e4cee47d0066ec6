#pragma once

#include <optional>
#include <span>

#include "base/math/AlignedArray.h"
#include "base/math/LineBundle.h"
#include "base/math/fft235.h"

namespace vopa {

/// The two-dimensional Fourier transform of a real W x H image, whose sides have no prime factors
/// but 2, 3 and 5. One thread at a time may use an object.
///
/// The spectrum X[v][u] is packed into as many floats as the image has: rowCount() rows S[v] of
/// colCount() complex values, real part first. With leading rows W is even and S is H x W/2:
///
///     S[v][u]   = X[v][u]                   for u >= 1
///     S[v][0]   = X[v][0]                   for 1 <= v < H - v
///     S[H-v][0] = X[H-v][W/2]               for the same v
///     S[v][0]   = (X[v][0], X[v][W/2])      for v = 0 and v = H/2, where both are real
///
/// With leading columns H is even, S is H/2 x W, and the two axes exchange their roles.
class Fourier {
 public:
  static constexpr int kForward = 1;
  static constexpr int kInverse = -1;

  /// Has no size yet.
  explicit Fourier(bool leadingRows = true) : mLeadingRows(leadingRows) {}

  /// Starts afresh with that packing and setSize().
  [[nodiscard]] bool init(int height, int width, bool leadingRows);

  /// An odd packed side is logged and changes nothing. After any other failure (a side that is not
  /// positive or has another prime factor, no memory) the object has no size.
  [[nodiscard]] bool setSize(int height, int width);

  /// Frees the tables and leaves the object without a size.
  void release();

  /// A side that setSize() accepts, to crop an image to. It is the largest good one not above n,
  /// unless n is below the smallest possible side: then it is 1024, or 2048 for the packed side.
  int getOptimalWidth(int n) const;
  int getOptimalHeight(int n) const;

  /// The spectrum's shape in complex values; 0 without a size.
  int colCount() const { return mAlongRows.plan.length; }
  int rowCount() const { return mAlongColumns.plan.length; }

  /// kForward turns a row-major image into its spectrum, with the negative exponent and unscaled;
  /// any other direction undoes that. Both arrays hold W * H floats, and are the same or disjoint.
  /// Returns 0, or -1 with nothing written when there is no size or an array is too short.
  /// Allocates nothing.
  [[nodiscard]] int transform(std::span<const float> in, std::span<float> out, int direction);
  [[nodiscard]] int transformInPlace(std::span<float> data, int direction) {
    return transform(data, data, direction);
  }

 private:
  /// The tables for the lines along one side.
  struct Axis {
    static std::optional<Axis> make(int length, bool packed);

    FftPlan plan;
    /// Whether each value of a line is two real samples.
    bool packed = false;
    /// Where element j of a line stands in digit-reversed order.
    AlignedArray<int> position;
    /// On the packed side, exp(-+ pi i k / length) for k up to length / 2.
    AlignedArray<Complex<float>> splitTwiddles;
    AlignedArray<Complex<float>> mergeTwiddles;
  };

  /// One of a transform's two passes: every line along one side.
  struct Pass {
    const Axis& axis;
    int lineCount;
    /// Where the lines lie before and after the forward transform.
    LineLayout signal;
    LineLayout spectrum;
  };

  Pass packedPass() const;
  Pass complexPass() const;
  void forwardLines(const Pass& pass, const float* in, float* out);
  void inverseLines(const Pass& pass, const float* in, float* out, float scale);

  bool mLeadingRows;
  Axis mAlongRows;
  Axis mAlongColumns;
  /// The lines that are being transformed, one in each lane.
  AlignedArray<Complex<FloatLanes>> mLines;
};

}  // namespace vopa
