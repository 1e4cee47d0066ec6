#include "base/core/Arena.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <utility>

#include "base/core/Immortal.h"
#include "base/core/Mutex.h"
#include "base/core/memory.h"

namespace vopa {
namespace {

constexpr uint32_t kBlockAlignment = 4;

/// The head of an aligned block; `capacity` bytes of data follow it. Chunks are linked through
/// their heads, so that releasing an arena, which destructors do, never allocates.
struct ArenaChunk {
  uint32_t capacity = 0;
  uint32_t used = 0;
  ArenaChunk* next = nullptr;

  bool fits(uint32_t size) const { return size <= capacity - used; }

  void* handOut(uint32_t size) {
    return reinterpret_cast<std::byte*>(this + 1) + std::exchange(used, used + size);
  }
};

/// Keeps the chunks of released arenas for later ones, in bins of doubling size, each sorted by
/// capacity. The registry's lock guards it.
class ChunkCache {
 public:
  /// An empty chunk of at least `size` bytes; null when memory runs out.
  ArenaChunk* get(uint32_t size) {
    if (ArenaChunk* cached = take(size)) return cached;
    void* block = alignedMalloc(sizeof(ArenaChunk) + size_t{size});
    return block ? std::construct_at(static_cast<ArenaChunk*>(block), ArenaChunk{size}) : nullptr;
  }

  void put(ArenaChunk* chunk) {
    ArenaChunk** link = mClosed ? nullptr : firstLinkHolding(chunk->capacity);
    if (link) {
      chunk->next = std::exchange(*link, chunk);
    } else {
      alignedFree(chunk);
    }
  }

  /// Frees the cached chunks, and from now on every chunk that comes back.
  void releaseAll() {
    mClosed = true;
    for (ArenaChunk*& bin : mBins) {
      while (bin) alignedFree(std::exchange(bin, bin->next));
    }
  }

 private:
  static constexpr uint32_t kLargestInFirstBin = 128;
  static constexpr size_t kBinCount = 16;

  ArenaChunk* take(uint32_t size) {
    ArenaChunk** link = firstLinkHolding(size);
    if (!link || !*link) return nullptr;
    ArenaChunk* chunk = std::exchange(*link, (*link)->next);
    *chunk = ArenaChunk{chunk->capacity};
    return chunk;
  }

  /// In the bin of `size`, the link to the first chunk that large or else the link that ends the
  /// bin. Null for a size too large to be cached.
  ArenaChunk** firstLinkHolding(uint32_t size) {
    size_t bin = 0;
    while (size >> bin > kLargestInFirstBin) ++bin;
    if (bin >= kBinCount) return nullptr;
    ArenaChunk** link = &mBins[bin];
    while (*link && (*link)->capacity < size) link = &(*link)->next;
    return link;
  }

  std::array<ArenaChunk*, kBinCount> mBins{};
  bool mClosed = false;
};

struct ArenaEntry {
  uint32_t used = 0;  ///< Sum of the chunk sizes asked for so far.
  uint32_t budget = 0;
  ArenaChunk* current = nullptr;  ///< The newest chunk; the older ones hang on it.
};

class ArenaRegistry {
 public:
  static ArenaRegistry& instance() { return Immortal<ArenaRegistry>::instance(); }

  void reserve(const void* owner, uint32_t budget) {
    const std::lock_guard guard(mLock);
    mEntries[owner].budget = budget;
  }

  void* allocate(const void* owner, uint32_t size) {
    size = (size + kBlockAlignment - 1) & ~(kBlockAlignment - 1);
    if (static_cast<int32_t>(size) <= 0) return nullptr;

    const std::lock_guard guard(mLock);
    ArenaEntry* entry = find(owner);
    if (!entry) return nullptr;
    const bool fits = entry->current && entry->current->fits(size);
    return fits || addChunk(*entry, size) ? entry->current->handOut(size) : nullptr;
  }

  void release(const void* owner) {
    const std::lock_guard guard(mLock);
    const auto node = mEntries.extract(owner);
    if (!node) return;
    mLastLookup = nullptr;
    for (ArenaChunk* chunk = node.mapped().current; chunk;) {
      mCache.put(std::exchange(chunk, chunk->next));
    }
  }

 private:
  friend class Immortal<ArenaRegistry>;
  using Entries = std::map<const void*, ArenaEntry>;

  void onExit() {
    const std::lock_guard guard(mLock);
    mCache.releaseAll();
  }

  /// An owner usually draws many blocks in a row, so the latest answer is tried first.
  ArenaEntry* find(const void* owner) {
    if (!mLastLookup || mLastLookup->first != owner) {
      const auto found = mEntries.find(owner);
      mLastLookup = found == mEntries.end() ? nullptr : &*found;
    }
    return mLastLookup ? &mLastLookup->second : nullptr;
  }

  bool addChunk(ArenaEntry& entry, uint32_t blockSize) {
    const auto budgetLeft = static_cast<int32_t>(entry.budget - entry.used);
    const auto size = static_cast<uint32_t>(std::max(static_cast<int32_t>(blockSize), budgetLeft));
    ArenaChunk* chunk = mCache.get(size);
    if (!chunk) return false;
    chunk->next = std::exchange(entry.current, chunk);
    entry.used += size;
    return true;
  }

  Mutex mLock;
  Entries mEntries;
  Entries::value_type* mLastLookup = nullptr;
  ChunkCache mCache;
};

}  // namespace

void arenaReserve(const void* owner, uint32_t budget) {
  ArenaRegistry::instance().reserve(owner, budget);
}

void* arenaAllocate(const void* owner, uint32_t size) {
  return ArenaRegistry::instance().allocate(owner, size);
}

void arenaRelease(const void* owner) { ArenaRegistry::instance().release(owner); }

}  // namespace vopa
