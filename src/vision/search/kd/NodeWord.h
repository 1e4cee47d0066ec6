#pragma once

#include <cstdint>

#include "vision/search/kd/elements.h"

namespace vopa {

/// A kd-tree node in four bytes. The top byte is the kind. Below it an inner node has its dimension
/// in byte 0 and its threshold in byte 1, and a leaf has a payload of 24 bits.
class NodeWord {
 public:
  enum class Kind : uint8_t {
    kInner = 0,
    /// The payload is the leaf's only id.
    kSingle = 1,
    /// The leaf continues in the forest's pool. In a tree, the payload says where.
    kPooled = 2,
    kEmpty = 3,
  };

  static constexpr uint32_t kPayloadLimit = 1u << 24;

  NodeWord() = default;

  static NodeWord inner(ByteSplit split) {
    return {Kind::kInner, split.dimension | uint32_t{split.threshold} << 8};
  }
  static NodeWord single(uint32_t id) { return {Kind::kSingle, id}; }
  static NodeWord pooled(uint32_t payload) { return {Kind::kPooled, payload}; }
  static NodeWord empty() { return {Kind::kEmpty, 0}; }

  bool isInner() const { return kind() == Kind::kInner; }
  bool isSingle() const { return kind() == Kind::kSingle; }
  bool isPooled() const { return kind() == Kind::kPooled; }
  bool isEmpty() const { return kind() == Kind::kEmpty; }

  ByteSplit split() const {
    return {static_cast<uint8_t>(mBits), static_cast<uint8_t>(mBits >> 8)};
  }
  uint32_t payload() const { return mBits % kPayloadLimit; }

 private:
  NodeWord(Kind kind, uint32_t payload) : mBits(static_cast<uint32_t>(kind) << 24 | payload) {}

  Kind kind() const { return static_cast<Kind>(mBits >> 24); }

  uint32_t mBits = 0;
};

}  // namespace vopa
