/*
 * Derives the matrix from rays to pixels, and its inverse, from the image size and the focal
 * factor, and renews both when the size changes.
 */
#include "vision/pose/PinholeCameraIntrinsics.h"

#include <algorithm>
#include <cmath>

namespace vopa {
namespace {

constexpr float kNegligible = 0.001f;

}  // namespace

PinholeCameraIntrinsics::PinholeCameraIntrinsics(float width, float height, float focalFactor)
    : mWidth(width > kNegligible ? width : 0),
      mHeight(height > kNegligible ? height : 0),
      mFocalFactor(focalFactor > kNegligible ? focalFactor : 1) {
  updateMatrices();
}

void PinholeCameraIntrinsics::setSize(float width, float height) {
  // Phrased as a negation so that NaN is turned away too.
  if (!(width >= kNegligible && height >= kNegligible)) return;
  if (std::abs(mWidth - width) < kNegligible && std::abs(mHeight - height) < kNegligible) return;
  mWidth = width;
  mHeight = height;
  updateMatrices();
}

float PinholeCameraIntrinsics::halfAspect() const {
  return hasSize() ? mHeight / (2 * mWidth) : 0.5f;
}

bool PinholeCameraIntrinsics::hasSize() const {
  return mWidth > kNegligible && mHeight > kNegligible;
}

void PinholeCameraIntrinsics::updateMatrices() {
  if (!hasSize()) return;
  // An image of 640 by 480 with a factor of 1 gets a focal length of 640 and a centre of (320,
  // 240).
  const float focalLength = std::max(mWidth, mHeight) * mFocalFactor;
  mK = {focalLength, 0, 0, 0, focalLength, 0, mWidth * 0.5f, mHeight * 0.5f, 1};
  mInverseK = mK.inverseOrIdentity();
}

}  // namespace vopa
