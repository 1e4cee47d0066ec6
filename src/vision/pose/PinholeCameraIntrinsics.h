#pragma once

#include "base/geometry/Point.h"
#include "base/math/Matrix3x3.h"
#include "vision/pose/CameraModel.h"

namespace vopa {

/// A pinhole camera without distortion whose principal point is the centre of its image.
/// Until it knows both sides of the image its matrices, and so all its rays, are zero.
class PinholeCameraIntrinsics : public CameraModel {
 public:
  PinholeCameraIntrinsics() = default;

  /// The size is in pixels and the focal length in units of the longer side. A side of 0.001 or
  /// less counts as unknown, such a focal factor as 1.
  PinholeCameraIntrinsics(float width, float height, float focalFactor);

  /// Ignores a side below 0.001 and a size within 0.001 of the present one.
  void setSize(float width, float height);

  float width() const { return mWidth; }
  float height() const { return mHeight; }
  float focalFactor() const { return mFocalFactor; }

  /// height / (2 * width); 0.5 while the size is unknown.
  float halfAspect() const;

  /// K takes a ray to its homogeneous pixel; the principal point is in the bottom row.
  const Matrix3x3& k() const { return mK; }
  const Matrix3x3& inverseK() const { return mInverseK; }

  /// The direction through a pixel in camera coordinates, at depth 1.
  Vector3f rayFromPixel(Point pixel) const {
    return rayFromPoint({static_cast<float>(pixel.x), static_cast<float>(pixel.y), 1});
  }

  /// The same for a homogeneous pixel (x, y, w), at depth w.
  Vector3f rayFromPoint(const Vector3f& point) const { return point * mInverseK; }

 private:
  bool hasSize() const;
  void updateMatrices();

  Matrix3x3 mK;
  Matrix3x3 mInverseK;
  float mWidth = 0;
  float mHeight = 0;
  float mFocalFactor = 1;
};

}  // namespace vopa
