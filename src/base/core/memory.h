#pragma once

#include <cstddef>
#include <memory>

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

/// Hints that the byte at `address + offset` is about to be read.
inline void prefetch(const void* address, size_t offset) {
  __builtin_prefetch(static_cast<const char*>(address) + offset, 0, 3);
}

}  // namespace vopa
