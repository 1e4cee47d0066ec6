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

}  // namespace vopa
