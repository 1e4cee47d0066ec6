#include "stabilizer/SalientRegionDetector.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>

#include "base/core/Logger.h"
#include "base/math/scalar.h"

namespace vopa {
namespace {

using namespace media;

constexpr ContrastSaliencyParams kSaliencyParams = {
    .segmentCount = 120,
    .segmentK = 150,
    .segmentMinSize = 20,
    .spatialSigma = 2,
    // Deliberately for every format, though RGBA32 has red at the other end: the order only decides
    // which colours count as one, and the regions that callers know were found this way.
    .colourOrder = ColourOrder::kRedHigh,
    .centrePrior = false,
};

/// `frame` at `scale`, with four bytes to a pixel in an aligned buffer. Null if that cannot be had.
ImagePtr workingImage(const Image& frame, float scale) {
  const auto shrink = [scale](const Image& image) {
    return image.rescaled(saturateCast<int>(static_cast<float>(image.width()) * scale),
                          saturateCast<int>(static_cast<float>(image.height()) * scale),
                          AspectMode::kExact, INTERPOLATION_NEAREST);
  };
  // Deliberately as they are, also ARGB32, whose blue then goes unseen in the top byte.
  if (isFormatInFamily(FAMILY_RGB32, frame.format())) {
    if (ImagePtr small = shrink(frame)) return small;
  }
  // Converted first, so that subsampled chroma keeps its detail and meets no odd size of ours.
  const ImagePtr rgba = frame.converted(FORMAT_RGBA32);
  return rgba ? shrink(*rgba) : nullptr;
}

/// A map has one value for each region, so ordering its few levels is much quicker than sorting it.
void copySorted(std::span<const float> values, float* out) {
  std::map<float, size_t> countOfLevel;
  for (auto run = values.begin(); run != values.end();) {
    const auto next = std::find_if(run + 1, values.end(), [&](float v) { return v != *run; });
    countOfLevel[*run] += next - run;
    run = next;
  }
  for (const auto& [level, count] : countOfLevel) out = std::fill_n(out, count, level);
}

Point findSaliencyCenter(const Matrix<float>& map, float threshold) {
  float total = 0;
  float sumX = 0;
  float sumY = 0;
  for (int y = 0; y < map.rows(); ++y) {
    for (int x = 0; x < map.cols(); ++x) {
      const float value = map(y, x);
      if (value < threshold) continue;
      total += value;
      sumX += static_cast<float>(x) * value;
      sumY += static_cast<float>(y) * value;
    }
  }
  if (total < 0.001f) {
    VOPA_LOG_INFO("Totally homogenuous image was detected\n");
    return {map.cols() / 2, map.rows() / 2};
  }
  return {roundHalfUp(sumX / total), roundHalfUp(sumY / total)};
}

/// Its right and bottom edges are the last column and row that it holds.
Rect boundingBox(const Matrix<float>& map, float threshold) {
  int left = map.cols();
  int top = map.rows();
  int right = -1;
  int bottom = -1;
  for (int y = 0; y < map.rows(); ++y) {
    for (int x = 0; x < map.cols(); ++x) {
      if (map(y, x) <= threshold) continue;
      left = std::min(left, x);
      top = std::min(top, y);
      right = std::max(right, x);
      bottom = y;
    }
  }
  return right < 0 ? Rect(0, 0, map.cols() - 1, map.rows() - 1) : Rect(left, top, right, bottom);
}

}  // namespace

SalientRegionDetector::SalientRegionDetector() : mSaliency(kSaliencyParams) {}

bool SalientRegionDetector::calculate(const Image* frame) {
  mResult.rect.setSize({});
  if (!frame) {
    VOPA_LOG_ERROR("Zero image\n");
    return false;
  }
  const int longerSide = std::max(frame->width(), frame->height());
  if (longerSide == 0) {
    VOPA_LOG_ERROR("Zero image side length\n");
    return false;
  }
  const float scale = kWorkingSide / static_cast<float>(longerSide);
  const ImagePtr small = workingImage(*frame, scale);
  if (!small) {
    VOPA_LOG_ERROR("Scaled image was not created in saliency predictor\n");
    return false;
  }

  const PackedImage pixels(reinterpret_cast<const uint32_t*>(small->data()), small->height(),
                           small->width());
  Matrix<float> map;
  if (!mSaliency.saliency(pixels, map)) {
    VOPA_LOG_ERROR("Saliency was not calculated\n");
    return false;
  }
  const auto count = static_cast<uint32_t>(pixelCount(pixels));
  if (count > mMap.size()) {
    VOPA_LOG_ERROR("Too much size of saliency map\n");
    return false;
  }

  copySorted({map.data(), count}, mMap.data());
  mResult = salientRegion(map, saliencyThreshold(getOtsuSmoothResult(mMap.data(), count)), scale);
  return true;
}

float saliencyThreshold(const OtsuResult& otsu) {
  const float sigma = otsu.betweenClassSigma;
  const bool isVague =
      otsu.threshold > 0.001f && sigma > 0.11f && sigma < 0.16f && sigma / otsu.threshold > 0.4f;
  return isVague ? otsu.threshold + sigma : otsu.threshold;
}

ObligatoryRect salientRegion(const Matrix<float>& map, float threshold, float scale) {
  const auto toFrame = [scale](int position) {
    return saturateCast<int16_t>(roundHalfUp(static_cast<float>(position) / scale));
  };
  const Point centre = findSaliencyCenter(map, threshold);
  return {boundingBox(map, threshold).scale(1 / scale), toFrame(centre.x), toFrame(centre.y)};
}

}  // namespace vopa
