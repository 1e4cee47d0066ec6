/*
 * Describes the memory layout of pixel formats from one constant table. A lookup by code yields
 * the format's name, families, channels, components and plane rules; planeLayout() turns the rules
 * into offsets and sizes for a given image, and bufferSize() adds those up, except for one format
 * with a size formula of its own. Codes that the table lacks get an entry without planes, so their
 * size is 0. hsvToRgb() stands apart and converts a single pixel in integer arithmetic.
 */
#include "vision/image/PixelFormat.h"

#include <algorithm>
#include <limits>

#include "base/core/Logger.h"

namespace vopa::media {
namespace {

// A shift of 1 halves a side and 2 quarters it. An interleaved chroma pair counts as one sample of
// 2 bytes.
struct PlaneRule {
  int bytesPerSample = 0;  ///< 0: there is no such plane.
  int shiftX = 0;
  int shiftY = 0;
  bool roundsUp = false;  ///< Partial blocks at the right and bottom have samples of their own.
};

constexpr PlaneRule kLuma{1};
constexpr PlaneRule kChroma420{1, 1, 1};
constexpr PlaneRule kWideChroma420{1, 1, 1, true};
constexpr PlaneRule kPairs420{2, 1, 1};
constexpr PlaneRule kWidePairs420{2, 1, 1, true};
constexpr PlaneRule kChroma422{1, 1, 0};
constexpr PlaneRule kChroma410{1, 2, 2, true};

// Each family has the bit of its enumerator's value, so one entry can belong to several.
constexpr uint32_t kRgb32 = 1 << FAMILY_RGB32;
constexpr uint32_t kYuv420 = 1 << FAMILY_YUV420;
constexpr uint32_t kRgb24 = 1 << FAMILY_RGB24;
constexpr uint32_t kRgb = 1 << FAMILY_RGBcompatible;
constexpr uint32_t kLumaFirst = 1 << FAMILY_LUMA_FIRST;
constexpr uint32_t kReserved = 1 << FAMILY_RESERVED;
constexpr uint32_t kDeep = 1 << FAMILY_DEEP;
constexpr uint32_t kUnknown = 1 << FAMILY_UNKNOWN;

constexpr ColorComponent kR = COMPONENT_RED;
constexpr ColorComponent kG = COMPONENT_GREEN;
constexpr ColorComponent kB = COMPONENT_BLUE;
constexpr ColorComponent kA = COMPONENT_ALPHA;

struct FormatInfo {
  int32_t code = 0;
  const char* name = "UNKNOWN";
  uint32_t families = 0;
  uint32_t channels = 0;
  std::array<PlaneRule, 3> planes{};
  std::array<ColorComponent, 4> components{};
};

// clang-format off
constexpr FormatInfo kFormats[] = {
  // code                name             families              channels, planes, components
  {FORMAT_RGBA32,        "RGBA32",        kRgb32 | kRgb,        4, {{{4}}}, {kR, kG, kB, kA}},
  {FORMAT_BGRA32,        "BGRA32",        kRgb32 | kRgb,        4, {{{4}}}, {kB, kG, kR, kA}},
  {FORMAT_ARGB32,        "ARGB32",        kRgb32 | kRgb,        4, {{{4}}}, {kA, kR, kG, kB}},
  {FORMAT_ABGR32,        "ABGR32",        kRgb32 | kRgb,        4, {{{4}}}, {kA, kB, kG, kR}},
  {FORMAT_RGB24,         "RGB24",         kRgb24 | kRgb,        3, {{{3}}}, {kR, kG, kB}},
  {FORMAT_BGR24,         "BGR24",         kRgb24 | kRgb,        3, {{{3}}}, {kB, kG, kR}},
  {FORMAT_RGB565,        "RGB565",        0,                    0, {{{2}}}},
  {FORMAT_GRAY32,        "GRAY32",        0,                    0, {{{4}}}},
  {FORMAT_YCbCr,         "YCbCr",         kRgb24,               3, {{{3}}}},
  {FORMAT_GRAY8,         "GRAY8",         kLumaFirst,           1, {kLuma}, {COMPONENT_GRAY}},
  {FORMAT_YUV2,          "YUV2",          0,                    0, {{{2}}}},
  {FORMAT_YVU9,          "YVU9",          kYuv420 | kLumaFirst, 0, {kLuma, kChroma410, kChroma410}},
  {FORMAT_YUV420P,       "YUV420P",       kYuv420 | kLumaFirst, 0, {kLuma, kChroma420, kChroma420}},
  {FORMAT_YUV420SP,      "YUV420SP",      kYuv420 | kLumaFirst, 0, {kLuma, kPairs420}},
  {FORMAT_YV16,          "YV16",          kLumaFirst,           0, {kLuma, kChroma422, kChroma422}},
  {FORMAT_Lab,           "Lab",           kLumaFirst,           3, {{{3}}}},
  {FORMAT_Lab32,         "Lab32",         kLumaFirst,           4, {{{4}}}},
  {FORMAT_UYVY,          "UYVY",          0,                    0, {{{2}}}},
  {FORMAT_YUV420P_WIDE,  "YUV420P_WIDE",  kYuv420 | kLumaFirst, 0, {kLuma, kWideChroma420,
                                                                    kWideChroma420}},
  {FORMAT_YUV420SP_WIDE, "YUV420SP_WIDE", kYuv420 | kLumaFirst, 0, {kLuma, kWidePairs420}},
  {FORMAT_HSV,           "HSV",           kLumaFirst,           0, {{{1}, {1}, {2}}}},
  {FORMAT_RGB_DEEP,      "RGB_DEEP",      kDeep | kRgb,         3, {{{6}}}, {kR, kG, kB}},
  {FORMAT_YCbCr_DEEP,    "YCbCr_DEEP",    kDeep,                3, {{{6}}}},
  {FORMAT_GRAY_16,       "GRAY_16",       kDeep,                1, {{{2}}}, {COMPONENT_GRAY}},
  {FORMAT_UNKNOWN,       "UNKNOWN",       kUnknown},
  {0x10000,              "UNKNOWN",       kReserved},
  {0x20000,              "UNKNOWN",       kReserved},
  {0x40000,              "UNKNOWN",       kReserved},
  {0x80000,              "UNKNOWN",       kReserved},
};
// clang-format on

const FormatInfo& infoOf(PixelFormat format) {
  // Unlike the FORMAT_UNKNOWN entry, this one is in no family, not even FAMILY_UNKNOWN.
  static constexpr FormatInfo kNoFormat;
  for (const FormatInfo& info : kFormats) {
    if (info.code == format) return info;
  }
  return kNoFormat;
}

int sampleCount(int pixels, int shift, bool roundsUp) {
  // Adding the block size less one rounds up: 5 pixels at shift 1 give 5 >> 1 = 2 samples, or (5 +
  // 1) >> 1 = 3 rounded up.
  return (pixels + (roundsUp ? (1 << shift) - 1 : 0)) >> shift;
}

}  // namespace

const char* formatName(PixelFormat format) { return infoOf(format).name; }

// YUV420P needs 16 + 4 + 4 = 24 bytes at 4 x 4, so 24 * 8 / 16 = 12 bits. A format without planes
// gives 0.
int32_t bitsPerPixel(PixelFormat format) {
  // Sixteen pixels fill whole blocks in every format.
  return static_cast<int32_t>(bufferSize(format, 4, 4) * 8 / 16);
}

uint32_t bufferSize(PixelFormat format, uint32_t width, uint32_t height) {
  // A negative side passed as unsigned is huge and ends here too, before the casts to int below.
  if (width > kMaxImageSide || height > kMaxImageSide) return 0;
  uint64_t bytes = 0;
  if (format == FORMAT_YV16) {
    // At 5 x 4 this is 40 bytes, against 20 + 8 + 8 = 36 in the planes.
    bytes = uint64_t{2} * width * height;  // More than its planes hold when the width is odd.
  } else {
    for (const auto& plane :
         planeLayout(format, static_cast<int>(width), static_cast<int>(height))) {
      bytes += plane.byteSize();
    }
  }
  // The 64-bit sum keeps large sizes from wrapping; a total beyond INT32_MAX is reported as 0,
  // like a side out of range.
  return bytes <= std::numeric_limits<int32_t>::max() ? static_cast<uint32_t>(bytes) : 0;
}

uint32_t numberOfChannels(PixelFormat format) {
  const uint32_t channels = infoOf(format).channels;
  if (channels == 0) VOPA_LOG_ERROR("Incorrect image format. Checking channels number failed.\n");
  return channels;
}

bool isFormatInFamily(PixelFormatFamily family, PixelFormat format) {
  // The bound comes first because a shift by 32 or more is undefined.
  return family <= FAMILY_UNKNOWN && (infoOf(format).families >> family & 1) != 0;
}

int32_t componentIndex(PixelFormat format, ColorComponent component) {
  if (component == COMPONENT_NONE) return -1;
  const auto& components = infoOf(format).components;
  const auto found = std::find(components.begin(), components.end(), component);
  // The position counts components, not bytes: green is 1 in RGB_DEEP too, whose components take
  // two bytes each.
  return found == components.end() ? -1 : static_cast<int32_t>(found - components.begin());
}

ColorComponent componentAtPosition(PixelFormat format, uint32_t position) {
  const auto& components = infoOf(format).components;
  return position < components.size() ? components[position] : COMPONENT_NONE;
}

ImageLayout planeLayout(PixelFormat format, int width, int height) {
  ImageLayout layout;
  if (std::min(width, height) < 0 || std::max(width, height) > kMaxImageSide) return layout;

  size_t offset = 0;
  for (const PlaneRule& rule : infoOf(format).planes) {
    if (rule.bytesPerSample == 0) break;
    PlaneLayout& plane = layout.planes[layout.planeCount++];
    plane = {.offset = offset,
             .width = sampleCount(width, rule.shiftX, rule.roundsUp),
             .height = sampleCount(height, rule.shiftY, rule.roundsUp),
             .bytesPerSample = rule.bytesPerSample,
             .shiftX = rule.shiftX,
             .shiftY = rule.shiftY};
    // For YUV420P at 5 x 4 the planes start at 0, 20 and 24, with 2 x 2 samples in each chroma
    // plane.
    offset += plane.byteSize();
  }
  // A YV16 chroma plane takes half the room of the luma even if its rows, rounded down, need less.
  if (format == FORMAT_YV16) layout.planes[2].offset = layout[1].offset + layout[0].byteSize() / 2;
  return layout;
}

// The sector of the hue decides which channel is at full value, which is at the low level and
// which is on the ramp between them. The result has red in the lowest byte and zero in the
// highest.
uint32_t hsvToRgb(HsvPixel pixel) {
  const auto pack = [](uint32_t red, uint32_t green, uint32_t blue) {
    return red | green << 8 | blue << 16;
  };
  const uint32_t value = pixel.value;
  // Without this, rounding would darken grey: 200 gives bottom = 51000, and 51000 >> 8 is 199.
  if (pixel.saturation == 0) return pack(value, value, value);

  // Levels carry eight fractional bits, the place within a 60-degree sector sixteen.
  const uint32_t top = value << 8;
  const uint32_t bottom = value * (255u - pixel.saturation);
  // Three times a 16-bit hue puts the sector, 0 to 5, above bit 14 and the place within it below.
  const uint32_t sixths = 3u * pixel.hue;
  // The product fits 32 bits, being at most 65280 * 65534. Hue 16384, saturation 255 and value 200
  // give sector 1 and half a ramp, 25600, so falling is (51200 - 25600) >> 8 = 100 and the pixel
  // is (100, 200, 0).
  const uint32_t ramp = (top - bottom) * ((sixths & 0x7FFF) * 2) >> 16;
  const uint32_t low = bottom >> 8;
  const uint32_t rising = (bottom + ramp) >> 8;
  const uint32_t falling = (top - ramp) >> 8;
  switch (sixths >> 15) {
    case 0:
      return pack(value, rising, low);
    case 1:
      return pack(falling, value, low);
    case 2:
      return pack(low, value, rising);
    case 3:
      return pack(low, falling, value);
    case 4:
      return pack(rising, low, value);
    default:
      return pack(value, low, falling);
  }
}

}  // namespace vopa::media
