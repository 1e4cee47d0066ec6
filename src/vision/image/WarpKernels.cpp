#include "vision/image/WarpKernels.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/core/memory.h"

// A row is rendered in runs. For each run one loop works out where to read, a second one reads and,
// for bilinear sampling, a third one blends. Kept apart like this, all but the reading vectorises.
// A `Sample` may lie at any address, and is handled as one integer of its size, a `Word`.

namespace vopa {
namespace {

static_assert(std::endian::native == std::endian::little, "the fill's low byte comes first");

constexpr int kRunLength = 128;

struct SourceShape {
  int width;
  int height;
  int rowStride;
};

struct Position {
  float x;
  float y;
};

/// The homogeneous source positions of adjacent target pixels, as they move down the target.
struct PositionRun {
  alignas(kAlignment) float x[kRunLength];
  alignas(kAlignment) float y[kRunLength];
  alignas(kAlignment) float z[kRunLength];

  /// The position of pixel `i` in source pixels, which may be infinite or NaN. Then moves that
  /// pixel one row down.
  Position next(int i, float sourceScale, Vector3f rowStep) {
    const float scale = sourceScale / z[i];
    const Position position = {scale * x[i], scale * y[i]};
    x[i] += rowStep.x;
    y[i] += rowStep.y;
    z[i] += rowStep.z;
    return position;
  }
};

/// What normalised coordinates are multiplied by to give pixels.
float pixelScale(int width, int height) { return static_cast<float>(std::max(width, height) - 1); }

/// The positions of the target's top row. They are summed up step by step, along this row and then
/// down the columns, and the rounding of those sums decides which sample is the nearest.
std::vector<PositionRun> topRow(const Matrix3x3& targetToSource, int width, int height) {
  std::vector<PositionRun> runs((width + kRunLength - 1) / kRunLength);
  Vector3f position = pixelScale(width, height) * targetToSource.row(2);
  for (int column = 0; column < width; ++column) {
    PositionRun& run = runs[column / kRunLength];
    run.x[column % kRunLength] = position.x;
    run.y[column % kRunLength] = position.y;
    run.z[column % kRunLength] = position.z;
    position = position + targetToSource.row(0);
  }
  return runs;
}

/// Asks for the samples a few rows below those at `offsets`. A rolled row cuts through many source
/// rows, which the processor's own prefetching does not follow.
template <class Sample>
void prefetchBelow(const Sample* source, SourceShape shape, const int32_t* offsets, int count) {
  constexpr int kRowsAhead = 6;
  const int64_t ahead = int64_t{kRowsAhead} * shape.rowStride;
  const int64_t lastRow = int64_t{shape.height - 1} * shape.rowStride;
  for (int i = 0; i < count; i += static_cast<int>(kAlignment / sizeof(Sample))) {
    prefetch(source, static_cast<size_t>(std::min(offsets[i] + ahead, lastRow)) * sizeof(Sample));
  }
}

class NearestSampler {
 public:
  explicit NearestSampler(SourceShape source) : mSource(source) {}

  void locate(PositionRun& __restrict run, int count, Vector3f rowStep) {
    const SourceShape source = mSource;
    const float scale = pixelScale(source.width, source.height);
    const auto width = static_cast<float>(source.width);
    const auto height = static_cast<float>(source.height);
    for (int i = 0; i < count; ++i) {
      const Position position = run.next(i, scale, rowStep);
      const float x = position.x + 0.5f;
      const float y = position.y + 0.5f;
      const bool inside = (x >= 0) & (x < width) & (y >= 0) & (y < height);
      const auto column = static_cast<int32_t>(inside ? x : kOutside);
      const auto row = static_cast<int32_t>(inside ? y : 0);
      mOffsets[i] = row * source.rowStride + column;
    }
    int32_t signs = 0;  // A loop of its own, or GCC does not vectorise the one above.
    for (int i = 0; i < count; ++i) signs |= mOffsets[i];
    mAllInside = signs >= 0;
  }

