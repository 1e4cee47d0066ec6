#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <utility>

#include "base/math/AlignedArray.h"

namespace vopa {

/// size() elements of an AlignedArray, step() apart. A vector that the library builds has step 1;
/// views, such as a column of a Matrix, may have any positive step.
///
/// `=` replaces the vector, assign() and copyFrom() write through a view.
template <class T>
class Vector : public AlignedArray<T> {
  using Base = AlignedArray<T>;

 public:
  Vector() = default;

  /// Owns `size` value-initialised elements.
  explicit Vector(int size) : Base(size), mSize(static_cast<int>(this->capacity())) {}

  Vector(std::initializer_list<typename Base::Value> values)
      : Vector(static_cast<int>(values.size())) {
    this->copyData(mSize, values.begin());
  }

  /// Borrows `size` elements that lie `step` apart.
  Vector(T* data, int size, int step = 1)
      : Base(data, size > 0 && step > 0 ? extent(size, step) : 0) {
    if (this->capacity() == 0) return;
    mStep = step;
    mSize = size;
  }

  Vector(const Vector& other) : Base(other) {
    if (this->capacity() == 0) return;
    mStep = other.mStep;
    mSize = other.mSize;
  }
  Vector(Vector&& other) noexcept { swap(other); }
  Vector& operator=(Vector other) noexcept {
    swap(other);
    return *this;
  }
  ~Vector() = default;

  int size() const { return mSize; }
  int step() const { return mStep; }
  bool empty() const { return mSize == 0; }

  /// Unchecked.
  T& operator[](ptrdiff_t index) { return this->data()[index * mStep]; }
  const T& operator[](ptrdiff_t index) const { return this->data()[index * mStep]; }

  /// invalidElement() for an index out of range.
  T& at(int index) { return contains(index) ? (*this)[index] : invalidElement<T>(); }
  const T& at(int index) const { return contains(index) ? (*this)[index] : invalidElement<T>(); }

  /// The elements of a vector with step 1; nothing for any other.
  std::span<T> span() { return {this->data(), contiguousSize()}; }
  std::span<const T> span() const { return {this->data(), contiguousSize()}; }

  /// Keeps the first elements and value-initialises the new ones; a negative size counts as 0.
  /// Never gives memory back. On failure nothing changes.
  [[nodiscard]] bool resize(int size) {
    size = std::max(size, 0);
    if (!this->reserve(extent(size, mStep))) return false;
    for (int i = mSize; i < size; ++i) (*this)[i] = T();
    mSize = size;
    return true;
  }

  /// Gives up the size along with the block.
  void freeData() { *this = Vector(); }

  void fill(const T& value) {
    for (int i = 0; i < mSize; ++i) (*this)[i] = value;
  }

  /// Copies as many elements as both vectors have and zeroes the rest. The size stays.
  void copyFrom(const Vector& source) {
    if (this == &source) return;
    if (this->overlaps(source)) return copyDisjoint(Vector(source));
    copyDisjoint(source);
  }

  /// Takes the size and the elements of `source`, in place if they fit. Empty on failure.
  Vector& assign(const Vector& source) {
    if (this->overlaps(source) && source.mSize > mSize) return *this = source;
    if (!resize(source.mSize)) return *this = Vector();
    copyFrom(source);
    return *this;
  }

 private:
  static int64_t extent(int size, int step) { return (int64_t{size} - 1) * step + 1; }

  bool contains(int index) const { return index >= 0 && index < mSize; }
  size_t contiguousSize() const { return mStep == 1 ? static_cast<size_t>(mSize) : 0; }

  void copyDisjoint(const Vector& source) {
    for (int i = 0; i < mSize; ++i) (*this)[i] = i < source.mSize ? source[i] : T();
  }

  void swap(Vector& other) noexcept {
    Base::swap(other);
    std::swap(mStep, other.mStep);
    std::swap(mSize, other.mSize);
  }

  int mStep = 1;
  int mSize = 0;
};

inline float squaredNorm(const Vector<float>& v) {
  float sum = 0;
  for (int i = 0; i < v.size(); ++i) sum += v[i] * v[i];
  return sum;
}

}  // namespace vopa
