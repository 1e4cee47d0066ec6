#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace vopa::test {

/// Seeded draws that are the same with every standard library, which its distributions are not.
class Random {
 public:
  explicit Random(uint32_t seed) : mEngine(seed) {}

  /// From `low` to `high`, both included.
  int integer(int low, int high) {
    return low + static_cast<int>(mEngine() % static_cast<uint32_t>(high - low + 1));
  }

  /// From `low` up to `high`.
  float real(float low = 0, float high = 1) {
    return low + (high - low) * (static_cast<float>(mEngine() >> 8) * 0x1p-24f);
  }

  /// White noise.
  std::vector<uint8_t> bytes(size_t count) {
    std::vector<uint8_t> result(count);
    for (uint8_t& byte : result) byte = static_cast<uint8_t>(mEngine());
    return result;
  }

 private:
  std::mt19937 mEngine;
};

}  // namespace vopa::test
