/*
 * Renders one image into another through a 3 x 3 transform, with either sampling mode on one path.
 * warpImage() checks the formats, gets the source in the target's format, asks the target for
 * writable pixels and then hands the planes to the kernels. The source has to be settled before
 * the target is opened for writing, since the two may share pixels.
 */
#include "vision/image/ImageWarp.h"

#include "base/core/Logger.h"
#include "vision/image/WarpKernels.h"

/// Both warps log under one name.
#define LOG_WARP_ERROR(...) VOPA_LOG_ERROR_AT(__FILE__, __LINE__, "imageWarp", __VA_ARGS__)

namespace vopa {
namespace {

using namespace media;

/// `source` in the target's format, in pixels that writing the target leaves alone.
RefPtr<const Image> readableAs(const Image& source, const Image& target) {
  const RefPtr<const Image> pixels = source.format() == target.format()
                                         ? RefPtr<const Image>(&source)
                                         : RefPtr<const Image>(source.converted(target.format()));
  // The target itself can turn up here, as the source or as its cached conversion, and would be
  // overwritten while being read, so a clone is sampled. Another image that shares the target's
  // buffer needs no clone: its reference makes writableData() copy.
  return pixels.get() == &target ? RefPtr<const Image>(target.clone()) : pixels;
}

void renderPlanes(const Image& source, uint8_t* pixels, const ImageLayout& to,
                  const Matrix3x3& sourceToTarget, uint32_t fill, WarpSampling sampling) {
  // The source is already in the target's format, so both layouts have the same planes in the same
  // order.
  const ImageLayout from = planeLayout(source.format(), source.width(), source.height());
  if (isFormatInFamily(FAMILY_RGB32, source.format())) {
    Matrix<Pixel32> target = planeView<Pixel32>(pixels, to[0]);
    warpPlanes({{planeView<const Pixel32>(source.data(), from[0]), target}}, sourceToTarget, fill,
               sampling);
    return;
  }

  const auto plane = [&](size_t i) { return planeView<const uint8_t>(source.data(), from[i]); };
  // Keeps the low byte: 0x00000180 fills with 0x80.
  const auto fillByte = static_cast<uint8_t>(fill);
  Matrix<uint8_t> luma = planeView<uint8_t>(pixels, to[0]);
  warpPlanes({{plane(0), luma}}, sourceToTarget, fillByte, sampling);
  if (source.format() == FORMAT_YUV420P) {
    // The chroma deliberately takes the same fill, not the neutral 128: callers see that colour.
    Matrix<uint8_t> blue = planeView<uint8_t>(pixels, to[1]);
    Matrix<uint8_t> red = planeView<uint8_t>(pixels, to[2]);
    warpPlanes({{plane(1), blue}, {plane(2), red}}, sourceToTarget, fillByte, sampling);
  }
}

bool warpImage(const Image& source, Image& target, const Matrix3x3& sourceToTarget, int32_t fill,
               WarpSampling sampling) {
  const size_t area = source.size().area();
  if (area == 0 || source.format() == FORMAT_UNKNOWN || target.format() == FORMAT_UNKNOWN) {
    LOG_WARP_ERROR("Failed, src.area() = %i, srcFormat = %i, outFormat = %i\n",
                   static_cast<int>(area), source.format(), target.format());
    return false;
  }
  // Only the target's format matters here; the source merely has to convert to it.
  if (!isWarpable(target.format())) {
    LOG_WARP_ERROR("Not supported format");
    return false;
  }

  const RefPtr<const Image> readable = readableAs(source, target);
  // Opening the target comes last, so a source that cannot be read leaves it unmarked as well as
  // unchanged.
  uint8_t* pixels = readable && readable->data() ? target.writableData() : nullptr;
  if (!pixels) {
    LOG_WARP_ERROR("Failed");
    return false;
  }
  renderPlanes(*readable, pixels, planeLayout(target.format(), target.width(), target.height()),
               sourceToTarget, static_cast<uint32_t>(fill), sampling);
  return true;
}

}  // namespace

bool isWarpable(PixelFormat format) {
  return format == FORMAT_GRAY8 || format == FORMAT_YUV420P || format == FORMAT_RGBA32 ||
         format == FORMAT_BGRA32 || format == FORMAT_ARGB32;
}

bool imageWarp(const Image& source, Image& target, const Matrix3x3& sourceToTarget, int32_t fill) {
  return warpImage(source, target, sourceToTarget, fill, WarpSampling::kBilinear);
}

bool imageWarpNearest(const Image& source, Image& target, const Matrix3x3& sourceToTarget,
                      int32_t fill) {
  return warpImage(source, target, sourceToTarget, fill, WarpSampling::kNearest);
}

}  // namespace vopa
