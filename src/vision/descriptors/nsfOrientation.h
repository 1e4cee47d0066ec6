#pragma once

#include <optional>

#include "vision/descriptors/HaarSampler.h"

namespace vopa::nsf {

/// The direction, from -pi to pi, of the Gaussian-weighted sum of the gradients in a disc of six
/// steps about the integral position (x, y). Nothing when the step is too large for the image or no
/// sample inside the image has a gradient. Every sample position must fit an `int`.
std::optional<float> estimateOrientation(const HaarSampler& sampler, float x, float y, int step);

}  // namespace vopa::nsf
