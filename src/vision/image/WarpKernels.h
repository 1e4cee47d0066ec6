#pragma once

#include <cstdint>
#include <initializer_list>

#include "base/math/Matrix.h"
#include "base/math/Matrix3x3.h"
#include "vision/image/PlaneView.h"

// The pixel loops of imageWarp(), whose header explains the transform. Views have a column stride
// of 1, and a target does not overlap its source.

namespace vopa {

enum class WarpSampling {
  kNearest,
  kBilinear,  ///< Bytes round to nearest, the channels of a Pixel32 down. Edges blend into the
              ///< fill.
};

template <class Sample>
struct WarpPlanes {
  const Matrix<const Sample>& source;
  Matrix<Sample>& target;
};

/// Renders each target from its source. All sources have one shape and row stride, and all targets
/// one shape, so that the positions are worked out once for all of them.
void warpPlanes(std::initializer_list<WarpPlanes<uint8_t>> planes, const Matrix3x3& sourceToTarget,
                uint8_t fill, WarpSampling sampling);
void warpPlanes(std::initializer_list<WarpPlanes<Pixel32>> planes, const Matrix3x3& sourceToTarget,
                uint32_t fill, WarpSampling sampling);

inline void warpNearestGray(const Matrix<const uint8_t>& source, Matrix<uint8_t>& target,
                            const Matrix3x3& sourceToTarget, uint8_t fill) {
  warpPlanes({{source, target}}, sourceToTarget, fill, WarpSampling::kNearest);
}

inline void warpBilinearGray(const Matrix<const uint8_t>& source, Matrix<uint8_t>& target,
                             const Matrix3x3& sourceToTarget, uint8_t fill) {
  warpPlanes({{source, target}}, sourceToTarget, fill, WarpSampling::kBilinear);
}

inline void warpBilinearPixel(const Matrix<const Pixel32>& source, Matrix<Pixel32>& target,
                              const Matrix3x3& sourceToTarget, uint32_t fill) {
  warpPlanes({{source, target}}, sourceToTarget, fill, WarpSampling::kBilinear);
}

}  // namespace vopa
