#include "vision/localization/objects/ImageFigure.h"

namespace vopa {

bool ImageFigure::buildFromFrame(uint32_t frameId, const FrameDBPtr& db) {
  const FramePtr frame = db ? db->acquireFrame(frameId) : nullptr;
  if (!frame) return false;
  mOutline = frame->outline();
  mAspect = 2 * frame->camera().halfAspect();
  return true;
}

std::unique_ptr<Figure> ImageFigure::clone() const {
  auto copy = std::make_unique<ImageFigure>();
  copy->mOutline = mOutline;
  copy->mAspect = mAspect;
  return copy;
}

}  // namespace vopa
