#pragma once

#include <cstddef>
#include <cstdint>

#include "vision/image/Image.h"
#include "vision/image/PixelFormat.h"

namespace vopa::conversion {

/// One side of a conversion as a kernel sees it: not empty, and with all the bytes of its format.
template <class Byte>
struct Pixels {
  Byte* data;
  media::PixelFormat format;
  int width;
  int height;

  size_t count() const { return static_cast<size_t>(width) * height; }
  size_t byteSize() const { return media::bufferSize(format, width, height); }
  media::ImageLayout layout() const { return media::planeLayout(format, width, height); }
};

using Source = Pixels<const uint8_t>;
using Target = Pixels<uint8_t>;
using Kernel = void (*)(Source source, Target target);

/// What a message about a missing image calls the two. Log readers know both wordings.
enum class Wording { kSrcImg, kSrc };

/// One call of a converter: its checks, which chain with && and log under its name, and the only
/// way to a kernel. Log readers match on the prefix, so many callers fix the line number in it.
class Conversion {
 public:
  Conversion(const Image* source, Image* destination, const char* converter,
             const char* sourceFile = "ImageConverters.cpp")
      : mSource(source), mDestination(destination), mConverter(converter), mFile(sourceFile) {}

  /// Both images exist and have what data they need. All other checks rely on it.
  bool hasImages(Wording wording = Wording::kSrcImg, int line = __builtin_LINE()) const;

  /// Logs the message unless `condition` holds, and returns `condition`.
  [[gnu::format(printf, 4, 5)]] bool require(bool condition, int line, const char* format,
                                             ...) const;

  /// The only check that fails without a message.
  bool sizesMatch() const { return mSource->size() == mDestination->size(); }
  /// The sizes match and neither side is below `minSide`.
  bool hasEqualSizes(int minSide, int line = __builtin_LINE()) const;
  bool hasEqualPixelCounts(int line = __builtin_LINE()) const;

  /// Runs `kernel` on the images, taken to have the destination's size and the given formats.
  /// Refuses images that differ in their pixel counts or are too small for those formats.
  bool run(media::PixelFormat from, media::PixelFormat to, Kernel kernel) const;

 private:
  bool reportMissingImage(Wording wording, int line) const;

  const Image* mSource;
  Image* mDestination;
  const char* mConverter;
  const char* mFile;
};

/// The kernel for two images of one format.
void copyBuffer(Source source, Target target);

}  // namespace vopa::conversion
