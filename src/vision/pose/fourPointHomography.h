#pragma once

#include "base/math/Matrix3x3.h"
#include "vision/pose/Correspondence.h"

namespace vopa {

/// The homography for which each `from * homography` is a multiple of its `to`. The points are
/// homogeneous and may come in any order. The result is not normalised: its scale and sign are
/// arbitrary. False, with `homography` untouched, when three points of one side are collinear as
/// far as single precision can tell, or a coordinate is not finite.
[[nodiscard]] bool homographyFromFourPoints(const Correspondence& c0, const Correspondence& c1,
                                            const Correspondence& c2, const Correspondence& c3,
                                            Matrix3x3& homography);

}  // namespace vopa
