/*
 * Completes a match from its stored keypoint: the id it counts for, its distance, and the viewing
 * ray used for geometry.
 */
#include "vision/features/KeypointMatch.h"

#include "vision/features/Frame.h"

namespace vopa {

void KeypointMatch::setStoredKeypoint(int32_t matchDistance, int32_t number, const Frame* frame) {
  storedFrame = frame;
  storedNumber = number;
  const Keypoint& keypoint = frame->keypoints[number - 1];

  const FrameTransform* transform = frame->findTransform(keypoint.id);
  if (transform) {
    distance = matchDistance;
    if (!idFixed) storedId = keypoint.id;
  } else {
    // Deliberately smaller: distances order the pose estimators' samples, so these come first.
    distance = matchDistance >> 2;
    storedId = frame->id;
    // This may find nothing either; the ray then comes from the intrinsics of the frame's camera.
    transform = frame->findTransform(frame->id);
  }

  const Vector3f pixel = {static_cast<float>(keypoint.x), static_cast<float>(keypoint.y), 1};
  const Vector3f ray =
      pixel * (transform ? transform->inverseIntrinsics : frame->camera().inverseK());
  // Scales the ray to a z of 1, the depth that `point` promises.
  point = ray / ray.z;
}

}  // namespace vopa
