#include "base/core/MappedMemoryRegion.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/core/Logger.h"

namespace vopa {
namespace {

using Mode = MappedMemoryRegion::Mode;

// Log readers match on this name and on the messages, misspellings included.
constexpr char kLogSource[] = "MappedMemoryManagerImpl.cpp";

/// The length of the range, with 0 standing for the rest of the file. 0 when the range leaves the
/// file: the system would map it all the same, and raise SIGBUS at the first access.
uint64_t lengthWithinFile(int file, uint64_t offset, uint64_t length) {
  struct stat status {};
  if (fstat(file, &status) != 0 || offset > static_cast<uint64_t>(status.st_size)) return 0;
  const uint64_t rest = status.st_size - offset;
  if (length == 0) return rest;
  return length <= rest ? length : 0;
}

/// Null on failure, and when the mapping cannot start at a non-null `address`.
std::byte* mapPages(int file, Mode mode, uint64_t pageOffset, size_t size, void* address) {
  if (mode > Mode::kCopyOnWrite) return nullptr;
  const int protection = mode == Mode::kReadOnly ? PROT_READ : PROT_READ | PROT_WRITE;
  const int sharing = mode == Mode::kCopyOnWrite ? MAP_PRIVATE : MAP_SHARED;
  void* mapping = mmap(address, size, protection, sharing, file, static_cast<off_t>(pageOffset));
  if (mapping == MAP_FAILED) return nullptr;
  if (address && mapping != address) {
    munmap(mapping, size);
    return nullptr;
  }
  return static_cast<std::byte*>(mapping);
}

}  // namespace

MappedMemoryRegion::MappedMemoryRegion(const std::string& path, uint64_t /*cacheBytes*/, Mode mode,
                                       uint64_t offset, uint64_t length, void* wantedAddress) {
  const int file = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (file < 0) {
    VOPA_LOG_INFO_AT(kLogSource, __LINE__, __func__, "Faled file open %s", path.c_str());
    return;
  }

  length = lengthWithinFile(file, offset, length);
  mDelta = offset % static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  void* address = wantedAddress ? static_cast<std::byte*>(wantedAddress) - mDelta : nullptr;
  if (length != 0) mMapping = mapPages(file, mode, offset - mDelta, mDelta + length, address);
  close(file);

  if (!mMapping) {
    VOPA_LOG_INFO_AT(kLogSource, __LINE__, __func__, "mmap failed at adress %p", address);
    return;
  }
  mLength = length;
  VOPA_LOG_INFO_AT(kLogSource, __LINE__, __func__, "mmap at adress %p",
                   static_cast<void*>(mMapping));
}

MappedMemoryRegion::~MappedMemoryRegion() {
  if (!mMapping) return;
  const size_t span = mDelta + mLength;
  msync(mMapping, span, MS_SYNC);
  madvise(mMapping, span, MADV_DONTNEED);
  munmap(mMapping, span);
}

}  // namespace vopa
