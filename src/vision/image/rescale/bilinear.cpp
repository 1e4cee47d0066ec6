/*
 * Resizes by bilinear interpolation in two stages. A builder makes a table of taps for the columns
 * and one for the rows, which settles how target and source are aligned; interpolate() then blends
 * two source rows into a scratch row and makes target bytes from that. Integer weights are not
 * divided out until the horizontal step, which removes the scales of both passes at once, so the
 * callbacks must agree with the unit of the tables. Rows are taken to be packed without gaps.
 */
#include "vision/image/rescale/bilinear.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vopa {
namespace {

/// The two source rows or columns that a target row or column lies between.
template <class Weight>
struct Tap {
  uint32_t first;
  uint32_t second;
  Weight weight;  ///< Of `second`.
};

template <class Weight>
using Taps = std::vector<Tap<Weight>>;

// Both indices stop at the last element, so at the far edge they are equal and the weight no
// longer matters: index 3 of 4 gives 3 and 3. The index must be 0 or more, as just the upper end
// is clamped.
template <class Weight>
Tap<Weight> tapAt(int64_t index, Weight weight, int sourceCount) {
  const int64_t last = sourceCount - 1;
  return {static_cast<uint32_t>(std::min(index, last)),
          static_cast<uint32_t>(std::min(index + 1, last)), weight};
}

/// Weights in units of 1 / (targetCount - 1).
Taps<uint32_t> cornerAlignedTaps(int sourceCount, int targetCount) {
  Taps<uint32_t> taps(targetCount);
  // The position is divided by this, so at least 2 target elements are needed. From 4 to 3
  // elements the positions are 0, 3 and 6 halves, which gives index 0, then 1 with weight 1 of 2,
  // then 3.
  const int gaps = targetCount - 1;
  for (int i = 0; i < targetCount; ++i) {
    const int64_t position = int64_t{i} * (sourceCount - 1);
    taps[i] = tapAt(position / gaps, static_cast<uint32_t>(position % gaps), sourceCount);
  }
  return taps;
}

Taps<float> insetTaps(int sourceCount, int targetCount) {
  constexpr float kInset = 0.05f;
  Taps<float> taps(targetCount);
  // A source of 1 would make the span negative; at 0 the positions stay at 0.05, with both taps on
  // element 0. From 5 to 3 elements the span is 3.9 and the positions are 0.05, 2.0 and 3.95.
  const float span = std::max(static_cast<float>(sourceCount) - 2 * kInset - 1, 0.0f);
  const float step = span / static_cast<float>(targetCount - 1);
  float position = kInset;
  for (Tap<float>& tap : taps) {
    const int index = static_cast<int>(position);
    tap = tapAt(index, position - static_cast<float>(index), sourceCount);
    position += step;
  }
  return taps;
}

constexpr int kFractionBits = 12;
constexpr int kOne = 1 << kFractionBits;

// Source elements per target element, rounded down. The product fits a 32-bit int while
// sourceCount is below 2^19.
int fixedStep(int sourceCount, int targetCount) { return sourceCount * kOne / targetCount; }

/// Where the centre of the first target pixel lies in the source.
int fixedStart(int sourceCount, int targetCount) {
  // Halving has a step of 8192 and starts at 2048, midway between the first two pixels. Enlarging
  // gives a negative start, which fixedPointTaps() raises to 0.
  return (fixedStep(sourceCount, targetCount) - kOne) >> 1;
}

/// Weights in units of 1 / kOne.
Taps<uint32_t> fixedPointTaps(int start, int sourceCount, int targetCount) {
  Taps<uint32_t> taps(targetCount);
  const int step = fixedStep(sourceCount, targetCount);
  for (int i = 0; i < targetCount; ++i) {
    // Without the lower bound a negative remainder would turn into a huge unsigned weight.
    const int position = std::max(start + i * step, 0);
    taps[i] = tapAt(position / kOne, static_cast<uint32_t>(position % kOne), sourceCount);
  }
  return taps;
}

/// Blends each pair of source rows once with `vertical(upper, lower, weight)`, which vectorises,
/// then makes each target byte with `horizontal(left, right, weight)`.
template <size_t kChannels, class Weight, class Vertical, class Horizontal>
void interpolate(const PlanePair& planes, const Taps<Weight>& columns, const Taps<Weight>& rows,
                 Vertical vertical, Horizontal horizontal) {
  const size_t rowBytes = planes.sourceSize.width * kChannels;
  std::vector<Weight> blendedRow(rowBytes);
  Weight* __restrict blended = blendedRow.data();
  uint8_t* __restrict target = planes.target;
  for (const Tap<Weight> row : rows) {
    const uint8_t* upper = planes.source + row.first * rowBytes;
    const uint8_t* lower = planes.source + row.second * rowBytes;
    for (size_t i = 0; i < rowBytes; ++i) blended[i] = vertical(upper[i], lower[i], row.weight);
    for (const Tap<Weight> column : columns) {
      for (size_t channel = 0; channel < kChannels; ++channel) {
        *target++ = horizontal(blended[column.first * kChannels + channel],
                               blended[column.second * kChannels + channel], column.weight);
      }
    }
  }
}

template <size_t kChannels>
void interpolateFixedPoint(const PlanePair& planes, const Taps<uint32_t>& columns,
                           const Taps<uint32_t>& rows) {
  // Two passes with weights up to 4096 give at most 255 * 2^24, which still fits 32 bits, so the
  // shift by 24 can wait until the end and the result is rounded once.
  const auto mix = [](uint32_t a, uint32_t b, uint32_t weight) {
    return a * (kOne - weight) + b * weight;
  };
  interpolate<kChannels>(planes, columns, rows, mix, [mix](uint32_t a, uint32_t b, uint32_t w) {
    return static_cast<uint8_t>(mix(a, b, w) >> 2 * kFractionBits);
  });
}

/// An odd last row or column is not interpolated towards its neighbour, and where the two meet the
/// pair to the left is repeated.
void resizeChromaPairs(const PlanePair& chroma, int startX, int startY) {
  const Size size = chroma.targetSize;
  Taps<uint32_t> columns = fixedPointTaps(startX, chroma.sourceSize.width, size.width);
  Taps<uint32_t> rows = fixedPointTaps(startY, chroma.sourceSize.height, size.height);
  // With weight 0 the tap takes `first` alone. back() needs a target that is not empty, which the
  // caller checks.
  if (size.width % 2 == 1) columns.back().weight = 0;
  if (size.height % 2 == 1) rows.back().weight = 0;
  interpolateFixedPoint<2>(chroma, columns, rows);

  // This reads the finished target, so it comes after the interpolation. With a width of 1 there
  // is no pair to the left.
  if (size.width % 2 == 1 && size.height % 2 == 1 && size.width > 1) {
    uint8_t* corner = chroma.target + (size.area() - 1) * 2;
    std::memcpy(corner, corner - 2, 2);
  }
}

}  // namespace

