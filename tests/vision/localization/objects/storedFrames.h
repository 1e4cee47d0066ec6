#pragma once

#include "vision/localization/FrameDB.h"

namespace vopa::test {

/// Stores a frame without keypoints. By default all such frames show one object.
inline FramePtr storeImage(FrameDB& db, const ImagePtr& image, const char* info = "a box") {
  FramePtr frame = makeRef<Frame>();
  frame->setImage(image);
  frame->setInfo(info);
  db.addFrame(frame);
  return frame;
}

}  // namespace vopa::test
