/*
 * Moves four corners and recomputes values derived from them. After rotateTranslate() the cached
 * centre is out of date until an update runs.
 */
#include "base/geometry/Quadrangle.h"

#include <cmath>

#include "base/math/scalar.h"

namespace vopa {

void Quadrangle::rotateTranslate(float angle, float tx, float ty) {
  const float cosine = fastCos(angle);
  const float sine = fastSin(angle);
  for (int i = 0; i < 4; ++i) {
    // Held back because the next line still needs the old x.
    const float movedX = cosine * x[i] + sine * y[i] + tx;
    y[i] = -sine * x[i] + cosine * y[i] + ty;
    x[i] = movedX;
  }
}

void Quadrangle::updateCentre() {
  centreX = (x[0] + x[1] + x[2] + x[3]) * 0.25f;
  centreY = (y[0] + y[1] + y[2] + y[3]) * 0.25f;
}

void Quadrangle::updateMeanRadius() {
  updateCentre();
  float sum = 0;
  for (int i = 0; i < 4; ++i) sum += std::hypot(x[i] - centreX, y[i] - centreY);
  meanRadius = sum * 0.25f;
}

float Quadrangle::updateArea() {
  // Half the cross product of the diagonals: 1 for a unit square.
  area = std::abs((x[0] - x[2]) * (y[1] - y[3]) - (y[0] - y[2]) * (x[1] - x[3])) * 0.5f;
  return area;
}

}  // namespace vopa
