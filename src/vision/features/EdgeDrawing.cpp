/*
 * Turns an image into a map of gradient magnitudes and edge directions, then scans that map for
 * anchors. prepare() drives the rest in a fixed order: the size, the map, the anchors. Its early
 * exits come after the old anchors are cleared, so a tracer that follows finds nothing to try.
 */
#include "vision/features/EdgeDrawing.h"

#include <algorithm>
#include <cstdlib>

#include "base/core/Logger.h"

namespace vopa {

void EdgeDrawing::setSize(Size size) {
  if (size == mSize) return;
  // The size stays blank until the map is allocated, so that a failed allocation cannot make a
  // later call with the same size return early.
  mSize = {};
  mEdgeMap.clear();
  mAnchors.clear();
  mContour.clear();
  if (size.width == 0 || size.height == 0) {
    VOPA_LOG_ERROR(
        "EdgeDrawing::setSize: Non-positive width and/or height (%d x %d).  Changing both to "
        "zero...\n",
        size.width, size.height);
    return;
  }
  mEdgeMap.resize(size.area());
  mSize = size;
}

void EdgeDrawing::prepare(const Image* image, uint16_t scanInterval, uint16_t gradientThreshold,
                          uint16_t anchorThreshold) {
  mAnchors.clear();
  mAnchorCursor = 0;
  if (!image || image->size().longerSide() > INT16_MAX) return;

  setSize(image->size());
  const ImagePtr luma = image->withLuma();
  const ImagePtr gradient = luma ? luma->gradient() : nullptr;
  if (!gradient) return;
  fillEdgeMap(*gradient, gradientThreshold);
  findAnchors(std::max<int>(scanInterval, 1), anchorThreshold);
}

void EdgeDrawing::fillEdgeMap(const Image& gradient, uint16_t gradientThreshold) {
  const auto* responses = reinterpret_cast<const int16_t*>(gradient.data());
  for (size_t i = 0; i < mEdgeMap.size(); ++i) {
    const int alongX = std::abs(responses[2 * i]);
    const int alongY = std::abs(responses[2 * i + 1]);
    const int magnitude = alongX + alongY;
    // Assigning the whole pixel also resets its label to 0, which clears the last image's traces
    // from a map of unchanged size.
    mEdgeMap[i] = {static_cast<uint16_t>(magnitude > gradientThreshold ? magnitude : 0),
                   alongX >= alongY ? EdgeDirection::kVertical : EdgeDirection::kHorizontal};
  }
}

void EdgeDrawing::findAnchors(int scanInterval, int anchorThreshold) {
  constexpr int kMargin = 3;
  const auto scan = [&](int columnStep, int rowStep) {
    for (int x = kMargin; x < mSize.width - kMargin; x += columnStep) {
      for (int y = kMargin; y < mSize.height - kMargin - 1; y += rowStep) {
        if (isAnchor(&at({x, y}), anchorThreshold)) mAnchors.emplace_back(x, y);
      }
    }
  };
  scan(1, scanInterval);
  scan(scanInterval, 1);
}

// With a threshold of 10, magnitudes of 50, 80, 80, 60 make the first 80 an anchor: it rises by
// 30, and the pixel after it falls by 20. The second 80 fails because it does not rise.
bool EdgeDrawing::isAnchor(const EdgePixel* pixel, int anchorThreshold) const {
  const ptrdiff_t across = pixel->direction == EdgeDirection::kVertical ? 1 : mSize.width;
  const int before = pixel[-across].magnitude;
  const int here = pixel->magnitude;
  const int after = pixel[across].magnitude;
  const int beyond = pixel[2 * across].magnitude;
  // The crest of an edge that falls between two pixels is two pixels wide.
  const bool fallsAway =
      here - after >= anchorThreshold || (here >= after && after - beyond >= anchorThreshold);
  return here - before >= anchorThreshold && fallsAway;
}

}  // namespace vopa
