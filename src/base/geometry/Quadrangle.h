#pragma once

#include <array>

namespace vopa {

/// Four corners (x[i], y[i]) that follow each other along the outline, in either direction. The
/// centre, mean radius and area are caches that only the update operations refresh.
struct Quadrangle {
  std::array<float, 4> x{};
  std::array<float, 4> y{};
  float centreX = 0;
  float centreY = 0;
  float meanRadius = 0;
  /// -1 until updateArea() has run.
  float area = -1;

  /// Moves every corner to (x cos + y sin + tx, y cos - x sin + ty), with the fast sine and cosine
  /// of `angle` in radians. The caches stay as they are.
  void rotateTranslate(float angle, float tx, float ty);

  /// The centre is the mean of the corners.
  void updateCentre();
  /// The mean distance of the corners from the centre, which is updated first.
  void updateMeanRadius();
  /// Stores and returns the area, which is never negative.
  float updateArea();
};

}  // namespace vopa
