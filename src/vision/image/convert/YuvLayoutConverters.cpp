/*
 * Converts between luma/chroma formats without passing through RGB. The kernels defined here carry
 * the luma over and then fill the target's chroma grid, either by moving samples or by computing
 * each one from source samples at the same place. The converters guard them: where checks are
 * chained, hasImages() comes first because later ones read both images. The YCbCr converters reuse
 * the shared planar kernels with codecs that leave the colour space alone.
 */
#include "vision/image/convert/YuvLayoutConverters.h"

#include <algorithm>

#include "vision/image/convert/Conversion.h"
#include "vision/image/convert/pixelCodecs.h"
#include "vision/image/convert/planarKernels.h"

namespace vopa {
namespace {

using namespace conversion;
using namespace media;

constexpr int kYvu9Block = kYvu9.blockWidth;

/// Sets every chroma sample of `target` to `sampleAt(x, y)`.
template <Sampling kSampling, class Function>
void generateChroma(Target target, Function sampleAt) {
  // `sampleAt` gets target coordinates, which each caller scales to its own source grid.
  const TargetChroma<kSampling> chroma(target);
  for (int y = 0; y < chroma.height(); ++y) {
    for (int x = 0; x < chroma.width(); ++x) chroma.store(x, y, sampleAt(x, y));
  }
}

/// Between two 4:2:0 formats. The samples that only a wide target has repeat their neighbours.
template <Sampling kFrom, Sampling kTo>
void rearrange420(Source source, Target target) {
  copyLuma(source, target);
  const SourceChroma<kFrom> from(source);
  const TargetChroma<kTo> to(target);
  // The grids differ only at odd sides. For 5 x 5 pixels the plain grid is 2 x 2 and the wide one
  // 3 x 3: going wide, column 2 repeats column 1; going plain, the third column and row are not
  // read.
  const int sharedWidth = std::min(from.width(), to.width());
  for (int y = 0; y < to.height(); ++y) {
    // Repeats the last source row where only the target has one. Without a source row this would
    // be -1; the sides of at least 2 that changeRounding() asks for prevent that.
    const int row = std::min(y, from.height() - 1);
    for (int x = 0; x < sharedWidth; ++x) to.store(x, y, from.load(x, row));
    if (sharedWidth < to.width()) to.store(sharedWidth, y, from.loadNearest(sharedWidth, row));
  }
}

// One YVU9 sample covers 2 x 2 samples of 4:2:0. At the edges loadNearest() repeats the last
// sample instead of reading past the grid. The bias of 2 rounds to nearest: 10, 10, 11, 11 give 44
// / 4 = 11.
void reduce420ToYvu9(Source source, Target target) {
  copyLuma(source, target);
  const SourceChroma<kYuv420SP> from(source);
  generateChroma<kYvu9>(target, [from](int x, int y) {
    const Chroma upper = from.loadNearest(2 * x, 2 * y) + from.loadNearest(2 * x + 1, 2 * y);
    const Chroma lower =
        from.loadNearest(2 * x, 2 * y + 1) + from.loadNearest(2 * x + 1, 2 * y + 1);
    return mean(upper + lower, 4, 2);
  });
}

// Nothing is interpolated: along each axis target samples 0 and 1 take source sample 0, and 2 and
// 3 take sample 1.
void expandYvu9To420(Source source, Target target) {
  copyLuma(source, target);
  const SourceChroma<kYvu9> from(source);
  generateChroma<kYuv420SP>(target, [from](int x, int y) { return from.load(x / 2, y / 2); });
}

// Both formats halve the chroma width, so only rows are merged. The bias of 0 truncates: 10 and 11
// give 10.
void reduceYv16To420(Source source, Target target) {
  copyLuma(source, target);
  const SourceChroma<kYv16> from(source);
  generateChroma<kYuv420SP>(target, [from](int x, ptrdiff_t y) {
    return mean(from.load(x, 2 * y) + from.load(x, 2 * y + 1), 2, 0);
  });
}

void reduceYuy2To420(Source source, Target target) {
  // Luma is every second byte of the packed source, so copyLuma() would not do.
  for (size_t i = 0; i < target.count(); ++i) target.data[i] = source.data[2 * i];
  const size_t rowBytes = source.layout()[0].rowBytes();
  generateChroma<kYuv420SP>(target, [input = source.data, rowBytes](size_t x, size_t y) {
    // With rows of 8 bytes, sample (1, 1) has its group at 2 * 8 + 4 = 20, its cb at 21 and its cr
    // at 23.
    const uint8_t* group = input + 2 * y * rowBytes + 4 * x;
    return Chroma{.cb = group[1], .cr = group[3]};
  });
}

/// Between a 4:2:0 format and its wide form, in either direction.
template <Sampling kSampling>
bool changeRounding(const Image* source, Image* destination, const char* converter,
                    PixelFormat from, PixelFormat to, int sizeLine = __builtin_LINE(),
                    int formatLine = __builtin_LINE()) {
  // The name is passed in because __func__ would name this helper. The __builtin_LINE() defaults
  // likewise give the line of the call, unless the caller passes numbers.
  const Conversion call(source, destination, converter);
  return call.hasImages() && call.hasEqualSizes(2, sizeLine) &&
         call.require(source->format() == from && destination->format() == to, formatLine,
                      "srcImg->format() (%d) != media::FORMAT_%s || "
                      "dstImg->format() (%d) != media::FORMAT_%s\n",
                      source->format(), formatName(from), destination->format(), formatName(to)) &&
         call.run(from, to, rearrange420<kSampling, kSampling>);
}

/// The size check of the layout converters, whose messages differ in their punctuation.
bool hasTargetSize(const Conversion& call, const Image& source, const Image& destination, int line,
                   const char* conjunction, const char* ending) {
  // The images come as references, so hasImages() must have passed before the call. The
  // destination's size is reported as the expected one.
  return call.require(
      call.sizesMatch(), line,
      "srcImg->width() (%d) != width (%d) %s srcImg->height() (%d) != height (%d)%s",
      source.width(), destination.width(), conjunction, source.height(), destination.height(),
      ending);
}

// The caller picks the side: passing the smaller demands 4 of both, passing the larger demands it
// of one. An 8 x 2 image fails with the first and passes with the second.
bool spansYvu9Block(const Conversion& call, const Image& image, int side, int line) {
  return call.require(side >= kYvu9Block, line, "Too small width (%d) or height (%d)\n",
                      image.width(), image.height());
}

}  // namespace

bool convert_YUV420SP_to_YUV420P(const Image* source, Image* destination) {
  const Conversion call(source, destination, __func__);
  return call.hasImages() && hasTargetSize(call, *source, *destination, __LINE__, "or", "") &&
         call.run(FORMAT_YUV420SP, FORMAT_YUV420P, rearrange420<kYuv420SP, kYuv420P>);
}

bool convert_YUV420P_to_YUV420SP(const Image* source, Image* destination) {
  const Conversion call(source, destination, __func__);
  return call.hasImages() && hasTargetSize(call, *source, *destination, __LINE__, "or", "\n") &&
         call.run(FORMAT_YUV420P, FORMAT_YUV420SP, rearrange420<kYuv420P, kYuv420SP>);
}

bool convert_wideYUV420P_to_YUV420P(const Image* source, Image* destination) {
  return changeRounding<kYuv420P>(source, destination, __func__, FORMAT_YUV420P_WIDE,
                                  FORMAT_YUV420P, 4850, 4858);
}

bool convert_wideYUV420SP_to_YUV420SP(const Image* source, Image* destination) {
  return changeRounding<kYuv420SP>(source, destination, __func__, FORMAT_YUV420SP_WIDE,
                                   FORMAT_YUV420SP);
}

bool convert_YUV420P_to_wideYUV420P(const Image* source, Image* destination) {
  return changeRounding<kYuv420P>(source, destination, __func__, FORMAT_YUV420P,
                                  FORMAT_YUV420P_WIDE);
}

bool convert_YUV420SP_to_wideYUV420SP(const Image* source, Image* destination) {
  return changeRounding<kYuv420SP>(source, destination, __func__, FORMAT_YUV420SP,
                                   FORMAT_YUV420SP_WIDE);
}

// YccDecoder only attaches a block's chroma to each luma, so cb and cr repeat over 2 x 2 pixels
// without colour arithmetic.
bool convert_YUV420P_to_YCbCr(const Image* source, Image* destination) {
  const Conversion call(source, destination, __func__);
  return call.hasImages(Wording::kSrc, 2190) && call.hasEqualSizes(1, 2201) &&
         call.run(FORMAT_YUV420P, FORMAT_YCbCr, decodePlanar<kYuv420P, YccDecoder, YCbCr24>);
}

bool convert_YUV420SP_to_YCbCr(const Image* source, Image* destination) {
  const Conversion call(source, destination, __func__);
  return call.hasImages(Wording::kSrc, 2882) && call.hasEqualSizes(1, 2892) &&
         call.run(FORMAT_YUV420SP, FORMAT_YCbCr, decodePlanar<kYuv420SP, YccDecoder, YCbCr24>);
}

// Luma passes unchanged, since lumaOf() merely picks the field from a Ycc; chroma is averaged over
// each block.
bool convert_YCbCr_to_YUV420P(const Image* source, Image* destination) {
  const Conversion call(source, destination, __func__);
  return call.hasImages() && call.sizesMatch() &&
         call.run(FORMAT_YCbCr, FORMAT_YUV420P, encodePlanar<YCbCr24, kYuv420P>);
}

bool convert_YCbCr_to_YUV420SP(const Image* source, Image* destination) {
  const Conversion call(source, destination, __func__);
  return call.hasImages(Wording::kSrc, 2795) && call.sizesMatch() &&
         call.run(FORMAT_YCbCr, FORMAT_YUV420SP, encodePlanar<YCbCr24, kYuv420SP>);
}

bool convert_YUV420SP_to_YVU9(const Image* source, Image* destination) {
  const Conversion call(source, destination, __func__);
  return call.hasImages(Wording::kSrcImg, 2595) &&
         hasTargetSize(call, *source, *destination, 2604, "||", "\n") &&
         spansYvu9Block(call, *source, std::min(source->width(), source->height()), 2610) &&
         call.run(FORMAT_YUV420SP, FORMAT_YVU9, reduce420ToYvu9);
}

bool convert_YVU9_to_YUV420SP(const Image* source, Image* destination) {
  const Conversion call(source, destination, __func__);
  return call.hasImages(Wording::kSrcImg, 2704) &&
         hasTargetSize(call, *source, *destination, 2713, "||", "\n") &&
         spansYvu9Block(call, *source, std::max(source->width(), source->height()), 2719) &&
         call.run(FORMAT_YVU9, FORMAT_YUV420SP, expandYvu9To420);
}

bool convert_YUY2_to_YUV420SP(const Image* source, Image* destination) {
  return Conversion(source, destination, __func__)
      .run(FORMAT_YUV2, FORMAT_YUV420SP, reduceYuy2To420);
}

bool convert_YV16_to_YUV420SP(const Image* source, Image* destination) {
  return Conversion(source, destination, __func__)
      .run(FORMAT_YV16, FORMAT_YUV420SP, reduceYv16To420);
}

// GRAY8 stands for the source too, because copyLuma() reads just one byte for each target pixel
// and never reaches the chroma.
bool convert_YVU9_to_GRAY8(const Image* source, Image* destination) {
  const Conversion call(source, destination, __func__);
  return call.hasImages(Wording::kSrc, 3295) && call.run(FORMAT_GRAY8, FORMAT_GRAY8, copyLuma);
}

// The bytes after the luma plane get the neutral value, which makes a decoder's offsets 0, so the
// image decodes to the same grays.
bool convert_GRAY8_to_YVU9(const Image* source, Image* destination) {
  const Conversion call(source, destination, __func__);
  return call.hasImages(Wording::kSrc, 3308) &&
         call.run(FORMAT_GRAY8, FORMAT_YVU9, copyLumaWithNeutralChroma);
}

}  // namespace vopa
