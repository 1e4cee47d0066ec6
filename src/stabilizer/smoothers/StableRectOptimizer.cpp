/*
 * Turns the shift and angle of records into upright or rotated crops, and limits the crop size by
 * how far the shifts reach into the frame.
 */
#include "stabilizer/smoothers/StableRectOptimizer.h"

#include <algorithm>

#include "stabilizer/quadrangles.h"

namespace vopa {

Vector2f StableRectOptimizer::placeCrops(std::span<SmoothingRecord> records, Size cropSize) {
  for (SmoothingRecord& record : records) {
    Quadrangle& quad = record.quad;
    quad = quadrangleOf(Rect::fromPointAndSize(record.shift(), cropSize));
    quad.rotateTranslate(0, -quad.centreX, -quad.centreY);
    quad.rotateTranslate(record.angle, 0, 0);
    quad.rotateTranslate(0, quad.centreX, quad.centreY);
  }
  return toVector(cropSize);
}

Size StableRectOptimizer::roomLeftBy(std::span<const SmoothingRecord> records) const {
  int width = mWidth;
  int height = mHeight;
  for (const SmoothingRecord& record : records) {
    // A negative shift changes nothing: with width 640, shifts of 10 and -5 leave 630.
    width = std::min(width, mWidth - record.shiftX);
    height = std::min(height, mHeight - record.shiftY);
  }
  return {std::max(width, 0), std::max(height, 0)};
}

}  // namespace vopa
