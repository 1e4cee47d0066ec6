#pragma once

#include <cstdint>

namespace vopa {

/// The address of a word that holds the address of a descriptor's bytes. The word is the head of a
/// DescriptorBuffer or an entry of a descriptor store.
using DescriptorRef = const uint8_t* const*;

/// How unlike two descriptors are; 0 for identical ones.
using DistanceFunction = uint32_t (*)(DescriptorRef a, DescriptorRef b);

/// What a descriptor value is an array of.
enum class ElementType : uint32_t {
  /// Said by a forest that leaves the elements to a DistanceFunction.
  kAny = 0,
  kByte = 1,
  kFloat = 3,
};

/// The head of the block that holds one descriptor value. Blocks come from
/// Descriptor::allocateBuffer() and live as long as the frame that they describe.
struct DescriptorBuffer {
  uint8_t* bytes = nullptr;

  DescriptorRef ref() const { return &bytes; }

  /// Points `bytes` at the rest of the block, right behind this head.
  void attachBytes() { bytes = reinterpret_cast<uint8_t*>(this + 1); }
};

}  // namespace vopa
