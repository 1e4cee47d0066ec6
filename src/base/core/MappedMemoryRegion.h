#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vopa {

/// A byte range of a file, mapped into memory for as long as the object lives.
class MappedMemoryRegion {
 public:
  enum class Mode : uint32_t {
    kReadWrite = 0,    ///< Writes reach the file.
    kReadOnly = 1,     ///< Writes are a fault.
    kCopyOnWrite = 2,  ///< Writes stay in memory.
  };

  /// Maps `length` bytes from any `offset`; a length of 0 reaches to the end of the file. With a
  /// `wantedAddress` the range starts exactly there or not at all. `cacheBytes` has no effect,
  /// because the system pages the file by itself.
  ///
  /// The outcome is logged, always at level "INFO". The region is invalid for an empty range, one
  /// that leaves the file, an unknown mode, and a file that cannot be opened for writing: that is
  /// asked for in every mode.
  MappedMemoryRegion(const std::string& path, uint64_t cacheBytes, Mode mode, uint64_t offset,
                     uint64_t length, void* wantedAddress = nullptr);
  MappedMemoryRegion(const MappedMemoryRegion&) = delete;
  MappedMemoryRegion& operator=(const MappedMemoryRegion&) = delete;

  /// Waits until the changes have reached the file.
  ~MappedMemoryRegion();

  /// The first byte of the range; null when the region is invalid.
  void* data() const { return mMapping ? mMapping + mDelta : nullptr; }
  /// The length of the range; 0 when the region is invalid.
  size_t size() const { return mLength; }

 private:
  std::byte* mMapping = nullptr;  ///< Starts on the page boundary at or before the range.
  size_t mDelta = 0;              ///< From that boundary to the range.
  size_t mLength = 0;
};

}  // namespace vopa
