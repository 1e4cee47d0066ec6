#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "base/math/AlignedArray.h"
#include "base/math/Vector.h"

namespace vopa {

/// rows() x cols() elements of an AlignedArray: (r, c) is data()[r * rowStride + c * colStride].
/// A matrix that the library builds is compact and row-major; views may have other strides, and
/// live no longer than the storage that they borrow.
///
/// `=` replaces the matrix, assign() writes through a view of the same shape.
template <class T>
class Matrix : public AlignedArray<T> {
  using Base = AlignedArray<T>;

 public:
  Matrix() = default;

  /// Owns rows x cols value-initialised elements. 0 x 0 when they cannot be had.
  Matrix(int rows, int cols) : Base(Shape{rows, cols, cols, 1}.extent()) {
    takeShape({rows, cols, cols, 1});
  }

  /// The same, with its first elements given row by row.
  Matrix(int rows, int cols, std::initializer_list<typename Base::Value> values)
      : Matrix(rows, cols) {
    this->copyData(static_cast<int64_t>(values.size()), values.begin());
  }

  /// Borrows compact row-major elements.
  Matrix(T* data, int rows, int cols) : Matrix(data, rows, cols, cols) {}

  /// Borrows strided elements. Strides count elements and are not negative.
  Matrix(T* data, int rows, int cols, int rowStride, int colStride = 1)
      : Base(data, Shape{rows, cols, rowStride, colStride}.extent()) {
    takeShape({rows, cols, rowStride, colStride});
  }

  Matrix(const Matrix& other) : Base(other) { takeShape(other.mShape); }
  Matrix(Matrix&& other) noexcept { swap(other); }
  Matrix& operator=(Matrix other) noexcept {
    swap(other);
    return *this;
  }
  ~Matrix() = default;

  int rows() const { return mShape.rows; }
  int cols() const { return mShape.cols; }
  int rowStride() const { return mShape.rowStride; }
  int colStride() const { return mShape.colStride; }
  bool empty() const { return rows() == 0 || cols() == 0; }
  bool hasShape(int rowCount, int colCount) const {
    return rows() == rowCount && cols() == colCount;
  }

  /// Unchecked.
  T& operator()(int r, int c) { return this->data()[offset(r, c)]; }
  const T& operator()(int r, int c) const { return this->data()[offset(r, c)]; }

  /// invalidElement() outside the shape.
  T& at(int r, int c) { return contains(r, c) ? (*this)(r, c) : invalidElement<T>(); }
  const T& at(int r, int c) const { return contains(r, c) ? (*this)(r, c) : invalidElement<T>(); }

  /// The first element of a row. Unchecked.
  T* row(int r) { return this->data() + offset(r, 0); }
  const T* row(int r) const { return this->data() + offset(r, 0); }

  /// Views of this matrix's storage. The index is unchecked.
  Vector<T> rowView(int r) { return Vector<T>(row(r), cols(), colStride()); }
  Vector<T> columnView(int c) { return Vector<T>(&(*this)(0, c), rows(), rowStride()); }
  Matrix transposedView() { return Matrix(this->data(), cols(), rows(), colStride(), rowStride()); }

  /// A compact copy of the transpose.
  Matrix transposed() const {
    Matrix result(cols(), rows());
    result.generate([this](int r, int c) { return (*this)(c, r); });
    return result;
  }

  /// Sets every element (r, c) to `element(r, c)`, row by row.
  template <class Function>
  void generate(Function element) {
    for (int r = 0; r < rows(); ++r) {
      for (int c = 0; c < cols(); ++c) (*this)(r, c) = element(r, c);
    }
  }

  void fill(const T& value) {
    generate([value](int, int) { return value; });
  }

  /// Gives up the shape along with the block.
  void freeData() { *this = Matrix(); }

  /// Ones on the diagonal and zeros elsewhere, in any shape.
  void setIdentity() {
    generate([](int r, int c) { return T(r == c ? 1 : 0); });
  }

  /// Between equal shapes copies the elements and keeps this matrix's block and strides. Otherwise
  /// takes the other's layout and an owned copy of its whole storage; empty on failure.
  Matrix& assign(const Matrix& other) {
    if (this == &other) return *this;
    if (hasShape(other.rows(), other.cols())) {
      if (this->overlaps(other)) return assign(Matrix(other));
      copyElements(other);
    } else if (this->owns() && other.capacity() > 0 && other.capacity() <= this->capacity()) {
      this->copyData(other.capacity(), other.data());
      mShape = other.mShape;
    } else {
      *this = other;
    }
    return *this;
  }

  /// a * b, summed in double precision. 0 x 0 when a.cols() differs from b.rows().
  static Matrix multiply(const Matrix& a, const Matrix& b) {
    if (a.cols() != b.rows()) return {};
    Matrix product(a.rows(), b.cols());
    product.generate([&](int r, int c) {
      double sum = 0;
      for (int k = 0; k < a.cols(); ++k) sum += a(r, k) * b(k, c);
      return static_cast<T>(sum);
    });
    return product;
  }
  friend Matrix operator*(const Matrix& a, const Matrix& b) { return multiply(a, b); }

 private:
  struct Shape {
    int rows = 0;
    int cols = 0;
    int rowStride = 0;
    int colStride = 1;

    /// How many elements of storage it spans; -1 when it makes no sense.
    int64_t extent() const {
      if (rows < 0 || cols < 0 || rowStride < 0 || colStride < 0) return -1;
      if (rows == 0 || cols == 0) return 0;
      return int64_t{rows - 1} * rowStride + int64_t{cols - 1} * colStride + 1;
    }
  };

  /// Takes the shape only if the block holds it.
  void takeShape(const Shape& shape) {
    const int64_t extent = shape.extent();
    if (extent >= 0 && extent <= int64_t{this->capacity()}) mShape = shape;
  }

  bool contains(int r, int c) const { return r >= 0 && r < rows() && c >= 0 && c < cols(); }
  ptrdiff_t offset(int r, int c) const {
    return ptrdiff_t{r} * rowStride() + ptrdiff_t{c} * colStride();
  }

  void copyElements(const Matrix& other) {
    if (!empty() && colStride() == 1 && other.colStride() == 1) {
      for (int r = 0; r < rows(); ++r) std::copy_n(other.row(r), cols(), row(r));
    } else {
      generate([&other](int r, int c) { return other(r, c); });
    }
  }

  void swap(Matrix& other) noexcept {
    Base::swap(other);
    std::swap(mShape, other.mShape);
  }

  Shape mShape;
};

/// Writes transpose(a) * a, summed in single precision, into `out`, which is a.cols() x a.cols()
/// already. False, with nothing written, for any other shape.
[[nodiscard]] bool gramMatrix(const Matrix<float>& a, Matrix<float>& out);

/// Turns column p towards column q, both unchecked: p becomes cosine * p + sine * q, and q becomes
/// cosine * q - sine * p.
void rotateColumns(Matrix<float>& m, int p, int q, float cosine, float sine);

}  // namespace vopa
