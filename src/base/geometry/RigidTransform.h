#pragma once

#include "base/geometry/Quaternion.h"
#include "base/math/Matrix3x3.h"
#include "base/math/Matrix4x4.h"
#include "base/math/smallVectors.h"

namespace vopa {

/// A rotation followed by a translation, p -> p * rotation() + translation(); the identity by
/// default. A camera pose takes world points into the frame of a camera that looks along +z.
///
/// The rotation is kept as it was given, matrix or quaternion, and the other form is computed when
/// first asked for. So even reading writes, and two threads must not share one transform unlocked.
/// Copies and assignments are exact.
class RigidTransform {
 public:
  /// The upper left block of `pose` is taken as it is, whether or not it is a rotation.
  static RigidTransform fromPose4x4(const Matrix4x4& pose);
  /// `rotation` is stored without being normalised.
  static RigidTransform fromQuaternion(const Quaternion& rotation, const Vector3f& translation);
  static RigidTransform fromRotationTranslation(const Matrix3x3& rotation,
                                                const Vector3f& translation);
  /// A copy by way of the quaternion: a matrix that was not quite a rotation becomes one.
  static RigidTransform copy(const RigidTransform& other);

  /// Applies `b` first and then `a`.
  static RigidTransform compose(const RigidTransform& a, const RigidTransform& b);
  /// Undoes `b` and then applies `a`: of two camera poses, the way from camera `b` to camera `a`.
  static RigidTransform relative(const RigidTransform& a, const RigidTransform& b);
  [[nodiscard]] RigidTransform inverse() const;

  RigidTransform& assign(const RigidTransform& other) { return *this = other; }
  void setIdentity();
  void setRotationTranslation(const Matrix3x3& rotation, const Vector3f& translation);
  void setQuaternionTranslation(const Quaternion& rotation, const Vector3f& translation);
  void setPose4x4(const Matrix4x4& pose);

  const Matrix3x3& rotation() const;
  const Quaternion& quaternion() const;
  const Vector3f& translation() const { return mTranslation; }
  Matrix4x4 toPose4x4() const;

  /// The image of a point.
  Vector3f apply(const Vector3f& point) const { return point * rotation() + mTranslation; }

 private:
  mutable Matrix3x3 mRotation = Matrix3x3::identity;
  mutable Quaternion mQuaternion;
  Vector3f mTranslation;
  // Which forms are current; they also choose the arithmetic of compose, relative and inverse.
  // Neither is in a transform that was never set, whose matrix is the identity all the same.
  mutable bool mHasMatrix = false;
  mutable bool mHasQuaternion = false;
};

}  // namespace vopa
