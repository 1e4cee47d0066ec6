#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <type_traits>
#include <utility>

#include "base/core/memory.h"

namespace vopa {

/// What a bounds-checked access yields outside its array: a signalling NaN for float, a
/// value-initialised element otherwise. It belongs to the calling thread and is reset by every
/// call, so writing to it does no harm.
template <class T = float>
T& invalidElement() {
  using Value = std::remove_const_t<T>;
  thread_local Value element;
  if constexpr (std::is_same_v<Value, float>) {
    element = std::bit_cast<float>(uint32_t{0x7f810000});
  } else {
    element = Value();
  }
  return element;
}

/// A block of elements that is either owned (and then 64-byte aligned) or borrowed. T is trivially
/// copyable, and may be const for a read-only view of borrowed memory.
///
/// Copies own their elements, also those of a borrowing array. Nothing throws: a size that is
/// negative, too large or cannot be allocated gives an empty array.
template <class T>
class AlignedArray {
  static_assert(std::is_trivially_copyable_v<T>, "blocks are moved and freed as plain bytes");

 public:
  using Value = std::remove_const_t<T>;

  /// Every element can be reached with an `int` index.
  static constexpr int64_t kMaxCapacity = std::numeric_limits<int32_t>::max();

  AlignedArray() = default;

  /// Owns `count` value-initialised elements.
  explicit AlignedArray(int64_t count) {
    if (allocate(count)) std::uninitialized_value_construct_n(mOwned.get(), mCapacity);
  }

  /// Borrows `count` elements, which must outlive the array.
  AlignedArray(T* data, int64_t count) {
    if (!data || count < 0 || count > kMaxCapacity) return;
    mData = data;
    mCapacity = static_cast<uint32_t>(count);
  }

  AlignedArray(const AlignedArray& other) {
    if (allocate(other.mCapacity)) std::copy_n(other.mData, mCapacity, mOwned.get());
  }
  AlignedArray(AlignedArray&& other) noexcept { swap(other); }
  AlignedArray& operator=(AlignedArray other) noexcept {
    swap(other);
    return *this;
  }
  ~AlignedArray() = default;

  T* data() { return mData; }
  const T* data() const { return mData; }
  uint32_t capacity() const { return mCapacity; }
  bool owns() const { return mOwned != nullptr; }

  /// Unchecked.
  T& operator[](ptrdiff_t index) { return mData[index]; }
  const T& operator[](ptrdiff_t index) const { return mData[index]; }

  /// Makes room for `count` elements: the old ones are kept, in an owned block if it has to grow,
  /// and the new ones are value-initialised. On failure nothing changes.
  [[nodiscard]] bool reserve(int64_t count) {
    if (count <= int64_t{mCapacity}) return true;
    if (count > kMaxCapacity) return false;
    AlignedPtr<Value> grown(
        static_cast<Value*>(aligned_realloc(nullptr, 0, static_cast<size_t>(count) * sizeof(T))));
    if (!grown) return false;
    Value* firstNew = std::copy_n(mData, mCapacity, grown.get());
    std::uninitialized_value_construct_n(firstNew, count - mCapacity);
    adopt(std::move(grown), count);
    return true;
  }

  /// Overwrites the first `count` elements (at most the capacity) with those at `source`, which
  /// may overlap them, or with zeros when `source` is null.
  void copyData(int64_t count, const T* source) {
    if (!source) return zero(count);
    const size_t length = clampToCapacity(count);
    if (length > 0 && source != mData) std::memmove(mData, source, length * sizeof(T));
  }

  /// Value-initialises the first `count` elements, at most the capacity.
  void zero(int64_t count) { std::fill_n(mData, clampToCapacity(count), Value()); }

  /// Empties the array; a borrowed block is left as it is.
  void freeData() { adopt(nullptr, 0); }

 protected:
  void swap(AlignedArray& other) noexcept {
    std::swap(mOwned, other.mOwned);
    std::swap(mData, other.mData);
    std::swap(mCapacity, other.mCapacity);
  }

  bool overlaps(const AlignedArray& other) const {
    const std::less<const T*> before;
    return before(mData, other.mData + other.mCapacity) && before(other.mData, mData + mCapacity);
  }

 private:
  bool allocate(int64_t count) {
    if (count <= 0 || count > kMaxCapacity) return false;
    AlignedPtr<Value> block(
        static_cast<Value*>(alignedMalloc(static_cast<size_t>(count) * sizeof(T))));
    if (!block) return false;
    adopt(std::move(block), count);
    return true;
  }

  void adopt(AlignedPtr<Value> block, int64_t count) {
    mOwned = std::move(block);
    mData = mOwned.get();
    mCapacity = static_cast<uint32_t>(count);
  }

  size_t clampToCapacity(int64_t count) const {
    return static_cast<size_t>(std::clamp<int64_t>(count, 0, mCapacity));
  }

  AlignedPtr<Value> mOwned;
  T* mData = nullptr;
  uint32_t mCapacity = 0;
};

}  // namespace vopa
