#pragma once

#include <cstdint>

namespace vopa {

/// Gives `owner` an arena whose first chunk will hold `budget` bytes, or changes its budget.
void arenaReserve(const void* owner, uint32_t budget);

/// A 4-byte aligned block that lives until arenaRelease(). Null when `owner` has no arena, for a
/// size of 0 or from 2^31, and when memory runs out.
[[nodiscard]] void* arenaAllocate(const void* owner, uint32_t size);

/// Gives back every block of `owner`'s arena, if it has one.
void arenaRelease(const void* owner);

/// Base of the objects that may own an arena. Its key is the address of this base.
class ArenaOwner {
 public:
  virtual ~ArenaOwner() { arenaRelease(this); }
};

}  // namespace vopa
