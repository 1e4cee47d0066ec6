#pragma once

#include "base/math/Matrix.h"
#include "base/math/Vector.h"

namespace vopa {

/// A factorisation of a matrix `a`. It keeps its own copy of what it needs; every query refers to
/// the last decompose(), and fails when there was none or it failed.
class Decomposition {
 public:
  virtual ~Decomposition() = default;

  [[nodiscard]] virtual bool decompose(const Matrix<float>& a) = 0;
  /// Solves a * x = b for the column x.
  [[nodiscard]] virtual bool solve(const Vector<float>& b, Vector<float>& x) = 0;
  /// 0 on failure.
  virtual float determinant() const = 0;
  [[nodiscard]] virtual bool inverse(Matrix<float>& out) = 0;
  virtual const char* name() const = 0;
};

}  // namespace vopa
