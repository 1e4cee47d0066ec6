/*
 * Wraps the stabilization C interface for tests, so that a handle and the images it returns are
 * released without explicit calls. A Stabilizer creates its handle on construction and releases it
 * on destruction. Its methods forward to the C functions, turning pictures into borrowed records
 * on the way in and results into owned copies or empty optionals on the way out.
 */
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "vopa/vopa_vision_image_sequence_stabilization.h"

namespace vopa::test {

/// An image of the C interface that owns its pixels.
struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  uint32_t format = 0;
  std::vector<uint8_t> bytes;

  // The record borrows `bytes`, so it must not be used after this picture is gone or its bytes are
  // reallocated. The cast is needed because the record's data pointer is not const.
  JniImage record() const {
    const auto size = static_cast<uint32_t>(bytes.size());
    return {width, height, const_cast<uint8_t*>(bytes.data()), size, format, nullptr};
  }
};

/// A handle of the C interface, with shorter names and results that free themselves.
class Stabilizer {
 public:
  Stabilizer() = default;
  // A copy would hold the same handle and release it a second time.
  Stabilizer(const Stabilizer&) = delete;
  Stabilizer& operator=(const Stabilizer&) = delete;
  ~Stabilizer() { vopa_vision_image_sequence_stabilization_release(mHandle); }

  StabilizerHandle* handle() const { return mHandle; }

  void clear() { vopa_vision_image_sequence_stabilization_clear(mHandle); }
  void setSize(int32_t width, int32_t height) {
    vopa_vision_image_sequence_stabilization_setStableImageSize(mHandle, width, height);
  }
  void setTransformation(uint32_t type) {
    vopa_vision_image_sequence_stabilization_setTransformationCalculationType(mHandle, type);
  }
  void setSmoothing(uint32_t type) {
    vopa_vision_image_sequence_stabilization_setSmoothingType(mHandle, type);
  }
  void useFixedAspect(bool on) {
    vopa_vision_image_sequence_stabilization_useFixedAspect(mHandle, on);
  }
  void useSalientRegion(bool on) {
    vopa_vision_image_sequence_stabilization_useSalientRegion(mHandle, on);
  }

  void add(const Picture& frame) {
    const JniImage record = frame.record();
    vopa_vision_image_sequence_stabilization_addImage(mHandle, &record);
  }

  std::optional<Picture> nextImage(const Picture& frame) {
    const JniImage record = frame.record();
    JniImage* stable = vopa_vision_image_sequence_stabilization_getStableImage(mHandle, &record);
    if (!stable) return std::nullopt;
    Picture copy{stable->width, stable->height, stable->format, {}};
    // The pixels are copied out first, because the image may not be read once it is released.
    copy.bytes.assign(stable->data, stable->data + stable->size);
    vopa_vision_image_sequence_stabilization_releaseImage(stable);
    return copy;
  }

  /// Left, top, right and bottom.
  std::optional<std::array<int32_t, 4>> nextRect() {
    std::array<int32_t, 4> rect{};
    // Empty braces give an empty optional here, not a rectangle of zeros.
    if (!vopa_vision_image_sequence_stabilization_getStableRect(mHandle, rect.data())) return {};
    return rect;
  }

 private:
  StabilizerHandle* mHandle = vopa_vision_image_sequence_stabilization_create();
};

}  // namespace vopa::test
