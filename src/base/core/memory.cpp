#include "base/core/memory.h"

#include <cstdlib>
#include <cstring>

#include "base/core/Logger.h"

namespace vopa {

void* alignedMalloc(size_t size, size_t alignment) {
  void* block = nullptr;
  return size != 0 && posix_memalign(&block, alignment, size) == 0 ? block : nullptr;
}

void alignedFree(void* block) { std::free(block); }

void* aligned_realloc(void* block, size_t oldSize, size_t newSize, size_t alignment) {
  if (oldSize >= newSize) return block;
  void* grown = alignedMalloc(newSize, alignment);
  if (!grown) {
    VOPA_LOG_ERROR("Memory allocation failed %zu bytes", newSize);
    return nullptr;
  }
  if (block) std::memcpy(grown, block, oldSize);
  alignedFree(block);
  return grown;
}

}  // namespace vopa
