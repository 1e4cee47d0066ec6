/*
 * Replaces the program's `operator new` and posix_memalign() so that a shared countdown picks the
 * allocation that fails. A FailingAllocation sets the countdown, its extent and the owning thread.
 * Without one, the extent is kOnce and no thread is the owner, so nothing fails or counts.
 */
#include "base/core/FailingAllocation.h"

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

using Extent = vopa::test::FailingAllocation::Extent;

std::atomic<Extent> gExtent = Extent::kOnce;
std::atomic<int> gSuccessesLeft = 0;
thread_local bool tIsOwner = false;

bool fails() {
  const Extent extent = gExtent;
  // Other threads leave before the countdown, so they do not use up the owner's successes.
  if (extent == Extent::kOnce && !tIsOwner) return false;
  // With 2 successes the calls see 2, 1 and 0, and the third fails. The counter is then -1, by
  // which happened() knows.
  const int left = gSuccessesLeft--;
  return extent == Extent::kFromThenOn ? left <= 0 : left == 0;
}

}  // namespace

void* operator new(size_t size, const std::nothrow_t&) noexcept {
  return fails() ? nullptr : std::malloc(size);
}

void* operator new(size_t size) {
  // Goes through the other form so that each allocation counts once.
  if (void* block = operator new(size, std::nothrow)) return block;
  throw std::bad_alloc();
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }

extern "C" [[gnu::visibility("default")]] int posix_memalign(void** block, size_t alignment,
                                                             size_t size) noexcept {
  // libc++abi comes here for its exceptions, which it misaligns when it has to use its reserve.
  const bool isOurs = alignment > alignof(std::max_align_t);
  *block = isOurs && fails() ? nullptr : memalign(alignment, size);
  return *block ? 0 : ENOMEM;
}

namespace vopa::test {

FailingAllocation::FailingAllocation(int successes, Extent extent) {
  // Set before the extent, which may let other threads start counting at once.
  gSuccessesLeft = successes;
  gExtent = extent;
  tIsOwner = true;
}

FailingAllocation::~FailingAllocation() {
  gExtent = Extent::kOnce;
  tIsOwner = false;
}

bool FailingAllocation::happened() const { return gSuccessesLeft < 0; }

}  // namespace vopa::test
