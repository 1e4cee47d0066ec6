#include "vision/descriptors/Descriptor.h"

#include <memory>

#include "base/core/Arena.h"

namespace vopa {

bool Descriptor::writeParameters(std::string_view name, ParameterMap& map) const {
  return setParameterUnsigned(map, "", name, "descriptorLength", byteSize());
}

void Descriptor::reserveBuffers(uint32_t count) {
  if (mFrame) arenaReserve(mFrame->arenaKey(), blockSize() * count);
}

DescriptorBuffer* Descriptor::allocateBuffer() const {
  void* block = mFrame ? arenaAllocate(mFrame->arenaKey(), blockSize()) : nullptr;
  if (!block) return nullptr;
  DescriptorBuffer* buffer = std::construct_at(static_cast<DescriptorBuffer*>(block));
  buffer->attachBytes();
  return buffer;
}

/// The head, the value and a spare word. The arena packs blocks tightly, so only a whole number of
/// words keeps the next head aligned.
uint32_t Descriptor::blockSize() const {
  constexpr uint32_t kWord = 8;
  static_assert(sizeof(DescriptorBuffer) <= kWord);
  return (byteSize() + kWord - 1) / kWord * kWord + 2 * kWord;
}

}  // namespace vopa
