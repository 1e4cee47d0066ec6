#include "vision/image/ImageFunctors.h"

#include <algorithm>
#include <cstring>

#include "base/core/Logger.h"
#include "vision/image/GrayKernels.h"
#include "vision/image/convert/ImageConverters.h"
#include "vision/image/rescale/rescale.h"

namespace vopa {
namespace {

using namespace media;

/// The pyramid level of `source` that brings the side that changes most within an octave of
/// `target`.
int nearestLevel(const Image& source, const Image& target) {
  if (source.width() < target.width()) {
    return 1 - target.pyramidLevels(source.width(), source.height());
  }
  return std::max(source.pyramidLevels(target.width(), target.height()) - 1, 0);
}

/// The image that the kernel for `flag` starts from.
ImagePtr prescaled(const Image& source, const Image& target, ImageInterpolationFlag flag) {
  const int level = nearestLevel(source, target);
  if (flag == INTERPOLATION_PRESCALED_BILINEAR && level >= 2) {
    return source.rescaled(source.width() >> level, source.height() >> level, AspectMode::kExact,
                           INTERPOLATION_NEAREST);
  }
  const bool usesPyramid = flag == INTERPOLATION_BILINEAR || flag == INTERPOLATION_HALVING;
  const bool wouldLoseChroma = level < 0 && source.format() == FORMAT_YUV420SP;
  return source.level(usesPyramid && !wouldLoseChroma ? level : 0);
}

/// Why `rect` cannot be copied from an image of size `source` to one of size `target`, or null.
const char* subRectRefusal(const Rect& rect, Size source, Size target) {
  // Sides that a Rect cannot hold come out negative here.
  const Rect from = Rect::fromSize(source);
  const Rect to = Rect::fromSize(target);
  if (rect.size() != target) return "subRect size not equal destination size";
  if (rect.left < 0 || rect.top < 0 || rect.right > from.right || rect.bottom > from.bottom) {
    return "subRect bounds out of src rect";
  }
  if (from.right < 0 || from.bottom < 0) return "src size for subRect is negative";
  if (to.right < 0 || to.bottom < 0) return "dst size for subRect is negative";
  return nullptr;
}

/// Fills the plane `to` from the samples of the plane `from` that begin at `column` and `row`.
void copyWindow(const uint8_t* source, const PlaneLayout& from, int column, int row,
                uint8_t* target, const PlaneLayout& to) {
  const size_t origin =
      from.offset + row * from.rowBytes() + static_cast<size_t>(column) * from.bytesPerSample;
  for (int y = 0; y < to.height; ++y) {
    std::memcpy(target + to.offset + y * to.rowBytes(), source + origin + y * from.rowBytes(),
                to.rowBytes());
  }
}

/// Zeros above and to the left of the sums; below and to the right they stop growing.
void completeIntegralBorder(Matrix<uint32_t>& table, int radius) {
  const int lastRow = table.rows() - radius - 1;
  const int lastColumn = table.cols() - radius - 1;
  std::fill(table.row(0), table.row(radius + 1), 0);
  for (int y = radius + 1; y <= lastRow; ++y) {
    uint32_t* row = table.row(y);
    std::fill_n(row, radius + 1, 0);
    std::fill_n(row + lastColumn + 1, radius, row[lastColumn]);
  }
  for (int y = lastRow + 1; y < table.rows(); ++y) {
    std::copy_n(table.row(lastRow), table.cols(), table.row(y));
  }
}

}  // namespace

bool ConvertFunctor::sharesBuffer(PixelFormat source, PixelFormat target) {
  // The Lab formats count as luma-first, but interleave their lightness with the colour.
  const bool beginsWithLumaPlane =
      isFormatInFamily(FAMILY_LUMA_FIRST, source) && source != FORMAT_Lab && source != FORMAT_Lab32;
  return source == target || (target == FORMAT_GRAY8 && beginsWithLumaPlane);
}

bool ConvertFunctor::calculate(const Image& source, Image& target) const {
  if (sharesBuffer(source.format(), target.format())) {
    target.shareBuffer(&source);
    return true;
  }
  if (target.format() == FORMAT_Lab32) {
    // No converter writes the spare byte.
    std::memset(target.writableData(), 0,
                bufferSize(FORMAT_Lab32, target.width(), target.height()));
  }
  return convert(&source, &target);
}

bool ScaleFunctor::calculate(const Image& source, Image& target) const {
  rescale(source.data(), target.writableData(), source.size(), target.size(), target.format(),
          flag);
  return true;
}

bool RescaleFunctor::calculate(const Image& source, Image& target) const {
  if (hasWideChroma(target.format())) {
    const PixelFormat format =
        target.format() == FORMAT_YUV420P_WIDE ? FORMAT_YUV420P : FORMAT_YUV420SP;
    const ImagePtr narrowSource = source.converted(format);
    const ImagePtr narrowTarget = blankImage(target.width(), target.height(), format);
    return narrowSource && narrowTarget->data() && calculate(*narrowSource, *narrowTarget) &&
           convert(narrowTarget.get(), &target);
  }
  const ImagePtr start = prescaled(source, target, flag);
  const ScaleFunctor lastStep = {flag == INTERPOLATION_PRESCALED_BILINEAR ? INTERPOLATION_BILINEAR
                                                                          : flag};
  return start && lastStep.calculate(*start, target);
}

bool SubRectFunctor::calculate(const Image& source, Image& target) const {
  if (source.format() != target.format()) return false;
  if (const char* refusal = subRectRefusal(rect, source.size(), target.size())) {
    VOPA_LOG_ERROR("%s", refusal);
    return false;
  }

  const ImageLayout from = planeLayout(source.format(), source.width(), source.height());
  const ImageLayout to = planeLayout(target.format(), target.width(), target.height());
  uint8_t* pixels = target.writableData();
  for (size_t i = 0; i < to.size(); ++i) {
    // Wide chroma rounds its origin up like its size, as far as the plane has room for both.
    const int bias = i > 0 && hasWideChroma(source.format()) ? 1 : 0;
    const int column = std::min((rect.left + bias) >> to[i].shiftX, from[i].width - to[i].width);
    const int row = std::min((rect.top + bias) >> to[i].shiftY, from[i].height - to[i].height);
    copyWindow(source.data(), from[i], column, row, pixels, to[i]);
  }
  return true;
}

bool GradientFunctor::calculate(const Image& source, Image& target) const {
  Matrix<int16_t> pairs(reinterpret_cast<int16_t*>(target.writableData()), target.height(),
                        2 * target.width());
  return sobelGradients({source.data(), source.height(), source.width()}, pairs);
}

bool IntegralFunctor::calculate(const Image& source, Image& target) const {
  Matrix<uint32_t> table(reinterpret_cast<uint32_t*>(target.writableData()), target.height(),
                         target.width());
  computeIntegralImage(source.data(), table.data(), source.height(), source.width(), radius);
  if (radius >= 0) completeIntegralBorder(table, radius);
  return true;
}

}  // namespace vopa
