/*
 * Translates between the image records of the C interface and Image objects. Format codes go
 * through one table, from which the buffer sizes follow, and these decide whether a record can be
 * wrapped or how much a new one allocates.
 */
#include "stabilizer/JniImage.h"

#include <array>

#include "base/core/memory.h"

namespace vopa {

media::PixelFormat javaFormatToPixelFormat(uint32_t code) {
  using namespace media;
  constexpr std::array kFormats{
      FORMAT_RGBA32,        FORMAT_BGRA32,  FORMAT_RGB24,    FORMAT_UNKNOWN,
      FORMAT_RGB565,        FORMAT_GRAY32,  FORMAT_GRAY8,    FORMAT_YUV2,
      FORMAT_YVU9,          FORMAT_YUV420P, FORMAT_YUV420SP, FORMAT_YUV420P_WIDE,
      FORMAT_YUV420SP_WIDE, FORMAT_YV16,    FORMAT_ARGB32,   FORMAT_ABGR32};
  // The code is the position in the table, so entries must keep their places: 6 gives
  // FORMAT_GRAY8, while 3 and anything from 16 up give FORMAT_UNKNOWN.
  return code < kFormats.size() ? kFormats[code] : FORMAT_UNKNOWN;
}

uint32_t javaImageBufferSize(uint32_t code, int32_t width, int32_t height) {
  return media::bufferSize(javaFormatToPixelFormat(code), width, height);
}

ImagePtr wrapJniImage(const JniImage& record) {
  const uint32_t needed = javaImageBufferSize(record.format, record.width, record.height);
  // A buffer larger than needed is accepted, a smaller one is not.
  if (!record.data || needed == 0 || needed > record.size) return nullptr;
  return Image::wrap(record.data, record.width, record.height,
                     javaFormatToPixelFormat(record.format));
}

void JniImageDeleter::operator()(JniImage* record) const {
  const std::unique_ptr<JniImage> owner(record);
  alignedFree(record->data);
}

JniImagePtr makeJniImage(int32_t width, int32_t height, uint32_t code) {
  const uint32_t size = javaImageBufferSize(code, width, height);
  // Owned before the pixels are allocated, so that the early return below also frees the record.
  JniImagePtr record(std::make_unique<JniImage>().release());
  *record = {width, height, static_cast<uint8_t*>(alignedMalloc(size)), size, code, nullptr};
  if (!record->data) return nullptr;
  return record;
}

}  // namespace vopa
