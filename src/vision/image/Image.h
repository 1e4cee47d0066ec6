#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <map>

#include "base/core/RefPtr.h"
#include "base/geometry/Rect.h"
#include "base/geometry/Size.h"
#include "vision/image/ImageBuffer.h"
#include "vision/image/ImageInterpolationFlag.h"
#include "vision/image/PixelFormat.h"

namespace vopa {

class Image;

/// Null when an operation could produce nothing.
using ImagePtr = RefPtr<Image>;

/// The gray pixels or the luma plane of an image, row after row.
struct PixelRange {
  const uint8_t* begin = nullptr;
  const uint8_t* end = nullptr;
  const uint8_t* cursor = nullptr;
};

/// What Image::rescaled() makes of the size it is asked for.
enum class AspectMode : uint32_t {
  kExact = 0,  ///< That size.
  kFit = 1,    ///< The largest size inside it that has the source's aspect.
  kCover = 2,  ///< The smallest size around it that has the source's aspect.
};

/// A producer of derived images; see ImageFunctors.h.
template <class Functor>
concept ImageFunctor = requires(const Functor& functor, const Image& source, Image& target) {
  { functor.calculate(source, target) } -> std::same_as<bool>;
};

/// Names an entry in an image's cache of derived images.
struct DerivedImageKey {
  enum class Operation {
    kHalve,
    kDouble,
    kRescale,
    kIntegral,
    kGradient,
    kStoredData,
    kSubRect,
    kConvert,
  };

  Operation operation;
  std::array<int32_t, 4> parameters = {};

  friend bool operator<(const DerivedImageKey& a, const DerivedImageKey& b) {
    return a.operation != b.operation ? a.operation < b.operation : a.parameters < b.parameters;
  }
};

/// A picture with rows packed from top to bottom, and a cache of the images derived from it.
///
/// Images may share a buffer; writing through one of them gives it a private copy first. Writing
/// also makes all that was derived from the image stale, to be recomputed when next asked for. A
/// derived image that a caller still holds is never overwritten, and outlives its source.
///
/// Handles may pass between threads, but an image and those derived from it are used by one thread
/// at a time. That goes for the const operations too, when they fill the cache.
class Image final : public RefCounted {
 public:
  /// An image with a buffer of its own, holding a copy of `data`, or uninitialised if that is null.
  /// Never null, but without data when bufferSize() is 0 or memory has run out.
  static ImagePtr create(const void* data, int width, int height, media::PixelFormat format);

  /// An image over the caller's bufferSize() bytes, which need no alignment and are neither copied
  /// nor freed. They must outlive the image and its conversions, which may share them.
  static ImagePtr wrap(void* data, int width, int height, media::PixelFormat format);

  /// For makeRef(); use the factories.
  Image(media::PixelFormat format, RefPtr<ImageBuffer> buffer);
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  /// A deep copy with an empty cache. It has no data if this image has none.
  ImagePtr clone() const;

  media::PixelFormat format() const { return mFormat; }
  Size size() const { return mBuffer->size(); }
  int width() const { return size().width; }
  int height() const { return size().height; }

  /// Null when the image has no data.
  const uint8_t* data() const { return mBuffer->data(); }
  /// The first width x height bytes; three nulls when the image has no data.
  PixelRange pixelRange() const;

  /// The pixels for writing, copied first if the buffer is shared. Marks the image modified. Null
  /// when the image has no data, or when there is no memory for the copy; it then keeps its pixels.
  uint8_t* writableData();
  /// Makes this image and everything derived from it stale.
  void markModified();
  /// Takes the size and pixels of `other` without copying, and keeps its own format. Does nothing
  /// if `other` is null or has too few bytes for that format.
  void shareBuffer(const Image* other);

  /// pyramidLevelCount() and pyramidLevelCountForArea() of this image.
  int pyramidLevels(int minWidth, int minHeight) const;
  int pyramidLevelsForArea(int minArea) const;

  // The derived images. Each is null when the image has no data, when the operation does not take
  // its format, or when a side of the result would lie outside 1 to 65535.

  /// Shares this image's buffer when `format` is its own, or is GRAY8 and the image begins with a
  /// luma plane.
  [[nodiscard]] ImagePtr converted(media::PixelFormat format) const;

