#include "vision/descriptors/nsfOrientation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

#include "base/geometry/Point.h"
#include "base/math/scalar.h"
#include "base/math/smallVectors.h"

namespace vopa::nsf {
namespace {

/// The offsets less than `kRadius` from the origin, row by row, with weights that sum to 1.
struct Disc {
  static constexpr int kRadius = 6;
  static constexpr int kCount = 109;

  std::array<Point, kCount> discOffsets;
  std::array<float, kCount> discWeights{};

  Disc() {
    const auto gaussian = [](int t) { return std::exp(-0.08f * static_cast<float>(t * t)); };
    int count = 0;
    float total = 0;
    for (int dy = -kRadius; dy <= kRadius; ++dy) {
      for (int dx = -kRadius; dx <= kRadius; ++dx) {
        if (dx * dx + dy * dy >= kRadius * kRadius) continue;
        discOffsets[count] = {dx, dy};
        discWeights[count] = gaussian(dx) * gaussian(dy);
        total += discWeights[count++];
      }
    }
    for (float& weight : discWeights) weight /= total;
  }
};

template <class T>
using PerOffset = std::array<T, Disc::kCount>;

constexpr int kBinsPerOctant = 16;
constexpr int kBinCount = 8 * kBinsPerOctant;

/// Zero where the wavelet leaves the image.
PerOffset<HaarResponse> sampleDisc(const Disc& disc, const HaarSampler& sampler, float x, float y,
                                   int step) {
  PerOffset<HaarResponse> responses;
  for (int i = 0; i < Disc::kCount; ++i) {
    const int column = static_cast<int>(static_cast<float>(disc.discOffsets[i].x * step) + x);
    const int row = static_cast<int>(static_cast<float>(disc.discOffsets[i].y * step) + y);
    if (sampler.isUsable(column, row, 2 * step)) responses[i] = sampler.at(column, row, 2 * step);
  }
  return responses;
}

/// By a pseudo-angle that starts at 45 degrees and grows by 1 per octant; it can round up to 8.
/// Selections in place of branches, which would be taken at random, let the caller vectorise.
int binOf(HaarResponse response) {
  const auto gx = static_cast<float>(response.gx);
  const auto gy = static_cast<float>(response.gy);
  const bool isShallow = absDiff(response.gy, 0) < absDiff(response.gx, 0);
  const float larger = isShallow ? gx : gy;
  const float slope = (isShallow ? gy : -gx) / (larger == 0 ? 1 : larger);
  const float octants = slope + (isShallow ? 3.0f : 1.0f) + (response.gx > response.gy ? 4.0f : 0);
  return std::min(static_cast<int>(octants * kBinsPerOctant), kBinCount - 1);
}

/// Summing by direction first fixes the order of rounding, and with it the last digit of the stored
/// orientation.
std::array<Vector2f, kBinCount> sumByDirection(const PerOffset<HaarResponse>& responses,
                                               const PerOffset<float>& weights) {
  PerOffset<int> indices;
  std::transform(responses.begin(), responses.end(), indices.begin(), binOf);
  std::array<Vector2f, kBinCount> bins;
  for (int i = 0; i < Disc::kCount; ++i) {
    Vector2f& bin = bins[indices[i]];
    bin.x = std::fma(weights[i], static_cast<float>(responses[i].gx), bin.x);
    bin.y = std::fma(weights[i], static_cast<float>(responses[i].gy), bin.y);
  }
  return bins;
}

}  // namespace

std::optional<float> estimateOrientation(const HaarSampler& sampler, float x, float y, int step) {
  static const Disc disc;
  if (4 * step > std::min(sampler.width(), sampler.height())) return std::nullopt;

  const auto bins = sumByDirection(sampleDisc(disc, sampler, x, y, step), disc.discWeights);
  const auto isZero = [](const Vector2f& bin) { return bin == Vector2f{}; };
  if (std::all_of(bins.begin(), bins.end(), isZero)) return std::nullopt;
  const Vector2f total = std::accumulate(bins.begin(), bins.end(), Vector2f{});
  return std::atan2(total.y, total.x);
}

}  // namespace vopa::nsf
