#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <span>
#include <type_traits>
#include <vector>

namespace vopa {

// The pieces that the kd-forests' streams are made of. Records are written as they lie in memory.
//
//   counted array: a u32 count, then the elements.
//   padded array:  the same, but 1 to 8 spaces before the elements, if there are any, bring them to
//                  a multiple of 8 in the whole stream. A stream without positions has 1 space.
static_assert(std::endian::native == std::endian::little, "the streams are little-endian");

template <class T>
concept StreamRecord = std::has_unique_object_representations_v<T>;

class StreamWriter {
 public:
  explicit StreamWriter(std::ostream& out) : mOut(out) {}

  template <StreamRecord T>
  void value(const T& record) {
    bytes(&record, sizeof(T));
  }

  template <StreamRecord T>
  void array(std::span<const T> records) {
    bytes(records.data(), records.size_bytes());
  }

  template <StreamRecord T>
  void countedArray(const std::vector<T>& records) {
    value(static_cast<uint32_t>(records.size()));
    array<T>(records);
  }

  template <StreamRecord T>
  void paddedArray(const std::vector<T>& records) {
    value(static_cast<uint32_t>(records.size()));
    if (!records.empty()) padding();
    array<T>(records);
  }

 private:
  void bytes(const void* data, size_t size);
  void padding();

  std::ostream& mOut;
};

/// Every operation is false when the stream ends early or holds something else.
class StreamReader {
 public:
  explicit StreamReader(std::istream& in) : mIn(in) {}

  template <StreamRecord T>
  [[nodiscard]] bool value(T& record) {
    return bytes(&record, sizeof(T));
  }

  /// The array grows as its bytes arrive, so a false count cannot claim much memory.
  template <StreamRecord T>
  [[nodiscard]] bool array(std::vector<T>& records, size_t count) {
    records.clear();
    while (records.size() < count) {
      const size_t done = records.size();
      const size_t chunk = std::min(count - done, kChunkBytes / sizeof(T));
      records.resize(done + chunk);
      if (!bytes(&records[done], chunk * sizeof(T))) return false;
    }
    return true;
  }

  template <StreamRecord T>
  [[nodiscard]] bool countedArray(std::vector<T>& records) {
    uint32_t count = 0;
    return value(count) && array(records, count);
  }

  template <StreamRecord T>
  [[nodiscard]] bool paddedArray(std::vector<T>& records) {
    uint32_t count = 0;
    return value(count) && (count == 0 || padding()) && array(records, count);
  }

 private:
  static constexpr size_t kChunkBytes = size_t{1} << 16;

  bool bytes(void* data, size_t size);
  bool padding();

  std::istream& mIn;
};

/// Checks the links of a loaded array: each must lead to a record that no other link has taken.
/// That rules out wild reads, cycles and records that would be freed twice.
class RecordClaims {
 public:
  explicit RecordClaims(size_t recordCount) : mTaken(recordCount) {}

  [[nodiscard]] bool claim(uint32_t index) {
    if (index >= mTaken.size() || mTaken[index]) return false;
    mTaken[index] = true;
    return true;
  }

  [[nodiscard]] bool claimAll(std::span<const uint32_t> indices) {
    return std::all_of(indices.begin(), indices.end(), [&](uint32_t i) { return claim(i); });
  }

 private:
  std::vector<bool> mTaken;
};

}  // namespace vopa
