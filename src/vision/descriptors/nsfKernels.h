#pragma once

#include <span>

#include "vision/descriptors/HaarSampler.h"

/// One kernel for each code of NsfSamplingPattern, which describes their values and is the way to
/// call them: it sees to it that every sample position fits an `int`.

namespace vopa::nsf {

/// Where a patch lies in the integral image.
struct Placement {
  int x = 0;
  int y = 0;
  float scale = 0;  ///< The step between samples; rounded, the half-size of their wavelets.
  float angle = 0;
};

/// Writes its values from index 0 and adds their squares to `sumOfSquares`.
using KernelFunction = void(const HaarSampler& sampler, const Placement& placement,
                            std::span<float> values, float& sumOfSquares);
using Kernel = KernelFunction*;

KernelFunction kernel16, kernel36, kernel64, kernel128, kernel144, kernel152;

}  // namespace vopa::nsf
