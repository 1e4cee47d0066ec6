#include "vision/descriptors/nsfOrientation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "base/geometry/Point.h"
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

/// Sums gradients by direction first. That fixes the order of rounding, and with it the last digit
/// of the stored orientation.
class GradientSum {
 public:
  void add(HaarResponse response, float weight) {
    Vector2f& bin = mBins[binOf(response)];
    bin.x = std::fma(weight, static_cast<float>(response.gx), bin.x);
    bin.y = std::fma(weight, static_cast<float>(response.gy), bin.y);
  }

  std::optional<float> direction() const {
    const auto isZero = [](const Vector2f& bin) { return bin.x == 0 && bin.y == 0; };
    if (std::all_of(mBins.begin(), mBins.end(), isZero)) return std::nullopt;
    Vector2f total;
    for (const Vector2f& bin : mBins) total += bin;
    return std::atan2(total.y, total.x);
  }

 private:
  static constexpr int kBinsPerOctant = 16;
  static constexpr int kBinCount = 8 * kBinsPerOctant;

  /// By a pseudo-angle that starts at 45 degrees and grows by 1 per octant; it can round up to 8.
  static int binOf(HaarResponse response) {
    const auto gx = static_cast<float>(response.gx);
    const auto gy = static_cast<float>(response.gy);
    const bool isShallow = std::abs(int64_t{response.gy}) < std::abs(int64_t{response.gx});
    float octants = isShallow ? gy / gx + 3 : 1 - gx / gy;
    if (response.gx > response.gy) octants += 4;
    return std::min(static_cast<int>(octants * kBinsPerOctant), kBinCount - 1);
  }

  std::array<Vector2f, kBinCount> mBins{};
};

}  // namespace

std::optional<float> estimateOrientation(const HaarSampler& sampler, float x, float y, int step) {
  static const Disc disc;
  const int halfSize = 2 * step;
  if (2 * halfSize > std::min(sampler.width(), sampler.height())) return std::nullopt;

  GradientSum sum;
  for (int i = 0; i < Disc::kCount; ++i) {
    const int column = static_cast<int>(static_cast<float>(disc.discOffsets[i].x * step) + x);
    const int row = static_cast<int>(static_cast<float>(disc.discOffsets[i].y * step) + y);
    if (!sampler.isUsable(column, row, halfSize)) continue;
    const HaarResponse response = sampler.at(column, row, halfSize);
    if (response.gx != 0 || response.gy != 0) sum.add(response, disc.discWeights[i]);
  }
  return sum.direction();
}

}  // namespace vopa::nsf
