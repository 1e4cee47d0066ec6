#pragma once

#include <cstdint>

#include "base/geometry/Point.h"
#include "base/geometry/Size.h"

namespace vopa {

/// An axis-aligned rectangle of width `right - left` and height `bottom - top`. Nothing keeps the
/// edges in order, and every result deliberately keeps its low 16 bits instead of saturating.
struct Rect {
  int16_t left = 0;
  int16_t top = 0;
  int16_t right = 0;
  int16_t bottom = 0;

  constexpr Rect() = default;
  constexpr Rect(int leftEdge, int topEdge, int rightEdge, int bottomEdge)
      : left(static_cast<int16_t>(leftEdge)),
        top(static_cast<int16_t>(topEdge)),
        right(static_cast<int16_t>(rightEdge)),
        bottom(static_cast<int16_t>(bottomEdge)) {}

  static constexpr Rect fromCorners(Point a, Point b) { return {a.x, a.y, b.x, b.y}; }
  static constexpr Rect fromPointAndSize(Point corner, Size size) {
    return {corner.x, corner.y, corner.x + size.width, corner.y + size.height};
  }
  static constexpr Rect fromSize(Size size) { return {0, 0, size.width, size.height}; }

  constexpr bool operator==(const Rect&) const = default;

  constexpr int16_t width() const { return static_cast<int16_t>(right - left); }
  constexpr int16_t height() const { return static_cast<int16_t>(bottom - top); }
  constexpr Size size() const { return {right - left, bottom - top}; }
  /// The sides are taken in 32 bits, so they do not wrap where width() and height() do.
  constexpr int32_t area() const {
    return static_cast<int32_t>(int64_t{right - left} * (bottom - top));
  }
  /// True when a side is exactly zero; a rectangle whose edges are out of order is not empty.
  constexpr bool isEmpty() const { return left == right || top == bottom; }

  /// Rounded towards zero.
  constexpr Point centre() const { return {(left + right) / 2, (top + bottom) / 2}; }
  constexpr Point topLeft() const { return {left, top}; }
  constexpr Point topRight() const { return {right, top}; }
  constexpr Point bottomLeft() const { return {left, bottom}; }
  constexpr Point bottomRight() const { return {right, bottom}; }

  constexpr void set(int leftEdge, int topEdge, int rightEdge, int bottomEdge) {
    *this = {leftEdge, topEdge, rightEdge, bottomEdge};
  }
  /// These three keep the top-left corner.
  constexpr void setSize(Size size) { *this = fromPointAndSize(topLeft(), size); }
  constexpr void setWidth(int16_t width) { right = static_cast<int16_t>(left + width); }
  constexpr void setHeight(int16_t height) { bottom = static_cast<int16_t>(top + height); }

  /// A copy moved by `offset`.
  [[nodiscard]] constexpr Rect translate(Point offset) const {
    return {left + offset.x, top + offset.y, right + offset.x, bottom + offset.y};
  }
  /// A copy moved by minus `offset`.
  [[nodiscard]] constexpr Rect translateBack(Point offset) const {
    return {left - offset.x, top - offset.y, right - offset.x, bottom - offset.y};
  }
  /// A copy scaled about the origin, every edge rounded half up.
  [[nodiscard]] Rect scale(float factor) const;
  /// Scales in place so that centre() stays within a pixel or two of where it was.
  void scaleAboutCentre(float factor);

  /// Keeps what is shared with `other`. Rectangles that only touch leave their common edge,
  /// disjoint ones the all-zero rectangle.
  Rect& intersect(Rect other);
  [[nodiscard]] static Rect intersection(Rect a, Rect b) { return a.intersect(b); }

  /// Grows to take in `point`. The all-zero rectangle counts as unset and becomes the point.
  void extend(Point point);
};

}  // namespace vopa
