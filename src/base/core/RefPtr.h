#pragma once

#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace vopa {

/// Steps of a reference count. Both return the value before the step.
inline uint32_t atomicIncrement(std::atomic<uint32_t>& count) { return count.fetch_add(1); }
inline uint32_t atomicDecrement(std::atomic<uint32_t>& count) { return count.fetch_sub(1); }

/// Base of the objects that are shared through RefPtr. Make them with makeRef().
class RefCounted {
 public:
  virtual ~RefCounted() = default;

  uint32_t refCount() const { return mRefCount.load(); }

 protected:
  RefCounted() = default;
  /// A copy is a new object that nobody holds yet.
  RefCounted(const RefCounted&) {}
  RefCounted& operator=(const RefCounted&) { return *this; }

 private:
  template <class T>
  friend class RefPtr;

  mutable std::atomic<uint32_t> mRefCount = 0;
};

/// Holds one reference to a RefCounted object; the last holder deletes it.
template <class T>
class RefPtr {
 public:
  RefPtr() = default;
  RefPtr(std::nullptr_t) {}
  /// Joins the holders of `object`, which came from makeRef() or is null.
  explicit RefPtr(T* object) : mObject(object) {
    if (mObject) atomicIncrement(mObject->mRefCount);
  }
  RefPtr(const RefPtr& other) : RefPtr(other.mObject) {}
  RefPtr(RefPtr&& other) noexcept : mObject(std::exchange(other.mObject, nullptr)) {}
  template <class U>
  requires std::convertible_to<U*, T*> RefPtr(const RefPtr<U>& other) : RefPtr(other.get()) {}
  ~RefPtr() { release(mObject); }

  RefPtr& operator=(RefPtr other) noexcept {
    std::swap(mObject, other.mObject);
    return *this;
  }

  T* get() const { return mObject; }
  T& operator*() const { return *mObject; }
  T* operator->() const { return mObject; }
  explicit operator bool() const { return mObject != nullptr; }
  void reset() { *this = nullptr; }

  friend bool operator==(const RefPtr&, const RefPtr&) = default;

 private:
  // Out of line, because GCC takes two inlined releases of one object for a use after free.
  [[gnu::noinline]] static void release(const RefCounted* object) {
    if (object && atomicDecrement(object->mRefCount) == 1) delete object;
  }

  T* mObject = nullptr;
};

template <class T, class... Arguments>
RefPtr<T> makeRef(Arguments&&... arguments) {
  return RefPtr<T>(new T(std::forward<Arguments>(arguments)...));
}

}  // namespace vopa