  template <class Sample, class Word>
  void sample(const Sample* source, Sample* __restrict target, int count, Word fill) const {
    if (mAllInside) {
      prefetchBelow(source, mSource, mOffsets, count);
#pragma GCC unroll 8
      for (int i = 0; i < count; ++i)
        storeUnaligned<Word>(target + i, loadUnaligned<Word>(source + mOffsets[i]));
    } else {
      for (int i = 0; i < count; ++i) {
        storeUnaligned<Word>(
            target + i, mOffsets[i] == kOutside ? fill : loadUnaligned<Word>(source + mOffsets[i]));
      }
    }
  }

 private:
  static constexpr int32_t kOutside = -1;

  alignas(kAlignment) int32_t mOffsets[kRunLength] = {};
  SourceShape mSource;
  bool mAllInside = false;
};

/// The four samples around each position of a run: left and right ones in turn.
template <class Word>
struct Neighbours {
  alignas(kAlignment) Word top[2 * kRunLength];
  alignas(kAlignment) Word bottom[2 * kRunLength];
};

uint8_t blend(const uint8_t* top, const uint8_t* bottom, float fractionX, float fractionY) {
  const auto across = [fractionX](const uint8_t* pair) {
    return (1 - fractionX) * static_cast<float>(pair[0]) + fractionX * static_cast<float>(pair[1]);
  };
  const float upper = across(top);
  const float value = upper + fractionY * (across(bottom) - upper);
  return static_cast<uint8_t>(static_cast<int32_t>(value + 0.5f));  // NOLINT: never negative.
}

/// In 16.16 fixed point, rounding down after each direction.
uint32_t blend(const uint32_t* top, const uint32_t* bottom, float fractionX, float fractionY) {
  const auto weightX = static_cast<int32_t>(fractionX * 65536);
  const auto weightY = static_cast<int32_t>(fractionY * 65536);
  const auto mix = [](int32_t a, int32_t b, int32_t weight) {
    return a + ((b - a) * weight >> 16);
  };
  const auto channel = [&](int shift) {
    const auto byte = [shift](uint32_t word) { return static_cast<int32_t>(word >> shift & 0xFF); };
    const int32_t upper = mix(byte(top[0]), byte(top[1]), weightX);
    const int32_t lower = mix(byte(bottom[0]), byte(bottom[1]), weightX);
    return static_cast<uint32_t>(mix(upper, lower, weightY)) << shift;
  };
  return channel(0) | channel(8) | channel(16) | channel(24);
}

class BilinearSampler {
 public:
  explicit BilinearSampler(SourceShape source) : mSource(source) {}

  void locate(PositionRun& __restrict run, int count, Vector3f rowStep) {
    const SourceShape source = mSource;
    const float scale = pixelScale(source.width, source.height);
    int32_t margins = 0;  // Negative once any neighbour lies outside.
    for (int i = 0; i < count; ++i) {
      const Position position = run.next(i, scale, rowStep);
      const float x = confine(position.x, source.width);
      const float y = confine(position.y, source.height);
      const float left = std::floor(x);
      const float top = std::floor(y);
      const auto column = static_cast<int32_t>(left);
      const auto row = static_cast<int32_t>(top);
      mColumns[i] = column;
      mRows[i] = row;
      mFractionsX[i] = x - left;
      mFractionsY[i] = y - top;
      margins |= column | row | (source.width - 2 - column) | (source.height - 2 - row);
    }
    mAllInside = margins >= 0;
    if (!mAllInside) return;
    for (int i = 0; i < count; ++i) mOffsets[i] = mRows[i] * source.rowStride + mColumns[i];
  }

  template <class Sample, class Word>
  void sample(const Sample* source, Sample* __restrict target, int count, Word fill) const {
    Neighbours<Word> around;
    if (mAllInside) {
      prefetchBelow(source, mSource, mOffsets, count);
      readInside(source, count, around);
    } else {
      readAnywhere(source, count, fill, around);
    }
    for (int i = 0; i < count; ++i) {
      storeUnaligned<Word>(target + i, blend(&around.top[2 * i], &around.bottom[2 * i],
                                             mFractionsX[i], mFractionsY[i]));
    }
  }

