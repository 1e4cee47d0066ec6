#include "vision/features/scaleSpace.h"

#include <cmath>

#include "base/math/scalar.h"

namespace vopa {
namespace {

/// Stands in for the circle in the layer below the finest, which does not exist.
// clang-format off
constexpr FastRing kInnerRing = {{
    {0,  2}, { 1,  2}, { 2,  2}, { 2,  1}, { 2, 0}, { 2, -1}, { 2, -2}, { 1, -2},
    {0, -2}, {-1, -2}, {-2, -2}, {-2, -1}, {-2, 0}, {-2,  1}, {-2,  2}, {-1,  2}}};
// clang-format on

struct ScaleSample {
  float factor;
  int score;
};

Point scaled(Point point, float ratio) {
  return {saturateCast<int16_t>(roundHalfUp(static_cast<float>(point.x) * ratio)),
          saturateCast<int16_t>(roundHalfUp(static_cast<float>(point.y) * ratio))};
}

/// The vertex of the parabola through three samples, of which the middle one is the highest.
float parabolaPeak(ScaleSample finer, ScaleSample middle, ScaleSample coarser) {
  const float span = coarser.factor - finer.factor;
  const float slope =
      static_cast<float>(middle.score - finer.score) / (middle.factor - finer.factor);
  const float quadratic = (static_cast<float>(coarser.score - finer.score) - slope * span) /
                          (span * (coarser.factor - middle.factor));
  const float linear = slope - quadratic * (finer.factor + middle.factor);
  return -linear / (2 * quadratic);
}

/// The mean of two angles, taken the short way round.
float meanAngle(float a, float b) {
  while (b - a > kPi) b -= 2 * kPi;
  while (a - b > kPi) b += 2 * kPi;
  return (a + b) / 2;
}

bool shareAxis(float a, float b) {
  constexpr float kSineOfWidestAngle = 0.5f;
  return std::abs(fastSin(b) * fastCos(a) - fastCos(b) * fastSin(a)) <= kSineOfWidestAngle;
}

}  // namespace

std::optional<float> peakFactor(const FastKernel& kernel, std::span<const PyramidLayer> layers,
                                size_t index, const FastCandidate& candidate) {
  const PyramidLayer& layer = layers[index];
  const Point position = layer.region.positionOf(candidate);
  // Whatever is weaker than half the candidate counts as half.
  const auto leastScore = static_cast<uint8_t>(candidate.score / 2);
  const auto weakerSample = [&](const PyramidLayer& other, float ratio,
                                int margin) -> std::optional<ScaleSample> {
    const Point there = scaled(position, ratio);
    if (!other.contains(there, margin)) return std::nullopt;
    const int score = kernel.score(other.pixel(there), other.region.circle, leastScore);
    if (score >= candidate.score) return std::nullopt;
    return ScaleSample{other.factor, score};
  };

  if (index + 1 == layers.size()) {
    // Deliberately a lone layer is its own reference, at the place where a finer one would be read.
    const PyramidLayer& reference = layers[index > 0 ? index - 1 : 0];
    if (!weakerSample(reference, kLayerStep, kFastRadius)) return std::nullopt;
    return layer.factor;
  }

  const auto coarser = weakerSample(layers[index + 1], kInverseLayerStep, kFastRadius + 1);
  if (!coarser) return std::nullopt;

  std::optional<ScaleSample> finer;
  if (index > 0) {
    finer = weakerSample(layers[index - 1], kLayerStep, kFastRadius);
  } else {
    const CircleOffsets ring = ringOffsets(kInnerRing, layer.image->width());
    const int score = kernel.score(layer.pixel(position), ring, leastScore);
    if (score < candidate.score) finer = {kInverseLayerStep * layer.factor, score};
  }
  if (!finer) return std::nullopt;
  return parabolaPeak(*finer, {layer.factor, candidate.score}, *coarser);
}

std::optional<LayerWalk> walkLayers(const FastKernel& kernel, std::span<const PyramidLayer> layers,
                                    const FastCandidate& candidate) {
  const PyramidLayer& finest = layers.front();
  const Point position = finest.region.positionOf(candidate);
  // The finest layer's factor is a power of two but for the rounding of its running product.
  const float reduction = std::round(finest.factor);
  LayerWalk walk = {0, candidate.score, finest.region.orientationOf(candidate)};

  size_t index = 1;
  for (; index < layers.size(); ++index) {
    const PyramidLayer& layer = layers[index];
    const Point there = scaled(position, reduction * layer.scaleFactor);
    if (!layer.contains(there, kFastRadius)) break;
    const float orientation = fastOrientation(layer.pixel(there), layer.region.circle);
    if (!shareAxis(walk.orientation, orientation)) break;

    walk.orientation = meanAngle(walk.orientation, orientation);
    const int score = kernel.score(layer.pixel(there), layer.region.circle, 0);
    if (score > walk.bestScore) {
      walk.bestScore = score;
      walk.bestLayer = index;
    }
  }
  if (index == 1) return std::nullopt;

  walk.orientation = std::atan2(fastSin(walk.orientation), fastCos(walk.orientation));
  return walk;
}

}  // namespace vopa
