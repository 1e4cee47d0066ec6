#include "vision/image/convert/Conversion.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/core/Logger.h"

namespace vopa::conversion {
namespace {

/// Empty images and those of a nameless format have no bytes, so they lack none.
bool isPresent(const Image* image) {
  return image &&
         (image->data() || image->size().area() == 0 || bitsPerPixel(image->format()) == 0);
}

/// Whether the buffer of `image` can stand for one of this format and size.
bool holds(const Image& image, media::PixelFormat format, Size size) {
  const uint32_t needed = media::bufferSize(format, size.width, size.height);
  return needed != 0 && needed <= media::bufferSize(image.format(), image.width(), image.height());
}

/// The low half of the address: enough to tell which image is null.
int printable(const Image* image) { return static_cast<int>(reinterpret_cast<uintptr_t>(image)); }

}  // namespace

bool Conversion::hasImages(Wording wording, int line) const {
  return (isPresent(mSource) && isPresent(mDestination)) || reportMissingImage(wording, line);
}

bool Conversion::require(bool condition, int line, const char* format, ...) const {
  if (condition) return true;
  char message[256];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(message, sizeof message, format, arguments);
  va_end(arguments);
  VOPA_LOG_ERROR_AT(mFile, line, mConverter, "%s", message);
  return false;
}

bool Conversion::hasEqualSizes(int minSide, int line) const {
  return require(sizesMatch() && std::min(mSource->width(), mSource->height()) >= minSide, line,
                 "Failed, incorrect input, srcW = %i, srcH = %i, dstW = %i, dstH = %i\n",
                 mSource->width(), mSource->height(), mDestination->width(),
                 mDestination->height());
}

bool Conversion::hasEqualPixelCounts(int line) const {
  return require(mSource->size().area() == mDestination->size().area(), line,
                 "src and dst images sizes are different. Conversion failed");
}

bool Conversion::run(media::PixelFormat from, media::PixelFormat to, Kernel kernel) const {
  if (!hasImages() || !hasEqualPixelCounts()) return false;
  if (mDestination->size().area() == 0) return true;

  const Size size = mDestination->size();
  if (!require(holds(*mSource, from, size) && holds(*mDestination, to, size), __LINE__,
               "Images of %s and %s cannot be read as %s and written as %s\n",
               formatName(mSource->format()), formatName(mDestination->format()), formatName(from),
               formatName(to))) {
    return false;
  }

  // Unsharing the destination can run out of memory, and can move the source if the two are one.
  uint8_t* const output = mDestination->writableData();
  if (!output) return reportMissingImage(Wording::kSrcImg, __LINE__);
  kernel({mSource->data(), from, size.width, size.height}, {output, to, size.width, size.height});
  return true;
}

bool Conversion::reportMissingImage(Wording wording, int line) const {
  return require(false, line,
                 wording == Wording::kSrcImg ? "Wrong input or output, srcImg = %i, dstImg = %i\n"
                                             : "Wrong input or output, src = %i, dst = %i\n",
                 printable(mSource), printable(mDestination));
}

void copyBuffer(Source source, Target target) {
  std::memmove(target.data, source.data, target.byteSize());
}

}  // namespace vopa::conversion
