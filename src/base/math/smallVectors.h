#pragma once

#include <cmath>
#include <concepts>

namespace vopa {

/// A point or a displacement in the plane.
struct Vector2f {
  float x = 0;
  float y = 0;

  constexpr float& operator[](int i) { return i == 0 ? x : y; }
  constexpr float operator[](int i) const { return i == 0 ? x : y; }

  constexpr float dot(const Vector2f& other) const { return x * other.x + y * other.y; }
  constexpr float squaredNorm() const { return dot(*this); }
  float norm() const { return std::sqrt(squaredNorm()); }

  /// Positive when `other` lies counter-clockwise of this vector, with y pointing up.
  constexpr float cross(const Vector2f& other) const { return x * other.y - y * other.x; }

  friend constexpr bool operator==(const Vector2f&, const Vector2f&) = default;
};

/// A point or a direction in space; also a homogeneous point (x, y, w) of the plane, with w in `z`,
/// or the line of the points with a * x + b * y + c = 0.
struct Vector3f {
  float x = 0;
  float y = 0;
  float z = 0;

  constexpr float& operator[](int i) { return i == 0 ? x : i == 1 ? y : z; }
  constexpr float operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }

  constexpr float dot(const Vector3f& other) const {
    return x * other.x + y * other.y + z * other.z;
  }
  constexpr float squaredNorm() const { return dot(*this); }
  float norm() const { return std::sqrt(squaredNorm()); }

  constexpr Vector3f cross(const Vector3f& other) const {
    return {y * other.z - z * other.y, z * other.x - x * other.z, x * other.y - y * other.x};
  }

  constexpr Vector2f xy() const { return {x, y}; }
  /// The plane's point of this homogeneous one; not finite when `z` is 0.
  constexpr Vector2f dehomogenized() const { return {x / z, y / z}; }

  friend constexpr bool operator==(const Vector3f&, const Vector3f&) = default;
};

/// A homogeneous point in space, or a row of a Matrix4x4.
struct Vector4f {
  float x = 0;
  float y = 0;
  float z = 0;
  float w = 0;

  constexpr float& operator[](int i) { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
  constexpr float operator[](int i) const { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }

  constexpr float dot(const Vector4f& other) const {
    return x * other.x + y * other.y + z * other.z + w * other.w;
  }
  constexpr float squaredNorm() const { return dot(*this); }
  float norm() const { return std::sqrt(squaredNorm()); }

  constexpr Vector3f xyz() const { return {x, y, z}; }

  friend constexpr bool operator==(const Vector4f&, const Vector4f&) = default;
};

template <class V>
concept SmallVector =
    std::same_as<V, Vector2f> || std::same_as<V, Vector3f> || std::same_as<V, Vector4f>;

/// The vector of `operation(a[i], b[i])`.
template <SmallVector V, class Operation>
constexpr V componentwise(const V& a, const V& b, Operation operation) {
  V result{operation(a.x, b.x), operation(a.y, b.y)};
  if constexpr (requires { a.z; }) result.z = operation(a.z, b.z);
  if constexpr (requires { a.w; }) result.w = operation(a.w, b.w);
  return result;
}

template <SmallVector V>
constexpr V operator+(const V& a, const V& b) {
  return componentwise(a, b, [](float p, float q) { return p + q; });
}
template <SmallVector V>
constexpr V operator-(const V& a, const V& b) {
  return componentwise(a, b, [](float p, float q) { return p - q; });
}
template <SmallVector V>
constexpr V operator-(const V& v) {
  return componentwise(v, v, [](float p, float) { return -p; });
}
template <SmallVector V>
constexpr V operator*(const V& v, float factor) {
  return componentwise(v, v, [factor](float p, float) { return p * factor; });
}
template <SmallVector V>
constexpr V operator*(float factor, const V& v) {
  return v * factor;
}
template <SmallVector V>
constexpr V operator/(const V& v, float divisor) {
  return componentwise(v, v, [divisor](float p, float) { return p / divisor; });
}
template <SmallVector V>
constexpr V& operator+=(V& a, const V& b) {
  return a = a + b;
}
template <SmallVector V>
constexpr V& operator-=(V& a, const V& b) {
  return a = a - b;
}
template <SmallVector V>
constexpr V& operator*=(V& v, float factor) {
  return v = v * factor;
}
template <SmallVector V>
constexpr V& operator/=(V& v, float divisor) {
  return v = v / divisor;
}

constexpr float dot2(const Vector2f& a, const Vector2f& b) { return a.dot(b); }
constexpr float dot3(const Vector3f& a, const Vector3f& b) { return a.dot(b); }
constexpr Vector3f cross3(const Vector3f& a, const Vector3f& b) { return a.cross(b); }
inline float norm3(const Vector3f& v) { return v.norm(); }

constexpr Vector3f homogeneous(const Vector2f& p) { return {p.x, p.y, 1}; }
constexpr Vector4f homogeneous(const Vector3f& p) { return {p.x, p.y, p.z, 1}; }

/// The line through two points: homogeneous(q) x homogeneous(p).
constexpr Vector3f lineThroughPoints(const Vector2f& p, const Vector2f& q) {
  return {q.y - p.y, p.x - q.x, p.y * q.x - p.x * q.y};
}

/// The line through two homogeneous points: p x q, the opposite sign to lineThroughPoints().
constexpr Vector3f lineOfSegment(const Vector3f& p, const Vector3f& q) { return p.cross(q); }

/// The homogeneous point on both lines, not normalised.
constexpr Vector3f intersectLines(const Vector3f& a, const Vector3f& b) { return a.cross(b); }

}  // namespace vopa
