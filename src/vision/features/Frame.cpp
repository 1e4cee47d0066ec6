#include "vision/features/Frame.h"

#include <utility>

#include "base/math/saturate.h"

namespace vopa {

Frame::~Frame() {
  if (mImage) arenaRelease(mImage.get());
}

void Frame::setImage(ImagePtr image) {
  if (image) {
    const auto width = static_cast<float>(image->width());
    const auto height = static_cast<float>(image->height());
    mCamera.setSize(width, height);

    // The camera keeps its size when the image has none, and the outline follows the camera.
    const float right = mCamera.width();
    const float bottom = mCamera.height();
    mOutline = {};
    for (const Vector2f& corner : {Vector2f{0, 0}, {right, 0}, {right, bottom}, {0, bottom}}) {
      mOutline.addPoint(mCamera.rayFromPoint(homogeneous(corner)));
    }
  }
  mImage = std::move(image);
}

void Frame::setTransform(int32_t key, int32_t value) {
  FrameTransform& record = mTransform.emplace();
  record.key = key;
  record.value = value;
  record.pose.setIdentity();
  record.intrinsics = mCamera.k();
  record.inverseIntrinsics = mCamera.inverseK();
  record.outline = &mOutline;
}

const FrameTransform* Frame::findTransform(int32_t key) const {
  return key != -1 && mTransform && mTransform->key == key ? &*mTransform : nullptr;
}

void Frame::selectKeypoints(uint32_t cellSize) {
  mKeypointIndex.reset();
  if (cellSize == 0) return;
  const Size size(saturateCast<uint16_t>(mCamera.width()),
                  saturateCast<uint16_t>(mCamera.height()));
  mKeypointIndex = std::make_unique<KeypointGridSearch>(keypoints, size, cellSize);
}

}  // namespace vopa
