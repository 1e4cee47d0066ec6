#pragma once

#include <cstddef>
#include <cstdint>

#include "base/geometry/Size.h"
#include "base/math/Matrix.h"
#include "vision/image/PixelFormat.h"

namespace vopa {

/// One plane of an image, and the same plane of the image that it is rescaled to.
struct PlanePair {
  const uint8_t* source;
  uint8_t* target;
  Size sourceSize;
  Size targetSize;

  /// Plane `index` of each, when the pair describes two whole images of `format`.
  PlanePair plane(media::PixelFormat format, size_t index) const {
    const media::PlaneLayout from = planeLayout(format, sourceSize.width, sourceSize.height)[index];
    const media::PlaneLayout to = planeLayout(format, targetSize.width, targetSize.height)[index];
    return {
        source + from.offset, target + to.offset, {from.width, from.height}, {to.width, to.height}};
  }

  /// `Sample` consists of bytes.
  template <class Sample>
  Matrix<const Sample> sourceView() const {
    return {reinterpret_cast<const Sample*>(source), sourceSize.height, sourceSize.width};
  }
  template <class Sample>
  Matrix<Sample> targetView() const {
    return {reinterpret_cast<Sample*>(target), targetSize.height, targetSize.width};
  }

  /// Whether all four sides have at least `length` samples.
  bool sidesReach(int length) const {
    return sourceSize.width >= length && sourceSize.height >= length &&
           targetSize.width >= length && targetSize.height >= length;
  }
  bool empty() const { return !sidesReach(1); }
  bool halves() const { return targetSize == Size(sourceSize.width / 2, sourceSize.height / 2); }
  bool doubles() const {
    return targetSize.width == 2 * sourceSize.width && targetSize.height == 2 * sourceSize.height;
  }
};

}  // namespace vopa
