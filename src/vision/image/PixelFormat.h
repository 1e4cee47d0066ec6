#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vopa::media {

/// How an image's bytes are arranged. Rows run from top to bottom without gaps, planes follow each
/// other without gaps, and 16-bit words are little-endian. The codes look like flags but are not:
/// that of YCbCr overlaps two others, so ask isFormatInFamily() and never test a mask.
enum PixelFormat : int32_t {
  FORMAT_UNKNOWN = 0,
  FORMAT_RGBA32 = 0x1,  ///< This and the next five name their bytes in memory order.
  FORMAT_BGRA32 = 0x2,
  FORMAT_ARGB32 = 0x4,
  FORMAT_ABGR32 = 0x8,
  FORMAT_RGB24 = 0x10,
  FORMAT_BGR24 = 0x20,
  FORMAT_RGB565 = 0x40,             ///< One word, red in the high five bits.
  FORMAT_GRAY32 = 0x80,             ///< Four bytes of any meaning: sums, gradient pairs.
  FORMAT_YCbCr = 0x90,              ///< Bytes Y, Cb, Cr.
  FORMAT_GRAY8 = 0x100,             ///< One byte.
  FORMAT_YUV2 = 0x200,              ///< Bytes Y0, Cb, Y1, Cr for two pixels.
  FORMAT_YVU9 = 0x400,              ///< Planes Y, Cr, Cb; chroma per 4 x 4 block, rounded up.
  FORMAT_YUV420P = 0x800,           ///< Planes Y, Cb, Cr; chroma per 2 x 2 block, rounded down.
  FORMAT_YUV420SP = 0x1000,         ///< Planes Y and (Cr, Cb) pairs, sized as for YUV420P.
  FORMAT_YV16 = 0x2000,             ///< Planes Y, Cb, Cr; chroma per two pixels of a row.
  FORMAT_Lab = 0x4000,              ///< Bytes L (0 to 100), a + 128, b + 128.
  FORMAT_Lab32 = 0x8000,            ///< Lab and one spare byte.
  FORMAT_UYVY = 0x100000,           ///< Bytes Cb, Y0, Cr, Y1 for two pixels.
  FORMAT_YUV420P_WIDE = 0x200000,   ///< YUV420P with the chroma size rounded up.
  FORMAT_YUV420SP_WIDE = 0x400000,  ///< YUV420SP with the chroma size rounded up.
  FORMAT_HSV = 0x800000,            ///< Planes of value bytes, saturation bytes and hue words.
  FORMAT_RGB_DEEP = 0x1000000,      ///< Words red, green, blue.
  FORMAT_YCbCr_DEEP = 0x2000000,    ///< Words Y, Cb, Cr.
  FORMAT_GRAY_16 = 0x4000000,       ///< One word.
};

enum PixelFormatFamily : uint32_t {
  FAMILY_RGB32,          ///< RGBA32, BGRA32, ARGB32, ABGR32.
  FAMILY_YUV420,         ///< YVU9, YUV420P, YUV420SP and their wide forms.
  FAMILY_RGB24,          ///< RGB24, BGR24, YCbCr.
  FAMILY_RGBcompatible,  ///< The RGB32 family, RGB24, BGR24, RGB_DEEP.
  FAMILY_LUMA_FIRST,     ///< GRAY8, the YUV420 family, YV16, HSV and, though interleaved, Lab(32).
  FAMILY_RESERVED,       ///< The nameless codes 0x10000, 0x20000, 0x40000 and 0x80000.
  FAMILY_DEEP,           ///< RGB_DEEP, YCbCr_DEEP, GRAY_16.
  FAMILY_UNKNOWN,        ///< FORMAT_UNKNOWN alone.
};

enum ColorComponent : int32_t {
  COMPONENT_NONE,
  COMPONENT_RED,
  COMPONENT_GREEN,
  COMPONENT_BLUE,
  COMPONENT_GRAY,
  COMPONENT_ALPHA,
};

/// The longest side that an image can have.
inline constexpr int kMaxImageSide = 65535;

/// Cb and Cr of every shade of gray.
inline constexpr int kNeutralChroma = 128;

/// "RGBA32" for FORMAT_RGBA32 and so on; "UNKNOWN" for a code without a name.
const char* formatName(PixelFormat format);

/// Averaged over all planes; 0 for a code without a name.
int32_t bitsPerPixel(PixelFormat format);

/// The bytes that an image needs. 0 for a code without a name, for a side above kMaxImageSide (a
/// negative int included) and for 2^31 bytes or more.
uint32_t bufferSize(PixelFormat format, uint32_t width, uint32_t height);

/// The samples of one pixel in the formats that interleave whole bytes or words, alpha and spare
/// bytes included. For any other format, and GRAY32, it logs an error and gives 0.
uint32_t numberOfChannels(PixelFormat format);

bool isFormatInFamily(PixelFormatFamily family, PixelFormat format);

/// Whether `format` is one of the two _WIDE ones.
constexpr bool hasWideChroma(PixelFormat format) {
  return format == FORMAT_YUV420P_WIDE || format == FORMAT_YUV420SP_WIDE;
}

/// Which sample of a pixel holds `component`, or -1. Only the RGB-compatible formats, GRAY8 and
/// GRAY_16 have components.
int32_t componentIndex(PixelFormat format, ColorComponent component);

/// The inverse of componentIndex(); COMPONENT_NONE where there is none.
ColorComponent componentAtPosition(PixelFormat format, uint32_t position);

/// Where one plane lies in an image's buffer. A chroma plane is empty when its size rounds to 0.
struct PlaneLayout {
  size_t offset = 0;       ///< Bytes from the start of the buffer.
  int width = 0;           ///< Samples in a row.
  int height = 0;          ///< Rows.
  int bytesPerSample = 0;  ///< A whole pixel of a packed format, or a whole (Cr, Cb) pair.
  int shiftX = 0;          ///< A sample stands for 2^shiftX columns of the image
  int shiftY = 0;          ///< and for 2^shiftY of its rows.

  bool empty() const { return width == 0 || height == 0; }
  /// Also the step from one row to the next.
  size_t rowBytes() const { return static_cast<size_t>(width) * bytesPerSample; }
  size_t byteSize() const { return rowBytes() * height; }
};

/// The planes of an image in memory order: one for a packed format, luma first for a planar one.
struct ImageLayout {
  std::array<PlaneLayout, 3> planes{};
  size_t planeCount = 0;

  size_t size() const { return planeCount; }
  const PlaneLayout& operator[](size_t index) const { return planes[index]; }
  const PlaneLayout* begin() const { return planes.data(); }
  const PlaneLayout* end() const { return planes.data() + planeCount; }
};

/// The one place that knows the planes' sizes, odd sides included. There are no planes for a code
/// without a name or for a side outside 0 to kMaxImageSide.
ImageLayout planeLayout(PixelFormat format, int width, int height);

struct HsvPixel {
  uint16_t hue;  ///< 0 to 65535 for one turn, starting at red.
  uint8_t saturation;
  uint8_t value;
};

/// Red in the low byte, then green, then blue; the top byte is 0.
uint32_t hsvToRgb(HsvPixel pixel);

}  // namespace vopa::media
