// The operations of Image that go through its cache of derived images.

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "base/math/saturate.h"
#include "vision/image/Image.h"
#include "vision/image/ImageFunctors.h"

namespace vopa {
namespace {

using namespace media;
using Operation = DerivedImageKey::Operation;

bool isOneOf(PixelFormat format, std::initializer_list<PixelFormat> formats) {
  return std::find(formats.begin(), formats.end(), format) != formats.end();
}

bool isFilterable(PixelFormat format) {
  return isOneOf(format, {FORMAT_GRAY8, FORMAT_YVU9, FORMAT_YUV420P, FORMAT_YUV420SP});
}

bool isHalvable(PixelFormat format) {
  return isFilterable(format) || isOneOf(format, {FORMAT_RGBA32, FORMAT_BGRA32, FORMAT_ARGB32});
}

bool isRescalable(PixelFormat format) {
  return isHalvable(format) || isFormatInFamily(FAMILY_YUV420, format);
}

bool isCuttable(PixelFormat format) { return isRescalable(format) && format != FORMAT_ARGB32; }

}  // namespace

/// A cache entry, and the image that belongs there.
struct Image::Request {
  DerivedImageKey key;
  PixelFormat format;
  int width;
  int height;
  bool sharesBuffer = false;  ///< The producer hands the source's buffer to its target.
};

ImagePtr Image::self() const { return ImagePtr(const_cast<Image*>(this)); }

// Searches the caches depth first. storeCachedData relies on this to refuse an image that leads
// back to its new owner, since such a ring would keep itself alive and make this recursion
// endless.
bool Image::reaches(const Image& other) const {
  return this == &other || std::any_of(mDerived.begin(), mDerived.end(), [&](const auto& entry) {
           return entry.second->reaches(other);
         });
}

/// Whether this cached image can be handed out as it is, or recomputed without anybody noticing.
bool Image::isReusable() const { return (!mStale || refCount() <= 1) && mBuffer->refCount() <= 1; }

void Image::reshape(PixelFormat format, int width, int height) {
  mStale = true;
  mDerived.clear();
  mFormat = format;
  mBuffer->reshape(format, {width, height});
}

// Common path of the cached operations. A reusable entry that is fresh is returned as it is, and a
// stale one is recomputed in place; otherwise a new image takes over the entry, while holders of
// the old one keep theirs. The key must tell apart requests that give different results for the
// same source.
template <ImageFunctor Functor>
ImagePtr Image::findOrRefresh(const Request& request, const Functor& functor) const {
  if (!data() || bufferSize(request.format, request.width, request.height) == 0) return nullptr;

  ImagePtr result;
  const auto entry = mDerived.find(request.key);
  if (entry != mDerived.end() && entry->second->isReusable()) {
    result = entry->second;
    // Some keys leave the size out: that of halved holds just the flag, so after the source has
    // changed its size the entry found may still have the old one.
    if (result->size() != Size(request.width, request.height) ||
        result->format() != request.format || !result->data()) {
      result->reshape(request.format, request.width, request.height);
    }
    if (!result->mStale) return result;
  } else if (request.sharesBuffer) {
    result = wrap(nullptr, request.width, request.height, request.format);
  } else {
    result = blankImage(request.width, request.height, request.format);
  }

  // A wrapped target has no pixels until the functor hands it the buffer, so the check applies to
  // allocated ones alone.
  if (!request.sharesBuffer && !result->data()) return nullptr;
  // After a failure a new image is not stored and a cached one is still marked stale, so the next
  // call computes again.
  if (!functor.calculate(*this, *result)) return nullptr;
  result->mStale = false;
  mDerived.insert_or_assign(request.key, result);
  return result;
}

ImagePtr Image::converted(PixelFormat format) const {
  return findOrRefresh({{Operation::kConvert, {mFormat, format}},
                        format,
                        width(),
                        height(),
                        ConvertFunctor::sharesBuffer(mFormat, format)},
                       ConvertFunctor{});
}

ImagePtr Image::withLuma() const {
  // The filterable formats begin with their luma plane, so such an image serves as it is, without
  // a copy; the result may therefore still carry chroma planes.
  return data() && isFilterable(mFormat) ? self() : converted(FORMAT_GRAY8);
}

ImagePtr Image::halved(ImageInterpolationFlag flag) const {
  if (!isHalvable(mFormat)) return nullptr;
  return findOrRefresh({{Operation::kHalve, {flag}}, mFormat, width() / 2, height() / 2},
                       ScaleFunctor{flag});
}

ImagePtr Image::doubled(ImageInterpolationFlag flag) const {
  if (!isHalvable(mFormat)) return nullptr;
  // Deliberately luma only: motion estimation, which asks for these levels, reads nothing else.
  const PixelFormat format = mFormat == FORMAT_YUV420SP ? FORMAT_GRAY8 : mFormat;
  return findOrRefresh({{Operation::kDouble, {flag}}, format, 2 * width(), 2 * height()},
                       ScaleFunctor{flag});
}

ImagePtr Image::level(int n) const {
  ImagePtr image = self();
  // Each step is cached in the image it was made from, so level 2 hangs on level 1, and asking for
  // level 3 later adds one halving. A step that fails ends the loop with null.
  for (; image && n > 0; --n) image = image->halved(INTERPOLATION_BILINEAR);
  for (; image && n < 0; ++n) image = image->doubled(INTERPOLATION_NEAREST);
  return image;
}

ImagePtr Image::cachedRescale(int width, int height, ImageInterpolationFlag flag) const {
  if (!isRescalable(mFormat)) return nullptr;
  // Resolved before the key is built, so that the default and the flag it stands for share one
  // entry.
  if (flag == INTERPOLATION_DEFAULT) flag = defaultInterpolationFlag;
  return findOrRefresh({{Operation::kRescale, {width, height, flag}}, mFormat, width, height},
                       RescaleFunctor{flag});
}

ImagePtr Image::rescaled(int width, int height, AspectMode mode,
                         ImageInterpolationFlag flag) const {
  if (mode == AspectMode::kFit || mode == AspectMode::kCover) {
    // Single precision on purpose: 640 x 480 fits into 160 as 120 rows, but as 119 in double.
    const float aspect = static_cast<float>(size().width) / static_cast<float>(size().height);
    const float wanted = static_cast<float>(width) / static_cast<float>(height);
    // For 640 x 480 and a wanted 240 x 240, kFit keeps the width and gives 240 x 180, while kCover
    // keeps the height and gives 320 x 240.
    const bool keepsWidth = (aspect > wanted) == (mode == AspectMode::kFit);
    if (aspect != wanted && keepsWidth) {
      height = saturateCast<int>(static_cast<float>(width) / aspect);
    } else if (aspect != wanted) {
      width = saturateCast<int>(aspect * static_cast<float>(height));
    }
  }
  return cachedRescale(width, height, flag);
}

ImagePtr Image::rescaledBy(ImageInterpolationFlag flag, float factor) const {
  const auto scaled = [factor](int side) {
    return saturateCast<int>(static_cast<float>(side) * factor + 0.5f);
  };
  return cachedRescale(scaled(width()), scaled(height()), flag);
}

ImagePtr Image::cachedSubRect(const Rect& rect) const {
  if (!isCuttable(mFormat)) return nullptr;
  const DerivedImageKey key = {Operation::kSubRect, {rect.left, rect.top, rect.right, rect.bottom}};
  return findOrRefresh({key, mFormat, rect.width(), rect.height()}, SubRectFunctor{rect});
}

ImagePtr Image::subImage(const Rect& rect, int pyramidLevel) const {
  const Rect whole = Rect::fromSize(size());
  const Rect part = Rect::intersection(rect, whole);
  if (part.isEmpty()) return nullptr;
  if (part == whole) return level(pyramidLevel);

  if (pyramidLevel <= 0) {
    const ImagePtr cut = cachedSubRect(part);
    return cut ? cut->level(pyramidLevel) : nullptr;
  }
  // Reducing first lets different cuts share the cached levels. The edges round down, so 11 to 50
  // becomes 5 to 25 at level 1.
  const ImagePtr reduced = level(pyramidLevel);
  if (!reduced) return nullptr;
  return reduced->cachedSubRect({part.left >> pyramidLevel, part.top >> pyramidLevel,
                                 part.right >> pyramidLevel, part.bottom >> pyramidLevel});
}

ImagePtr Image::gradient() const {
  if (!isFilterable(mFormat)) return nullptr;
  return findOrRefresh({{Operation::kGradient}, FORMAT_GRAY32, width(), height()},
                       GradientFunctor{});
}

ImagePtr Image::integral(int radius) const {
  if (!isFilterable(mFormat) || radius > kMaxImageSide) return nullptr;
  // Matches the table width of computeIntegralImage for a border equal to the radius: with 3, an
  // image 640 wide needs 640 + 7 = 647 columns.
  const int border = radius < 0 ? 0 : 2 * radius + 1;
  return findOrRefresh(
      {{Operation::kIntegral, {radius}}, FORMAT_GRAY32, width() + border, height() + border},
      IntegralFunctor{radius});
}

bool Image::storeCachedData(ImagePtr data, int key) const {
  // Under an operation of its own, a caller's key cannot collide with the parameters of a computed
  // image.
  const DerivedImageKey entry = {Operation::kStoredData, {key}};
  if (!data) {
    mDerived.erase(entry);
    return true;
  }
  if (data->reaches(*this)) return false;
  mDerived.insert_or_assign(entry, std::move(data));
  return true;
}

ImagePtr Image::cachedData(int key) const {
  const auto entry = mDerived.find({Operation::kStoredData, {key}});
  return entry == mDerived.end() ? nullptr : entry->second;
}

}  // namespace vopa
