#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>

namespace vopa {

/// Alignment of pixel buffers, matrices and work arrays: one cache line.
inline constexpr size_t kAlignment = 64;

/// Null for size 0 and on failure. `alignment` is a power of two, at least the size of a pointer.
[[nodiscard]] void* alignedMalloc(size_t size, size_t alignment = kAlignment);
void alignedFree(void* block);

/// Grows a block and keeps its bytes; never shrinks it. On failure logs, returns null and leaves
/// the old block with the caller.
[[nodiscard]] void* aligned_realloc(void* block, size_t oldSize, size_t newSize,
                                    size_t alignment = kAlignment);

struct AlignedDeleter {
  void operator()(void* block) const { alignedFree(block); }
};

/// Owner of a block from alignedMalloc().
template <class T>
using AlignedPtr = std::unique_ptr<T, AlignedDeleter>;

/// The value whose bytes lie at `address`, which need not be aligned for it.
template <class T>
T loadUnaligned(const void* address) {
  T value;
  std::memcpy(&value, address, sizeof value);
  return value;
}

/// The opposite. `T` is always spelt out, because it decides how many bytes are written.
template <class T>
void storeUnaligned(void* address, std::type_identity_t<T> value) {
  std::memcpy(address, &value, sizeof value);
}

/// Hints that the byte at `address + offset` is about to be read.
inline void prefetch(const void* address, size_t offset) {
  __builtin_prefetch(static_cast<const char*>(address) + offset, 0, 3);
}

}  // namespace vopa
