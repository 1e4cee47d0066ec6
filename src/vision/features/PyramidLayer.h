#pragma once

#include <cstddef>
#include <cstdint>

#include "base/math/saturate.h"
#include "base/math/smallVectors.h"
#include "vision/features/DetectionRegion.h"
#include "vision/image/Image.h"

namespace vopa {

/// The ratio of the sides of neighbouring layers, and its inverse.
inline constexpr float kLayerStep = 1.4142135f;
inline constexpr float kInverseLayerStep = 0.70710677f;

/// One reduction of the image in which corners are sought.
struct PyramidLayer {
  /// Begins with gray pixels.
  ImagePtr image;
  /// Pixels of the input image per pixel of the layer, and the other way round.
  float factor = 1;
  float scaleFactor = 1;
  DetectionRegion region;

  const uint8_t* pixel(Point point) const {
    return image->data() + ptrdiff_t{point.y} * image->width() + point.x;
  }

  /// Whether at least `margin` pixels lie between `point` and every edge of the layer.
  bool contains(Point point, int margin) const {
    return point.x >= margin && point.x < image->width() - margin && point.y >= margin &&
           point.y < image->height() - margin;
  }

  /// The pixel of the input image that lies `shift` layer pixels from the centre of `point`.
  Point toInput(Point point, Vector2f shift = {}) const {
    const auto along = [this](int position, float offset) {
      return saturateCast<int16_t>(factor * (static_cast<float>(position) + 0.5f + offset) + 0.25f);
    };
    return {along(point.x, shift.x), along(point.y, shift.y)};
  }
};

}  // namespace vopa
