#include "base/core/FailingAllocation.h"

#include <cstdlib>
#include <new>

namespace {

thread_local int tSuccessesLeft = -1;

}  // namespace

void* operator new(size_t size, const std::nothrow_t&) noexcept {
  return tSuccessesLeft >= 0 && tSuccessesLeft-- == 0 ? nullptr : std::malloc(size);
}

void* operator new(size_t size) {
  if (void* block = operator new(size, std::nothrow)) return block;
  throw std::bad_alloc();
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }

namespace vopa::test {

FailingAllocation::FailingAllocation(int successes) { tSuccessesLeft = successes; }
FailingAllocation::~FailingAllocation() { tSuccessesLeft = -1; }
bool FailingAllocation::happened() const { return tSuccessesLeft < 0; }

}  // namespace vopa::test
