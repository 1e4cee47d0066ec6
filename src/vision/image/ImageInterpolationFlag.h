#pragma once

#include <cstdint>

namespace vopa {

/// Selects the kernel of a rescale. What a format does not support falls back to nearest.
enum ImageInterpolationFlag : int32_t {
  INTERPOLATION_DEFAULT = -1,            ///< Stands for defaultInterpolationFlag.
  INTERPOLATION_NEAREST = 0,             ///< The sample under each target pixel's centre.
  INTERPOLATION_BILINEAR = 1,            ///< Halves by 2 x 2 means and doubles by replication.
  INTERPOLATION_HALVING = 2,             ///< Bilinear, but halves with edges kept; GRAY8 only.
  INTERPOLATION_BOX = 3,                 ///< Block means, for reductions by 2 or more.
  INTERPOLATION_BOX_STEP2 = 4,           ///< Block means of every second row and column; 4 or more.
  INTERPOLATION_PRESCALED_BILINEAR = 5,  ///< Nearest by a power of two, then bilinear.
};

inline constexpr ImageInterpolationFlag defaultInterpolationFlag = INTERPOLATION_BILINEAR;

}  // namespace vopa