  /// This image itself if gradient() and integral() take its format, else its GRAY8 conversion.
  [[nodiscard]] ImagePtr withLuma() const;

  /// For RGBA32, BGRA32, ARGB32, GRAY8, YVU9, YUV420P and YUV420SP. Halves round down. Doubling
  /// YUV420SP gives GRAY8.
  [[nodiscard]] ImagePtr halved(ImageInterpolationFlag flag) const;
  [[nodiscard]] ImagePtr doubled(ImageInterpolationFlag flag) const;

  /// This image itself for 0, else halved `n` times by 2 x 2 means or doubled `-n` times by
  /// replication.
  [[nodiscard]] ImagePtr level(int n) const;

  /// For the formats of halved() and the two _WIDE ones, whose sides must be 2 or more. The
  /// bilinear flags start from the pyramid level that suits the side that changes most: an extreme
  /// change of aspect blurs the other side, and gives null if nothing is left of it at that level.
  [[nodiscard]] ImagePtr rescaled(int width, int height, AspectMode mode = AspectMode::kExact,
                                  ImageInterpolationFlag flag = INTERPOLATION_DEFAULT) const;
  /// Both sides are multiplied by `factor` and rounded.
  [[nodiscard]] ImagePtr rescaledBy(ImageInterpolationFlag flag, float factor) const;

  /// What lies inside `rect`, given in this image's pixels, at a pyramid level. A rectangle that
  /// covers the image gives level() itself; any other needs RGBA32, BGRA32, GRAY8, YVU9 or one of
  /// the four YUV420 formats. Null when nothing lies inside, or when the image has a side above
  /// 32767, which a Rect cannot hold.
  [[nodiscard]] ImagePtr subImage(const Rect& rect, int pyramidLevel = 0) const;

  /// The Sobel responses of GRAY8, or of the luma of YVU9, YUV420P or YUV420SP: a GRAY32 image of
  /// int16_t pairs (gx, gy), zero on its border. Null below 3 x 3 pixels.
  [[nodiscard]] ImagePtr gradient() const;

  /// The summed-area table, for the formats of gradient(): a GRAY32 image of uint32_t, 2 * radius
  /// + 1 wider and higher than this one. Entry (X, Y) sums the pixels with x < X - radius and
  /// y < Y - radius, so a box of that radius about any pixel needs no bounds test. A negative
  /// radius gives a table of this image's size that sums x <= X and y <= Y.
  [[nodiscard]] ImagePtr integral(int radius) const;

  /// Keeps `data` with this image under `key`; null removes it. False, and nothing is stored, when
  /// `data` is this image or holds it in its cache at any depth.
  bool storeCachedData(ImagePtr data, int key) const;
  /// What was stored under `key`, even if this image has been modified since.
  [[nodiscard]] ImagePtr cachedData(int key) const;

 private:
  struct Request;

  ImagePtr self() const;
  bool reaches(const Image& other) const;
  bool isReusable() const;
  void reshape(media::PixelFormat format, int width, int height);

  template <ImageFunctor Functor>
  ImagePtr findOrRefresh(const Request& request, const Functor& functor) const;
  ImagePtr cachedRescale(int width, int height, ImageInterpolationFlag flag) const;
  ImagePtr cachedSubRect(const Rect& rect) const;

  media::PixelFormat mFormat;
  RefPtr<ImageBuffer> mBuffer;  ///< Never null.
  bool mStale = true;           ///< Matters only while a cache holds the image.
  mutable std::map<DerivedImageKey, ImagePtr> mDerived;
};

/// An image with uninitialised pixels of its own.
inline ImagePtr blankImage(int width, int height, media::PixelFormat format) {
  return Image::create(nullptr, width, height, format);
}

/// How many pyramid levels, the full size included, are wider than `minWidth` or higher than
/// `minHeight`. A negative minimum leaves its axis out.
int pyramidLevelCount(int width, int height, int minWidth, int minHeight);

/// How many pyramid levels, the full size included, have more than `minArea` pixels. 0 when either
/// area is below 1.
int pyramidLevelCountForArea(int64_t area, int minArea);

}  // namespace vopa
