#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "vision/features/FastKernel.h"
#include "vision/features/PyramidLayer.h"

// How a corner of one layer fares in the others. The layers are given finest first.

namespace vopa {

/// For a candidate of layer `index` that scores higher there than in the neighbouring layers: the
/// factor, as in PyramidLayer, at which its score peaks. The coarsest layer's is not interpolated.
std::optional<float> peakFactor(const FastKernel& kernel, std::span<const PyramidLayer> layers,
                                size_t index, const FastCandidate& candidate);

struct LayerWalk {
  size_t bestLayer = 0;
  int bestScore = 0;
  /// A running mean over the layers, in radians between -pi and pi.
  float orientation = 0;
};

/// Follows a candidate of the finest layer through the coarser ones for as long as it keeps its
/// axis to within 30 degrees. Nothing if it does not even reach the second.
std::optional<LayerWalk> walkLayers(const FastKernel& kernel, std::span<const PyramidLayer> layers,
                                    const FastCandidate& candidate);

}  // namespace vopa
