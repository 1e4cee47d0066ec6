/*
 * Chooses a kernel by pixel format, flag and size ratio. rescale() settles empty and equal sizes
 * first, then hands the image to the function for its format; true means that the target is
 * written, false sends the image on to sampleNearest(). Exact halving and doubling mostly have
 * paths of their own ahead of general interpolation. Chroma planes are located from the format and
 * the image size, so the pointers must be to whole images.
 */
#include "vision/image/rescale/rescale.h"

#include <cstring>

#include "base/core/Logger.h"
#include "vision/image/rescale/bilinear.h"
#include "vision/image/rescale/box.h"
#include "vision/image/rescale/nearest.h"

// Each try...() below applies the kernel that a flag asks for, or returns false to have nearest
// sampling done instead.

namespace vopa {
namespace {

using namespace media;

// Lies between 0, where the filter gives way to the 2 x 2 mean, and 1, from which edges are no
// longer kept.
constexpr float kHalvingSigma = 0.5f;

/// There is nothing to interpolate between in a plane with a side of 1.
void interpolateGray(const PlanePair& planes) {
  // resizeBilinearGray() would fill a target one pixel wide or high with 0. Empty planes also go
  // to nearestResample(), which skips them.
  if (planes.sidesReach(2)) {
    resizeBilinearGray(planes);
  } else {
    nearestResample(planes, FORMAT_GRAY8);
  }
}

void sampleNearest(const PlanePair& images, PixelFormat format) {
  // Replication works on a single plane, so YUV images go to nearestResample() even when they
  // double.
  if (images.doubles() && format == FORMAT_GRAY8) {
    Matrix<uint8_t> target = images.targetView<uint8_t>();
    upscaleGray2x(images.sourceView<uint8_t>(), target);
  } else if (images.doubles() && isFormatInFamily(FAMILY_RGB32, format)) {
    Matrix<Pixel32> target = images.targetView<Pixel32>();
    upscalePixels2x(images.sourceView<Pixel32>(), target);
  } else {
    nearestResample(images, format);
  }
}

template <class Sample>
bool tryBox(const PlanePair& images, ImageInterpolationFlag flag) {
  Matrix<Sample> target = images.targetView<Sample>();
  if (flag == INTERPOLATION_BOX) return boxDownscale(images.sourceView<Sample>(), target);
  return flag == INTERPOLATION_BOX_STEP2 &&
         boxDownscalePow2(images.sourceView<Sample>(), target, true);
}

bool tryPixels(const PlanePair& images, PixelFormat format, ImageInterpolationFlag flag) {
  if (flag != INTERPOLATION_BILINEAR) return tryBox<Pixel32>(images, flag);

  // Halving is tested before sidesReach(2) because 2 x 2 blocks can give a target of side 1, which
  // resizeBilinearRGBA() would leave unwritten. Alpha is averaged when halving and copied when
  // sampling, but becomes 255 on the last path.
  if (images.halves()) {
    Matrix<Pixel32> target = images.targetView<Pixel32>();
    halveRGBA(images.sourceView<Pixel32>(), target);
  } else if (images.doubles() || !images.sidesReach(2)) {
    sampleNearest(images, format);
  } else {
    resizeBilinearRGBA(images, componentIndex(format, COMPONENT_ALPHA));
  }
  return true;
}

bool tryGray(const PlanePair& images, ImageInterpolationFlag flag) {
  if (flag != INTERPOLATION_BILINEAR && flag != INTERPOLATION_HALVING) {
    return tryBox<uint8_t>(images, flag);
  }

  // For other ratios this flag acts like bilinear.
  if (images.halves() && flag == INTERPOLATION_HALVING) {
    Matrix<uint8_t> target = images.targetView<uint8_t>();
    return downscale2xEdgePreserving(images.sourceView<uint8_t>(), target, kHalvingSigma);
  }
  if (images.halves()) {
    downscaleGrayPow2(images.source, images.target, images.sourceSize, 1);
  } else if (images.doubles()) {
    sampleNearest(images, FORMAT_GRAY8);
  } else {
    interpolateGray(images);
  }
  return true;
}

bool tryYuv(const PlanePair& images, PixelFormat format, ImageInterpolationFlag flag) {
  if (flag == INTERPOLATION_BOX && format == FORMAT_YUV420SP) return boxDownscaleYUV420SP(images);
  if (flag == INTERPOLATION_BOX && format == FORMAT_YUV420P) return boxDownscaleYUV420P(images);
  // Box reduction of YVU9 ends here too, and so goes to nearest sampling.
  if (flag != INTERPOLATION_BILINEAR) return false;

  if (images.halves()) {
    halvePlanarYuv(images.source, images.target, images.sourceSize, format);
  } else if (format == FORMAT_YUV420SP) {
    resizeBilinearYUV420SP(images);
  } else {
    // A chroma plane that keeps its size comes out as a copy.
    for (size_t i = 0; i < 3; ++i) interpolateGray(images.plane(format, i));
  }
  return true;
}

void halveChromaPlane(const PlanePair& chroma) {
  // Also guards the remainders below against a zero divisor.
  if (chroma.empty()) return;
  const bool divides = chroma.sourceSize.width % chroma.targetSize.width == 0 &&
                       chroma.sourceSize.height % chroma.targetSize.height == 0;
  // Tested before halves(), which rounds down and would accept 5 to 2, leaving a column unread. A
  // 1 x 1 plane that keeps its size divides evenly without halving, and nearest sampling copies
  // it.
  if (!divides) {
    interpolateGray(chroma);
  } else if (chroma.halves()) {
    downscaleGrayPow2(chroma.source, chroma.target, chroma.sourceSize, 1);
  } else {
    nearestResample(chroma, FORMAT_GRAY8);
  }
}

/// The kernels skip a chroma plane that the source does not have.
void fillMissingChroma(const PlanePair& images, PixelFormat format) {
  const PlanePair chroma = images.plane(format, 1);
  if (!chroma.empty()) return;
  // Twice the area covers two chroma planes that follow each other, or one plane of pairs. When it
  // is the target that has no chroma, the length is 0.
  std::memset(chroma.target, kNeutralChroma, 2 * chroma.targetSize.area());
}

}  // namespace

void rescale(const uint8_t* source, uint8_t* target, Size sourceSize, Size targetSize,
             PixelFormat format, ImageInterpolationFlag flag) {
  const PlanePair images = {source, target, sourceSize, targetSize};
  if (images.empty()) return;
  // Comes before the switch, so the flag has no effect here and formats that the switch ignores
  // are copied too.
  if (sourceSize == targetSize) {
    std::memcpy(target, source, bufferSize(format, sourceSize.width, sourceSize.height));
    return;
  }

  // Affects the log alone: a request for nearest sampling takes the same way out of the switch,
  // without a message.
  const bool fallsBack = flag != INTERPOLATION_NEAREST;
  switch (format) {
    case FORMAT_RGBA32:
    case FORMAT_BGRA32:
    case FORMAT_ARGB32:
      if (tryPixels(images, format, flag)) return;
      if (fallsBack) VOPA_LOG_INFO("Not supported RGBA32 image scaling type, apply nearest\n");
      break;
    case FORMAT_GRAY8:
      if (tryGray(images, flag)) return;
      if (fallsBack) VOPA_LOG_INFO("Not supported grayscale image scaling type, apply nearest\n");
      break;
    case FORMAT_YVU9:
    case FORMAT_YUV420P:
    case FORMAT_YUV420SP:
      // Has to come before tryYuv(), since a kernel that succeeds returns at once and leaves the
      // empty plane as it is.
      fillMissingChroma(images, format);
      if (tryYuv(images, format, flag)) return;
      if (fallsBack && format == FORMAT_YUV420SP) {
        VOPA_LOG_INFO("ImageInterpolationFlag (%d) for FORMAT_YUV420SP scaling. Nearest is used\n",
                      flag);
      }
      break;
    default:
      return;
  }
  sampleNearest(images, format);
}

void halvePlanarYuv(const uint8_t* source, uint8_t* target, Size sourceSize, PixelFormat format) {
  if (format == FORMAT_YUV420SP) return downscalePow2YUV420SP(source, target, sourceSize, 1);

  const PlanePair images = {
      source, target, sourceSize, {sourceSize.width / 2, sourceSize.height / 2}};
  downscaleGrayPow2(source, target, sourceSize, 1);
  // The chroma sizes follow from the layouts of the two images and need not halve exactly, so the
  // kernel is picked for each plane.
  halveChromaPlane(images.plane(format, 1));
  halveChromaPlane(images.plane(format, 2));
}

}  // namespace vopa
