/*
 * Fills the symmetric product of a matrix's columns with one another, and rotates a pair of
 * columns in place.
 */
#include "base/math/Matrix.h"

#include <cmath>

namespace vopa {

bool gramMatrix(const Matrix<float>& a, Matrix<float>& out) {
  if (!out.hasShape(a.cols(), a.cols())) return false;
  for (int i = 0; i < a.cols(); ++i) {
    for (int j = 0; j <= i; ++j) {
      float sum = 0;
      for (int r = 0; r < a.rows(); ++r) sum = std::fma(a(r, i), a(r, j), sum);
      out(i, j) = sum;
      out(j, i) = sum;
    }
  }
  return true;
}

void rotateColumns(Matrix<float>& m, int p, int q, float cosine, float sine) {
  for (int r = 0; r < m.rows(); ++r) {
    // Both old values are read first, since the second assignment still needs the unturned p.
    const float first = m(r, p);
    const float second = m(r, q);
    m(r, p) = cosine * first + sine * second;
    m(r, q) = cosine * second - sine * first;
  }
}

}  // namespace vopa
