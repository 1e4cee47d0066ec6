#pragma once

#include <cstdint>

#include "vision/descriptors/Descriptor.h"

namespace vopa::test {

/// Gives every keypoint of `frame` a descriptor buffer and fills it, on the calling thread.
inline void describeKeypoints(Descriptor& descriptor, const FramePtr& frame) {
  descriptor.setImage(frame->image());
  descriptor.setFrame(frame);
  descriptor.reserveBuffers(static_cast<uint32_t>(frame->keypoints.size()));
  for (Keypoint& keypoint : frame->keypoints) {
    keypoint.setDescriptor(descriptor.allocateBuffer());
    descriptor.compute(keypoint.descriptor, keypoint);
  }
  descriptor.setImage(nullptr);
  descriptor.setFrame(nullptr);
}

}  // namespace vopa::test
