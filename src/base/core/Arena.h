#pragma once

#include <cstdint>

/// Arenas hand out many small blocks that are given back together. Each is known by the address of
/// its owner. All calls may come from any thread, but an arena must not be released while another
/// thread still uses its blocks.

namespace vopa {

/// Gives `owner` an arena whose first chunk will hold `budget` bytes, or changes its budget. The
/// budget is no limit: beyond it, each block that does not fit takes a chunk of its own.
void arenaReserve(const void* owner, uint32_t budget);

/// An uninitialised, 4-byte aligned block that lives until arenaRelease(). Null when `owner` has no
/// arena, when `size` rounded up to a multiple of 4 is 0 or reaches 2^31, and when memory runs out.
[[nodiscard]] void* arenaAllocate(const void* owner, uint32_t size);

/// Gives back every block of `owner`'s arena, if it has one, and forgets the arena.
void arenaRelease(const void* owner);

/// Base of the objects that may own an arena. Its key is the address of this base.
class ArenaOwner {
 public:
  virtual ~ArenaOwner() { arenaRelease(this); }
};

}  // namespace vopa
