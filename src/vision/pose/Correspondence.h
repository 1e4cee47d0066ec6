#pragma once

#include <span>

#include "base/math/smallVectors.h"

namespace vopa {

/// A point on the model side and its observation. The homography estimators read both as
/// homogeneous points of a plane. The pose estimators read `from` as a point in space and `to` as
/// the camera ray of its image, with `to.z` = 1.
struct Correspondence {
  Vector3f from;
  Vector3f to;
};

/// The scales and orientations, in radians, of the two keypoints behind a correspondence.
struct ScaleAngleRecord {
  float fromScale = 1;
  float fromAngle = 0;
  float toScale = 1;
  float toAngle = 0;

  float scaleRatio() const { return toScale / fromScale; }

  /// The turn from the first keypoint to the second, within half a turn either way.
  float rotation() const;

  /// Whether the keypoints bear out a model with this scale and rotation: to within 30 degrees and
  /// a factor of just under two.
  bool agreesWith(float scale, float angle) const;
};

/// The centroid of a set of points and their root-mean-square distance from it.
struct PointSpread {
  Vector2f mean;
  float spread = 0;
};

struct PointPairSpread {
  PointSpread from;
  PointSpread to;
};

/// Measures the (x, y) of both sides. False when either side is empty or lies on a line; `out` is
/// written unless there are no records.
[[nodiscard]] bool pointPairNormalisation(std::span<const Correspondence> records,
                                          PointPairSpread& out);

/// The product of the triangle's doubled signed areas on the two sides, each point divided by its
/// `z`: positive when it keeps its orientation, near 0 when either triangle is degenerate.
float triangleOrientationProduct(const Correspondence& a, const Correspondence& b,
                                 const Correspondence& c);

/// Whether the triangle has an area on both sides and keeps its orientation.
bool isTriangleConsistent(const Correspondence& a, const Correspondence& b,
                          const Correspondence& c);

/// Whether all four triangles of the points keep their orientation and a good part of a unit area.
bool isQuadConsistent(const Correspondence& a, const Correspondence& b, const Correspondence& c,
                      const Correspondence& d);

}  // namespace vopa
