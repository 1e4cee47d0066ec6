/*
 * Pins down what the code of a pixel format implies: its name, sizes, channels, families, order of
 * components and layout of planes. A table holds the expected values for valid and invalid codes,
 * and one test runs each row through all the queries. The other tests take the limits of buffer
 * sizes, the rounding of planes with odd sides, and the decoding of HSV.
 */
#include "vision/image/PixelFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/LogCapture.h"

namespace vopa::media {
namespace {

struct Properties {
  int32_t code;
  std::string_view name;
  int bits;
  // Can't be worked out from the bits: YUV420P has 12, but takes 15 + 2 + 2 = 19 bytes, as chroma
  // sides are rounded. The wide variant rounds them up and takes 15 + 6 + 6 = 27.
  uint32_t bytesAt5x3;
  uint32_t channels;
  std::string_view families;    ///< Their numbers.
  std::string_view components;  ///< Y stands for gray.
};

// The last four rows are no usable formats: zero, an unassigned bit, two formats at once and all
// bits set. The first two of them still belong to a family.
constexpr Properties kProperties[] = {
    {0x1, "RGBA32", 32, 60, 4, "03", "RGBA"},
    {0x2, "BGRA32", 32, 60, 4, "03", "BGRA"},
    {0x4, "ARGB32", 32, 60, 4, "03", "ARGB"},
    {0x8, "ABGR32", 32, 60, 4, "03", "ABGR"},
    {0x10, "RGB24", 24, 45, 3, "23", "RGB"},
    {0x20, "BGR24", 24, 45, 3, "23", "BGR"},
    {0x40, "RGB565", 16, 30, 0, "", ""},
    {0x80, "GRAY32", 32, 60, 0, "", ""},
    {0x90, "YCbCr", 24, 45, 3, "2", ""},
    {0x100, "GRAY8", 8, 15, 1, "4", "Y"},
    {0x200, "YUV2", 16, 30, 0, "", ""},
    {0x400, "YVU9", 9, 19, 0, "14", ""},
    {0x800, "YUV420P", 12, 19, 0, "14", ""},
    {0x1000, "YUV420SP", 12, 19, 0, "14", ""},
    {0x2000, "YV16", 16, 30, 0, "4", ""},
    {0x4000, "Lab", 24, 45, 3, "4", ""},
    {0x8000, "Lab32", 32, 60, 4, "4", ""},
    {0x100000, "UYVY", 16, 30, 0, "", ""},
    {0x200000, "YUV420P_WIDE", 12, 27, 0, "14", ""},
    {0x400000, "YUV420SP_WIDE", 12, 27, 0, "14", ""},
    {0x800000, "HSV", 32, 60, 0, "4", ""},
    {0x1000000, "RGB_DEEP", 48, 90, 3, "36", "RGB"},
    {0x2000000, "YCbCr_DEEP", 48, 90, 3, "6", ""},
    {0x4000000, "GRAY_16", 16, 30, 1, "6", "Y"},
    {0, "UNKNOWN", 0, 0, 0, "7", ""},
    {0x40000, "UNKNOWN", 0, 0, 0, "5", ""},
    {0x3, "UNKNOWN", 0, 0, 0, "", ""},
    {-1, "UNKNOWN", 0, 0, 0, "", ""},
};

TEST(PixelFormat, HasThePropertiesOfItsCode) {
  for (const Properties& expected : kProperties) {
    SCOPED_TRACE(expected.code);
    const auto format = static_cast<PixelFormat>(expected.code);
    const test::LogCapture log;
    EXPECT_EQ(formatName(format), expected.name);
    EXPECT_EQ(bitsPerPixel(format), expected.bits);
    EXPECT_EQ(bufferSize(format, 5, 3), expected.bytesAt5x3);
    EXPECT_EQ(numberOfChannels(format), expected.channels);
    // The log is new for each row, so it must hold one message if there are no channels and none
    // otherwise.
    EXPECT_EQ(log.count("numberOfChannels: Incorrect image format."), expected.channels == 0);

    std::string families;
    // Goes far past 7, the highest family in the table, so that numbers without a family must
    // answer false.
    for (uint32_t family = 0; family < 40; ++family) {
      if (isFormatInFamily(PixelFormatFamily{family}, format)) families += std::to_string(family);
    }
    EXPECT_EQ(families, expected.families);

    // The index of a letter is the number of its component. 0 stands for no component, and neither
    // '-' nor '?' occurs in the table.
    constexpr std::string_view kLetters = "-RGBYA?";
    for (uint32_t position = 0; position < 5; ++position) {
      EXPECT_EQ(kLetters[componentAtPosition(format, position)],
                position < expected.components.size() ? expected.components[position] : '-');
    }
    for (int32_t component = 0; component < 7; ++component) {
      // A component that isn't found gives npos, which the cast turns into -1.
      EXPECT_EQ(componentIndex(format, ColorComponent{component}),
                static_cast<int>(expected.components.find(kLetters[component])));
    }
  }
}

TEST(PixelFormat, SizesThatDoNotFitAreZero) {
  // Sizes must stay below 2^31: one more row gives exactly that and yields 0. With 32769 rows, a
  // 32-bit product would wrap to a harmless-looking 131072.
  EXPECT_EQ(bufferSize(FORMAT_RGBA32, 32768, 16383), (1u << 31) - 4 * 32768);
  EXPECT_EQ(bufferSize(FORMAT_RGBA32, 32768, 16384), 0u);
  EXPECT_EQ(bufferSize(FORMAT_RGBA32, 32768, 32769), 0u);
  EXPECT_EQ(bufferSize(FORMAT_YV16, 65535, 65535), 0u);
  EXPECT_EQ(bufferSize(FORMAT_GRAY8, 65535, 1), 65535u);
  EXPECT_EQ(bufferSize(FORMAT_GRAY8, 1, 65536), 0u);
  // The product of the two sides is positive, so each must be checked by itself.
  EXPECT_EQ(bufferSize(FORMAT_GRAY8, -1, -1), 0u);
  EXPECT_EQ(planeLayout(FORMAT_GRAY8, -1, 4).size(), 0u);
}

TEST(PixelFormat, LaysOutPlanesOfOddSize) {
  // Writes each plane as offset:bytes per row x rows.
  const auto describe = [](PixelFormat format, int width, int height) {
    std::string text;
    for (const PlaneLayout& plane : planeLayout(format, width, height)) {
      text += std::to_string(plane.offset) + ":" + std::to_string(plane.rowBytes()) + "x" +
              std::to_string(plane.height) + " ";
    }
    return text;
  };
  EXPECT_EQ(describe(FORMAT_RGB24, 5, 3), "0:15x3 ");
  EXPECT_EQ(describe(FORMAT_YUV420P, 5, 3), "0:5x3 15:2x1 17:2x1 ");
  EXPECT_EQ(describe(FORMAT_YUV420P_WIDE, 5, 3), "0:5x3 15:3x2 21:3x2 ");
  // Half of 1 rounds down to no chroma columns, yet the empty plane is still listed. The wide
  // variant rounds up to one sample of two bytes.
  EXPECT_EQ(describe(FORMAT_YUV420SP, 1, 3), "0:1x3 3:0x1 ");
  EXPECT_EQ(describe(FORMAT_YUV420SP_WIDE, 1, 3), "0:1x3 3:2x2 ");
  EXPECT_EQ(describe(FORMAT_YVU9, 5, 5), "0:5x5 25:2x2 29:2x2 ");
  // The second chroma plane starts 15 / 2 = 7 bytes after the first, although that one covers only
  // 2 * 3 = 6.
  EXPECT_EQ(describe(FORMAT_YV16, 5, 3), "0:5x3 15:2x3 22:2x3 ");
  EXPECT_EQ(describe(FORMAT_HSV, 5, 3), "0:5x3 15:5x3 30:10x3 ");
}

TEST(PixelFormat, DecodesHsvInEverySector) {
  // A quarter of the way into each sector, so that rising and falling differ.
  constexpr uint32_t kExpected[] = {0x003FFF, 0x00FFBF, 0x3FFF00, 0xFFBF00, 0xFF003F, 0xBF00FF};
  for (int sector = 0; sector < 6; ++sector) {
    // The 16-bit hue spans the full circle, so a sector is 65536 / 6 wide. Red is the low byte of
    // the result: the first sector gives red 255 and green 255 / 4 = 63, or 0x3FFF.
    const auto hue = static_cast<uint16_t>((sector + 0.25) * 65536 / 6);
    EXPECT_EQ(hsvToRgb({hue, 255, 255}), kExpected[sector]) << sector;
  }
  EXPECT_EQ(hsvToRgb({65535, 255, 255}), 0x0000FFu);
  // The lower channels are 200 * (255 - 127) / 255 = 100, or 0x64. Without saturation, the hue has
  // no effect.
  EXPECT_EQ(hsvToRgb({0, 127, 200}), 0x6464C8u);
  EXPECT_EQ(hsvToRgb({12345, 0, 0x77}), 0x777777u);
}

}  // namespace
}  // namespace vopa::media
