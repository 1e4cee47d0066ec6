#include "base/geometry/RigidTransform.h"

namespace vopa {

RigidTransform RigidTransform::fromPose4x4(const Matrix4x4& pose) {
  return fromRotationTranslation(pose.rotation(), pose.translation());
}

RigidTransform RigidTransform::fromQuaternion(const Quaternion& rotation,
                                              const Vector3f& translation) {
  RigidTransform transform;
  transform.setQuaternionTranslation(rotation, translation);
  return transform;
}

RigidTransform RigidTransform::fromRotationTranslation(const Matrix3x3& rotation,
                                                       const Vector3f& translation) {
  RigidTransform transform;
  transform.setRotationTranslation(rotation, translation);
  return transform;
}

RigidTransform RigidTransform::copy(const RigidTransform& other) {
  return fromQuaternion(other.quaternion(), other.mTranslation);
}

RigidTransform RigidTransform::compose(const RigidTransform& a, const RigidTransform& b) {
  if (a.mHasQuaternion && b.mHasQuaternion) {
    Quaternion second = a.mQuaternion;
    Quaternion both = second * b.mQuaternion;
    both.normalize();
    return fromQuaternion(both, a.mTranslation + second.rotate(b.mTranslation));
  }
  return fromRotationTranslation(b.rotation() * a.rotation(), a.apply(b.mTranslation));
}

RigidTransform RigidTransform::relative(const RigidTransform& a, const RigidTransform& b) {
  if (a.mHasQuaternion && b.mHasQuaternion) {
    Quaternion turn = a.mQuaternion * b.mQuaternion.inverse();
    turn.normalize();
    const Vector3f shift = a.mTranslation - turn.rotate(b.mTranslation);
    return fromQuaternion(turn, shift);
  }
  if (a.mHasMatrix && b.mHasMatrix) {
    const Matrix3x3 turn = b.mRotation.transposed() * a.mRotation;
    return fromRotationTranslation(turn, a.mTranslation - b.mTranslation * turn);
  }
  return compose(a, b.inverse());
}

RigidTransform RigidTransform::inverse() const {
  if (mHasQuaternion) {
    Quaternion turn = mQuaternion.inverse();
    const Vector3f shift = turn.rotate(-mTranslation);
    return fromQuaternion(turn, shift);
  }
  const Matrix3x3 turn = mRotation.transposed();
  return fromRotationTranslation(turn, -mTranslation * turn);
}

void RigidTransform::setIdentity() {
  *this = {};
  mHasMatrix = true;
  mHasQuaternion = true;
}

void RigidTransform::setRotationTranslation(const Matrix3x3& rotation,
                                            const Vector3f& translation) {
  mRotation = rotation;
  mTranslation = translation;
  mHasMatrix = true;
  mHasQuaternion = false;
}

void RigidTransform::setQuaternionTranslation(const Quaternion& rotation,
                                              const Vector3f& translation) {
  mQuaternion = rotation;
  mTranslation = translation;
  mHasMatrix = false;
  mHasQuaternion = true;
}

void RigidTransform::setPose4x4(const Matrix4x4& pose) { *this = fromPose4x4(pose); }

const Matrix3x3& RigidTransform::rotation() const {
  if (!mHasMatrix && mHasQuaternion) {
    mRotation = mQuaternion.toRotation();
    mHasMatrix = true;
  }
  return mRotation;
}

const Quaternion& RigidTransform::quaternion() const {
  if (!mHasQuaternion) {
    mQuaternion = Quaternion::fromRotation(mRotation);
    mHasQuaternion = true;
  }
  return mQuaternion;
}

Matrix4x4 RigidTransform::toPose4x4() const {
  return Matrix4x4::fromRotationTranslation(rotation(), mTranslation);
}

}  // namespace vopa