 private:
  /// Moves a position that is far outside, or NaN, to where both its neighbours are just outside.
  static float confine(float position, int extent) {
    const float notBelow = position > -2 ? position : -2;
    return notBelow < static_cast<float>(extent) ? notBelow : static_cast<float>(extent);
  }

  template <class Sample, class Word>
  void readInside(const Sample* source, int count, Neighbours<Word>& around) const {
    const Sample* below = source + mSource.rowStride;
#pragma GCC unroll 4
    for (int i = 0; i < count; ++i) {
      const int32_t offset = mOffsets[i];
      std::memcpy(&around.top[2 * i], source + offset, 2 * sizeof(Word));
      std::memcpy(&around.bottom[2 * i], below + offset, 2 * sizeof(Word));
    }
  }

  template <class Sample, class Word>
  void readAnywhere(const Sample* source, int count, Word fill, Neighbours<Word>& around) const {
    const SourceShape shape = mSource;
    const auto at = [&](int column, int row) {
      const bool inside = column >= 0 && column < shape.width && row >= 0 && row < shape.height;
      return inside ? loadUnaligned<Word>(source + row * shape.rowStride + column) : fill;
    };
    for (int i = 0; i < count; ++i) {
      around.top[2 * i] = at(mColumns[i], mRows[i]);
      around.top[2 * i + 1] = at(mColumns[i] + 1, mRows[i]);
      around.bottom[2 * i] = at(mColumns[i], mRows[i] + 1);
      around.bottom[2 * i + 1] = at(mColumns[i] + 1, mRows[i] + 1);
    }
  }

  // Each describes the upper left neighbour. The offsets are valid only if all are inside.
  alignas(kAlignment) int32_t mColumns[kRunLength] = {};
  alignas(kAlignment) int32_t mRows[kRunLength] = {};
  alignas(kAlignment) int32_t mOffsets[kRunLength] = {};
  alignas(kAlignment) float mFractionsX[kRunLength] = {};
  alignas(kAlignment) float mFractionsY[kRunLength] = {};
  SourceShape mSource;
  bool mAllInside = false;
};

template <class Sampler, class Sample, class Word>
void render(std::initializer_list<WarpPlanes<Sample>> planes, const Matrix3x3& targetToSource,
            Word fill) {
  const WarpPlanes<Sample>& first = *planes.begin();
  const int width = first.target.cols();
  const int height = first.target.rows();
  Sampler sampler({first.source.cols(), first.source.rows(), first.source.rowStride()});
  std::vector<PositionRun> runs = topRow(targetToSource, width, height);

  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; column += kRunLength) {
      const int count = std::min(kRunLength, width - column);
      sampler.locate(runs[column / kRunLength], count, targetToSource.row(1));
      for (const WarpPlanes<Sample>& plane : planes) {
        sampler.sample(plane.source.data(), plane.target.row(row) + column, count, fill);
      }
    }
  }
}

template <class Sample, class Word>
void warp(std::initializer_list<WarpPlanes<Sample>> planes, const Matrix3x3& sourceToTarget,
          Word fill, WarpSampling sampling) {
  if (planes.size() == 0) return;
  if (sampling == WarpSampling::kNearest) {
    render<NearestSampler>(planes, sourceToTarget.inverse(), fill);
  } else {
    render<BilinearSampler>(planes, sourceToTarget.inverse(), fill);
  }
}

}  // namespace

void warpPlanes(std::initializer_list<WarpPlanes<uint8_t>> planes, const Matrix3x3& sourceToTarget,
                uint8_t fill, WarpSampling sampling) {
  warp(planes, sourceToTarget, fill, sampling);
}

void warpPlanes(std::initializer_list<WarpPlanes<Pixel32>> planes, const Matrix3x3& sourceToTarget,
                uint32_t fill, WarpSampling sampling) {
  warp(planes, sourceToTarget, fill, sampling);
}

}  // namespace vopa
