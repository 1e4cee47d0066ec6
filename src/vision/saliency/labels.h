#pragma once

#include <cstdint>

#include "vision/saliency/PackedImage.h"

namespace vopa {

/// The region of each pixel.
using Labels = Matrix<int32_t>;

/// Replaces `labels` with zeros unless it has the shape of `image` already. False when there are
/// too many pixels to number or to store.
[[nodiscard]] inline bool reshapeLabels(const PackedImage& image, Labels& labels) {
  if (pixelCount(image) > Labels::kMaxCapacity) return false;
  if (!labels.hasShape(image.rows(), image.cols())) labels = Labels(image.rows(), image.cols());
  return labels.hasShape(image.rows(), image.cols());
}

}  // namespace vopa
