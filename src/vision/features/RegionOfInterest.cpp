/*
 * Pulls in the edges that stick out of the image, and never switches a disabled region on.
 */
#include "vision/features/RegionOfInterest.h"

#include <algorithm>

namespace vopa {

void RegionOfInterest::clamp(int imageWidth, int imageHeight) {
  set(std::max<int>(left, 0), std::max<int>(top, 0), std::min<int>(right, imageWidth),
      std::min<int>(bottom, imageHeight));
  if (left >= right || top >= bottom) enabled = false;
}

}  // namespace vopa
