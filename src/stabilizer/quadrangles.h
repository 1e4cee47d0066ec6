#pragma once

#include "base/geometry/Quadrangle.h"
#include "base/geometry/Rect.h"
#include "base/math/smallVectors.h"

/// Crops are quadrangles whose corners run top-left, top-right, bottom-right, bottom-left. These
/// helpers keep the centre and the mean radius up to date.
namespace vopa {

inline constexpr int kCornerCount = 4;

constexpr int oppositeCorner(int corner) { return (corner + 2) % kCornerCount; }

inline Vector2f cornerOf(const Quadrangle& quad, int corner) {
  return {quad.x[corner], quad.y[corner]};
}

/// The lengths of the top and the right edge.
inline Vector2f sidesOf(const Quadrangle& quad) {
  return {(cornerOf(quad, 0) - cornerOf(quad, 1)).norm(),
          (cornerOf(quad, 1) - cornerOf(quad, 2)).norm()};
}

inline Quadrangle quadrangleBetween(Vector2f topLeft, Vector2f bottomRight) {
  Quadrangle quad{.x = {topLeft.x, bottomRight.x, bottomRight.x, topLeft.x},
                  .y = {topLeft.y, topLeft.y, bottomRight.y, bottomRight.y}};
  quad.updateMeanRadius();
  return quad;
}

inline Vector2f toVector(Point point) {
  return {static_cast<float>(point.x), static_cast<float>(point.y)};
}

inline Vector2f toVector(Size size) {
  return {static_cast<float>(size.width), static_cast<float>(size.height)};
}

inline Quadrangle quadrangleOf(const Rect& rect) {
  return quadrangleBetween(toVector(rect.topLeft()), toVector(rect.bottomRight()));
}

/// Replaces every corner by `move(corner)`.
template <class Move>
void moveCorners(Quadrangle& quad, Move move) {
  for (int i = 0; i < kCornerCount; ++i) {
    const Vector2f moved = move(cornerOf(quad, i));
    quad.x[i] = moved.x;
    quad.y[i] = moved.y;
  }
  quad.updateMeanRadius();
}

/// Stretches along both axes, about the centre, so that an extent of `from` becomes `to`.
inline void resizeAboutCentre(Quadrangle& quad, Vector2f from, Vector2f to) {
  const Vector2f centre{quad.centreX, quad.centreY};
  moveCorners(quad, [&](Vector2f corner) {
    const Vector2f arm = corner - centre;
    return centre + Vector2f{arm.x * to.x / from.x, arm.y * to.y / from.y};
  });
}

}  // namespace vopa
