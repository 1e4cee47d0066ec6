#pragma once

#include <cstddef>
#include <cstdint>

namespace vopa {

/// An extent in pixels. Like all integer geometry it keeps the low 16 bits of what it is given.
struct Size {
  uint16_t width = 0;
  uint16_t height = 0;

  constexpr Size() = default;
  constexpr Size(int columns, int rows)
      : width(static_cast<uint16_t>(columns)), height(static_cast<uint16_t>(rows)) {}

  constexpr bool operator==(const Size&) const = default;

  constexpr size_t area() const { return size_t{width} * height; }
  constexpr int longerSide() const { return width > height ? width : height; }
};

inline constexpr Size zeroSize;

}  // namespace vopa
