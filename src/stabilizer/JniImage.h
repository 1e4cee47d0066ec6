#pragma once

#include <cstdint>
#include <memory>

#include "vision/image/Image.h"
#include "vopa/vopa_vision_image_sequence_stabilization.h"

/// Between the image records of the C interface and the library's own images.
namespace vopa {

/// The format of a VOPA_FORMAT_ code; FORMAT_UNKNOWN for any other value.
media::PixelFormat javaFormatToPixelFormat(uint32_t code);

/// 0 for an unknown code, a negative side, or a size that no buffer can have.
uint32_t javaImageBufferSize(uint32_t code, int32_t width, int32_t height);

/// An image over the record's pixels; null unless they are enough for its format and size.
ImagePtr wrapJniImage(const JniImage& record);

/// Frees a record of makeJniImage().
struct JniImageDeleter {
  void operator()(JniImage* record) const;
};
using JniImagePtr = std::unique_ptr<JniImage, JniImageDeleter>;

/// A record that owns uninitialised pixels; null when javaImageBufferSize() is 0 or memory is
/// short.
JniImagePtr makeJniImage(int32_t width, int32_t height, uint32_t code);

}  // namespace vopa
