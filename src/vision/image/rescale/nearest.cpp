#include "vision/image/rescale/nearest.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

namespace vopa {
namespace {

/// The source index under the centre of each target cell. With several `planes` the axis runs
/// through all of them as if they were one, and the indices count from the start of each.
std::vector<uint32_t> cellCentres(int sourceCount, int targetCount, int planes = 1) {
  std::vector<uint32_t> indices;
  indices.reserve(static_cast<size_t>(targetCount) * planes);
  const float step = static_cast<float>(sourceCount) / static_cast<float>(targetCount);
  float position = step / 2;
  for (int plane = 0; plane < planes; ++plane) {
    for (int i = 0; i < targetCount; ++i, position += step) {
      // The rounding errors of the sum can carry it out of the plane.
      const int index = static_cast<int>(position) - plane * sourceCount;
      indices.push_back(std::clamp(index, 0, sourceCount - 1));
    }
  }
  return indices;
}

template <size_t kSampleBytes>
void pickSamples(const uint8_t* source, uint8_t* __restrict target,
                 std::span<const uint32_t> columns) {
  const size_t count = columns.size();
#pragma GCC unroll 8
  for (size_t x = 0; x < count; ++x) {
    std::memcpy(target + x * kSampleBytes, source + columns[x] * kSampleBytes, kSampleBytes);
  }
}

/// Resamples `planes` equal planes that follow each other in memory.
template <size_t kSampleBytes>
void resample(const PlanePair& pair, int planes = 1) {
  if (pair.empty()) return;
  const auto columns = cellCentres(pair.sourceSize.width, pair.targetSize.width);
  const auto rows = cellCentres(pair.sourceSize.height, pair.targetSize.height, planes);
  const size_t sourceRowBytes = pair.sourceSize.width * kSampleBytes;
  const size_t targetRowBytes = pair.targetSize.width * kSampleBytes;

  const uint8_t* previous = nullptr;
  for (size_t y = 0; y < rows.size(); ++y) {
    const size_t planeStart = y / pair.targetSize.height * pair.sourceSize.height;
    const uint8_t* from = pair.source + (planeStart + rows[y]) * sourceRowBytes;
    uint8_t* to = pair.target + y * targetRowBytes;
    if (from == previous) {
      std::memcpy(to, to - targetRowBytes, targetRowBytes);
    } else {
      pickSamples<kSampleBytes>(from, to, columns);
    }
    previous = from;
  }
}

template <class Sample>
void replicate(const Matrix<const Sample>& source, Matrix<Sample>& target) {
  const size_t cols = source.cols();
  for (int y = 0; y < source.rows(); ++y) {
    const Sample* from = source.row(y);
    Sample* __restrict to = target.row(2 * y);
    for (size_t x = 0; x < cols; ++x) to[2 * x] = to[2 * x + 1] = from[x];
    std::copy_n(to, 2 * cols, target.row(2 * y + 1));
  }
}

}  // namespace

void nearestResample(const PlanePair& images, media::PixelFormat format) {
  if (isFormatInFamily(media::FAMILY_RGB32, format)) return resample<4>(images);

  resample<1>(images);
  if (format == media::FORMAT_YUV420SP) {
    resample<2>(images.plane(format, 1));
  } else if (format != media::FORMAT_GRAY8) {
    resample<1>(images.plane(format, 1), 2);
  }
}

void upscaleGray2x(const Matrix<const uint8_t>& source, Matrix<uint8_t>& target) {
  replicate(source, target);
}

void upscalePixels2x(const Matrix<const Pixel32>& source, Matrix<Pixel32>& target) {
  replicate(source, target);
}

}  // namespace vopa
