#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "base/geometry/Rect.h"
#include "support/Random.h"
#include "vision/features/FeatureDetector.h"
#include "vision/image/Image.h"

namespace vopa::test {

inline ImagePtr flatImage(int width, int height, uint8_t gray) {
  const std::vector<uint8_t> pixels(static_cast<size_t>(width) * height, gray);
  return Image::create(pixels.data(), width, height, media::FORMAT_GRAY8);
}

/// Has corners everywhere.
inline ImagePtr noiseImage(Size size, uint32_t seed) {
  const std::vector<uint8_t> pixels = Random(seed).bytes(size_t{size.width} * size.height);
  return Image::create(pixels.data(), size.width, size.height, media::FORMAT_GRAY8);
}

inline void paint(Image& image, Rect box, uint8_t gray) {
  uint8_t* pixels = image.writableData();
  for (int y = box.top; y < box.bottom; ++y) {
    std::memset(pixels + ptrdiff_t{y} * image.width() + box.left, gray, box.width());
  }
}

inline void paintDisc(Image& image, Point centre, int radius, uint8_t gray) {
  for (int dy = -radius; dy <= radius; ++dy) {
    for (int dx = -radius; dx <= radius; ++dx) {
      if (dx * dx + dy * dy > radius * radius) continue;
      paint(image, Rect::fromPointAndSize({centre.x + dx, centre.y + dy}, {1, 1}), gray);
    }
  }
}

inline std::vector<Keypoint> detectIn(const ImagePtr& image, FeatureDetector& detector,
                                      uint32_t wanted, uint32_t status = 0) {
  const FramePtr frame = makeRef<Frame>();
  frame->setImage(image);
  frame->setStatus(status);
  detector.detect(frame.get(), wanted);
  return frame->keypoints;
}

inline std::vector<Point> positionsOf(const std::vector<Keypoint>& keypoints) {
  std::vector<Point> positions;
  positions.reserve(keypoints.size());
  for (const Keypoint& keypoint : keypoints) positions.push_back(keypoint.position());
  return positions;
}

}  // namespace vopa::test
