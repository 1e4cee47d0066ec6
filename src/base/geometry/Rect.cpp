/*
 * Scales, intersects and grows rectangles with 16-bit edges. Scaling works in float and then wraps
 * each edge, while intersect() and extend() only choose among existing coordinates.
 */
#include "base/geometry/Rect.h"

#include <algorithm>

#include "base/math/saturate.h"
#include "base/math/scalar.h"

namespace vopa {
namespace {

int16_t truncateAndWrap(float value) { return static_cast<int16_t>(saturateCast<int32_t>(value)); }

// Wrapping keeps the low 16 bits: 40000 becomes -25536.
int16_t roundAndWrap(float value) { return static_cast<int16_t>(roundHalfUp(value)); }

}  // namespace

Rect Rect::scale(float factor) const {
  return {roundAndWrap(left * factor), roundAndWrap(top * factor), roundAndWrap(right * factor),
          roundAndWrap(bottom * factor)};
}

void Rect::scaleAboutCentre(float factor) {
  const Point pivot = centre();
  // Scaling about the origin moves the pivot to pivot * factor, and this offset brings it back.
  // Edges 10 and 20 with factor 2 become 20 and 40, then 5 and 25 after the offset of -15.
  const Point offset(roundAndWrap(pivot.x * (1 - factor)), roundAndWrap(pivot.y * (1 - factor)));
  const Rect scaled(truncateAndWrap(factor * left), truncateAndWrap(factor * top),
                    truncateAndWrap(factor * right), truncateAndWrap(factor * bottom));
  *this = scaled.translate(offset);
}

Rect& Rect::intersect(Rect other) {
  set(std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
      std::min(bottom, other.bottom));
  if (right < left || bottom < top) *this = {};
  return *this;
}

void Rect::extend(Point point) {
  if (*this == Rect{}) {
    *this = fromCorners(point, point);
    return;
  }
  // One test per axis suffices while the edges are in order.
  if (point.x < left) {
    left = point.x;
  } else if (point.x > right) {
    right = point.x;
  }
  if (point.y < top) {
    top = point.y;
  } else if (point.y > bottom) {
    bottom = point.y;
  }
}

}  // namespace vopa