void resizeBilinearGray(const PlanePair& planes) {
  if (planes.empty()) return;
  const Size size = planes.targetSize;
  // cornerAlignedTaps() would divide by zero gaps here.
  if (size.width == 1 || size.height == 1) {
    std::memset(planes.target, 0, size.area());
    return;
  }

  const int64_t gapsX = size.width - 1;
  const uint32_t gapsY = size.height - 1;
  // Sums stay below 2^40. Half a unit more keeps the product clear of whole numbers, so that
  // truncating it is an exact integer division.
  const double reciprocal = 1.0 / static_cast<double>(gapsX * gapsY);
  interpolate<1>(
      planes, cornerAlignedTaps(planes.sourceSize.width, size.width),
      cornerAlignedTaps(planes.sourceSize.height, size.height),
      [gapsY](uint32_t a, uint32_t b, uint32_t weight) {
        return a * (gapsY - weight) + b * weight;
      },
      [gapsX, reciprocal](int64_t a, int64_t b, int64_t weight) {
        // Midway between columns of 10 and 20, with 2 gaps on each axis, a is 20, b is 40 and the
        // sum is 60; 60.5 / 4 truncates to 15.
        const int64_t sum = a * (gapsX - weight) + b * weight;
        return static_cast<uint8_t>((static_cast<double>(sum) + 0.5) * reciprocal);
      });
}

void resizeBilinearRGBA(const PlanePair& planes, int alphaIndex) {
  const Size size = planes.targetSize;
  // insetTaps() divides by the target's gaps, so a side of 1 must not reach it.
  if (planes.empty() || size.width == 1 || size.height == 1) return;

  const auto mix = [](float a, float b, float weight) { return a * (1 - weight) + b * weight; };
  interpolate<4>(
      planes, insetTaps(planes.sourceSize.width, size.width),
      insetTaps(planes.sourceSize.height, size.height), mix,
      [mix](float a, float b, float weight) { return static_cast<uint8_t>(mix(a, b, weight)); });

  // Alpha was interpolated along with the colours, so it is overwritten last.
  uint8_t* alpha = planes.target + alphaIndex;
  for (size_t i = 0; i < size.area(); ++i) alpha[4 * i] = 255;
}

void resizeBilinearYUV420SP(const PlanePair& images) {
  if (images.empty()) return;
  const Size from = images.sourceSize;
  const Size to = images.targetSize;
  // The chroma reuses these starts, though its steps come from its own size.
  const int startX = fixedStart(from.width, to.width);
  const int startY = fixedStart(from.height, to.height);
  interpolateFixedPoint<1>(images, fixedPointTaps(startX, from.width, to.width),
                           fixedPointTaps(startY, from.height, to.height));

  const PlanePair chroma = images.plane(media::FORMAT_YUV420SP, 1);
  if (!chroma.empty()) resizeChromaPairs(chroma, startX, startY);
}

}  // namespace vopa
