/*
 * Converts byte RGB and YUV420SP images to Lab by two paths that meet in storeLab(). RGB goes
 * through rgbToLabByTables(), which interpolates in shared tables; haveTables() must have
 * succeeded before that kernel runs. YUV420SP is decoded pixel by pixel and stored by ExactLab,
 * which computes the curves directly.
 */
#include "vision/image/convert/LabConverters.h"

#include <array>

#include "base/math/saturate.h"
#include "vision/image/convert/Cielab.h"
#include "vision/image/convert/Conversion.h"
#include "vision/image/convert/IntensityCorrectionLUTs.h"
#include "vision/image/convert/pixelCodecs.h"
#include "vision/image/convert/planarKernels.h"

namespace vopa {
namespace {

using namespace conversion;
using namespace media;

constexpr int kMaxLevel = 255;

/// Swaps red and blue casts, deliberately: Lab values stored from camera frames were made this way.
constexpr Sampling kYuv420SPReadAsCbCr{2, 2, ChromaOrder::kCbCrPairs};

/// Takes the coordinates after cielabF(). The halves in the offsets make the casts round.
void storeLab(uint8_t* pixel, float fx, float fy, float fz) {
  // White, with all three coordinates at 1, gives 100.5, 128.5 and 128.5, stored as 100, 128 and
  // 128. Lightness thus keeps its scale of 0 to 100, and a neutral colour has 128 in the other two
  // bytes.
  pixel[0] = saturateCast<uint8_t>(116 * fy - 15.5f);
  pixel[1] = saturateCast<uint8_t>(500 * (fx - fy) + 128.5f);
  pixel[2] = saturateCast<uint8_t>(200 * (fy - fz) + 128.5f);
}

template <size_t kPixelBytes>
struct ExactLab {
  // This is only the stride, since storeLab() writes three bytes whatever the size.
  static constexpr size_t kBytes = kPixelBytes;

  static void store(uint8_t* pixel, Rgb color) {
    Xyz xyz{};
    srgbToXyz(color.red, color.green, color.blue, &xyz.x, &xyz.y, &xyz.z);
    storeLab(pixel, cielabF(xyz.x / kWhitePointX), cielabF(xyz.y / kWhitePointY),
             cielabF(xyz.z / kWhitePointZ));
  }
};

/// The linear intensity of each sRGB level, truncated to a whole number up to kMaxLevel.
std::array<float, kMaxLevel + 1> truncatedLinearLevels() {
  const Vector<float>& curve = get_sRGB_LUT_inverse(kMaxLevel);
  std::array<float, kMaxLevel + 1> levels{};
  for (int level = 0; level <= kMaxLevel; ++level) {
    // Level 10 has a linear intensity of about 0.77 and is cut to 0, the same as black; level 128
    // comes to about 55.04 and becomes 55. The curve must not be empty, because interpolateLUT()
    // indexes it without a test.
    levels[level] =
        saturateCast<uint8_t>(interpolateLUT(curve, static_cast<float>(level) / kMaxLevel));
  }
  return levels;
}

template <class From>
void rgbToLabByTables(Source source, Target target) {
  const auto linear = truncatedLinearLevels();
  const Vector<float>& fTable = get_Lab_f_LUT();
  const auto f = [&fTable](float coordinate, float white) {
    // The linear levels run to 255 and not to 1, so the white point is scaled alike and white
    // arrives at about 1, the top of the table.
    return interpolateLUT(fTable, coordinate / (kMaxLevel * white));
  };
  const size_t labBytes = numberOfChannels(target.format);
  for (size_t i = 0; i < target.count(); ++i) {
    // The pixel is loaded whole before its Lab bytes are written, so four-byte RGB can become
    // Lab32 within one buffer.
    const Rgb color = From::load(source.data + i * From::kBytes);
    const Xyz xyz = linearRgbToXyz(linear[color.red], linear[color.green], linear[color.blue]);
    storeLab(target.data + i * labBytes, f(xyz.x, kWhitePointX), f(xyz.y, kWhitePointY),
             f(xyz.z, kWhitePointZ));
  }
}

Kernel rgbToLabKernel(PixelFormat format) {
  // The codec object is passed only for its type, which settles the byte order before the pixel
  // loop starts.
  return withRgbCodec(format, []<class From>(From) -> Kernel { return rgbToLabByTables<From>; });
}

// Asking for the tables builds them if need be. Once complete they stay so, and the kernel can
// fetch them again without testing for empty ones.
bool haveTables() { return !get_sRGB_LUT_inverse(kMaxLevel).empty() && !get_Lab_f_LUT().empty(); }

}  // namespace

bool convert_RGBCompatible_to_CIELABCompatible(const Image* source, Image* destination,
                                               PixelFormat sourceFormat,
                                               PixelFormat destinationFormat) {
  const Conversion call(source, destination, __func__);
  return call.hasImages(Wording::kSrcImg, 3481) &&
         call.require(isByteRgb(sourceFormat), 3490, "Wrong source format = %s\n",
                      formatName(sourceFormat)) &&
         call.require(destinationFormat == FORMAT_Lab || destinationFormat == FORMAT_Lab32, 3496,
                      "Wrong dst format = %s\n", formatName(destinationFormat)) &&
         call.hasEqualPixelCounts(3501) &&
         call.require(haveTables(), __LINE__, "No memory for the colour tables\n") &&
         call.run(sourceFormat, destinationFormat, rgbToLabKernel(sourceFormat));
}

bool convert_YUY420SP_to_CIELAB(const Image* source, Image* destination) {
  return Conversion(source, destination, __func__)
      .run(FORMAT_YUV420SP, FORMAT_Lab,
           decodePlanar<kYuv420SPReadAsCbCr, VideoDecoder, ExactLab<3>>);
}

bool convert_YUV420SP_to_Lab32(const Image* source, Image* destination) {
  // Differs from the conversion to Lab only in its stride of four bytes.
  return Conversion(source, destination, __func__)
      .run(FORMAT_YUV420SP, FORMAT_Lab32,
           decodePlanar<kYuv420SPReadAsCbCr, VideoDecoder, ExactLab<4>>);
}

}  // namespace vopa
