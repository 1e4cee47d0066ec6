#pragma once

#include <cstdint>

#include "vision/descriptors/NSF_Descriptor.h"
#include "vision/features/InvariantFAST_Detector.h"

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

/// Detection and description with the settings of the feature-based predictor.
struct FeatureExtractor {
  static constexpr uint32_t kMaxKeypoints = 600;

  InvariantFAST_Detector detector{{.gridCells = -1, .orientationEnabled = true},
                                  {.topWidth = 80, .bottomWidth = 200, .scale = 1.8f}};
  NSF_Descriptor descriptor{16, true, kMaxKeypoints};

  FramePtr detect(const ImagePtr& image) {
    FramePtr frame = makeRef<Frame>();
    frame->setImage(image);
    detector.detect(frame.get(), kMaxKeypoints);
    return frame;
  }

  FramePtr extract(const ImagePtr& image) {
    FramePtr frame = detect(image);
    describeKeypoints(descriptor, frame);
    return frame;
  }
};

}  // namespace vopa::test
