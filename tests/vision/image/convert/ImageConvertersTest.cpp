/*
 * Runs convert() over pairs of pixel formats at many sizes and holds the output to independent
 * answers. A table in hasConverter() says which pairs are served and isTooSmall() which sizes are
 * refused; checkPair() joins both with NaiveConverter, which works out the integer results.
 * Floating-point formats lie outside that oracle, so their values come from a list of known
 * colors. The last tests call single converters directly. A new converter needs its name in the
 * table and a higher total in RefusesAllOtherPairs.
 */
#include "vision/image/convert/ImageConverters.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "NaiveConverter.h"
#include "convertBytes.h"
#include "support/Images.h"
#include "support/LogCapture.h"
#include "support/Random.h"
#include "vision/image/convert/GrayConverters.h"
#include "vision/image/convert/LabConverters.h"
#include "vision/image/convert/RgbConverters.h"
#include "vision/image/convert/YuvConverters.h"
#include "vision/image/convert/YuvLayoutConverters.h"

namespace vopa {
namespace {

using namespace media;
using test::Bytes;
using test::convertBytes;

// The loop yields single-bit values with a known pixel size, so YCbCr is put in by hand. It stops
// at bit 30 because 1 << 31 does not fit a positive int.
std::vector<PixelFormat> namedFormats() {
  std::vector<PixelFormat> formats{FORMAT_YCbCr};
  for (int bit = 0; bit < 31; ++bit) {
    if (bitsPerPixel(PixelFormat{1 << bit}) != 0) formats.push_back(PixelFormat{1 << bit});
  }
  return formats;
}

// Rows are keyed by destination and list the sources. Names stand between spaces and the search
// adds them too, so YUV420P does not match inside YUV420P_WIDE. The six byte-order RGB formats
// include themselves, other rows lack their own name, and a destination without a row, such as
// YUV2, has no converter.
bool hasConverter(PixelFormat from, PixelFormat to) {
  static const std::string kRgb = " RGBA32 BGRA32 ARGB32 ABGR32 RGB24 BGR24 ";
  static const std::string k420 = " YUV420P YUV420SP YUV420P_WIDE YUV420SP_WIDE ";
  static const std::map<PixelFormat, std::string> kSources = {
      {FORMAT_RGBA32, kRgb + k420 + " RGB565 YCbCr GRAY8 YUV2 YVU9 YV16 HSV RGB_DEEP "},
      {FORMAT_BGRA32, kRgb + k420 + " YCbCr GRAY8 YUV2 RGB_DEEP "},
      {FORMAT_ARGB32, kRgb + " YCbCr RGB_DEEP "},
      {FORMAT_ABGR32, kRgb + " YCbCr RGB_DEEP "},
      {FORMAT_RGB24, kRgb + " YCbCr RGB_DEEP "},
      {FORMAT_BGR24, kRgb + " YCbCr RGB_DEEP "},
      {FORMAT_RGB565, " RGBA32 YUV2 "},
      {FORMAT_YCbCr, " RGBA32 BGRA32 ARGB32 ABGR32 RGB24 YUV420P YUV420SP "},
      {FORMAT_GRAY8, kRgb + k420 + " RGB565 YCbCr YVU9 RGB_DEEP GRAY_16 "},
      {FORMAT_YVU9, " RGBA32 GRAY8 YUV420SP "},
      {FORMAT_YUV420P, " RGBA32 BGRA32 ARGB32 YCbCr GRAY8 YUV420SP YUV420P_WIDE "},
      {FORMAT_YUV420SP,
       " RGBA32 BGRA32 ARGB32 RGB24 RGB565 YCbCr GRAY8 YUV2 YVU9 YUV420P YV16 YUV420SP_WIDE "},
      {FORMAT_Lab, " RGBA32 YUV420SP "},
      {FORMAT_Lab32, " RGBA32 YUV420SP "},
      {FORMAT_YUV420P_WIDE, " RGBA32 BGRA32 YUV420P "},
      {FORMAT_YUV420SP_WIDE, " RGBA32 BGRA32 YUV420SP "},
      {FORMAT_HSV, " RGBA32 "},
      {FORMAT_RGB_DEEP, kRgb},
      {FORMAT_GRAY_16, " GRAY8 RGB_DEEP YCbCr_DEEP "},
  };
  const auto row = kSources.find(to);
  return row != kSources.end() &&
         row->second.find(std::string(" ") + formatName(from) + " ") != std::string::npos;
}

// Sizes that a served pair still refuses. Swapping between a plain and a wide layout needs both
// sides to be at least 2. Between YUV420SP and YVU9 the directions differ: 3 x 8 is refused on the
// way to YVU9, where one short side is enough, but accepted on the way back, where both must be
// below 4.
bool isTooSmall(PixelFormat from, PixelFormat to, int width, int height) {
  const auto between = [&](PixelFormat a, PixelFormat b) {
    return (from == a && to == b) || (from == b && to == a);
  };
  if (between(FORMAT_YUV420P, FORMAT_YUV420P_WIDE) ||
      between(FORMAT_YUV420SP, FORMAT_YUV420SP_WIDE)) {
    return width < 2 || height < 2;
  }
  if (!between(FORMAT_YUV420SP, FORMAT_YVU9)) return false;
  return to == FORMAT_YVU9 ? width < 4 || height < 4 : width < 4 && height < 4;
}

/// Noise with many extreme bytes, which reach the clamps.
Bytes harshNoise(test::Random& random, size_t count) {
  Bytes bytes = random.bytes(count);
  for (uint8_t& byte : bytes) {
    if (random.integer(0, 3) == 0) byte = byte < 128 ? 0 : 255;
  }
  return bytes;
}

// Converts the same input over zeros and over 0xFF. A byte the converter skips keeps its fill, so
// the two results differ and the comparison fails. Fatal assertions leave just this function, so
// the caller wraps it in ASSERT_NO_FATAL_FAILURE to stop as well.
void checkPair(PixelFormat from, PixelFormat to, int width, int height, test::Random& random) {
  SCOPED_TRACE(std::string(formatName(from)) + " to " + formatName(to) + " at " +
               std::to_string(width) + " x " + std::to_string(height));
  const Bytes input = harshNoise(random, bufferSize(from, width, height));
  const auto overZeros = convertBytes(input, width, height, from, to, 0x00);
  auto overOnes = convertBytes(input, width, height, from, to, 0xFF);
  ASSERT_EQ(overZeros.has_value(), !isTooSmall(from, to, width, height));
  if (!overZeros) return;

  // Lab32 carries a fourth byte which a conversion leaves as it was. The exchange checks that it
  // still holds 0xFF and puts 0 there, to match the run over zeros. A copy from Lab32 to itself
  // writes that byte, so it is left out.
  if (to == FORMAT_Lab32 && from != to) {
    for (size_t i = 3; i < overOnes->size(); i += 4)
      ASSERT_EQ(std::exchange((*overOnes)[i], 0), 0xFF);
  }
  ASSERT_EQ(overZeros, overOnes);

  // The oracle has no floating-point formulas, so results in HSV, Lab or Lab32 and conversions
  // from HSV get just the two-fill comparison. Same-format pairs are compared in full, as
  // NaiveConverter hands their bytes back unchanged.
  const bool usesFloats = to == FORMAT_Lab || to == FORMAT_Lab32 || to == FORMAT_HSV;
  if (from == to || !(usesFloats || from == FORMAT_HSV)) {
    ASSERT_EQ(*overZeros, test::NaiveConverter(input, width, height, from).to(to));
  }
}

TEST(Convert, EveryPairWritesWhatTheNaiveConverterDoes) {
  // The long rows reach the vectorised loops and their remainders.
  std::vector<std::pair<int, int>> sizes{{150, 4}, {279, 5}};
  for (const int width : {1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 17}) {
    for (const int height : {1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 17}) sizes.emplace_back(width, height);
  }
  // One seeded generator runs through the loops, so a run repeats exactly, but changing the order
  // or number of cases changes the noise of later ones.
  test::Random random(1);
  for (const PixelFormat from : namedFormats()) {
    for (const PixelFormat to : namedFormats()) {
      if (from != to && !hasConverter(from, to)) continue;
      for (const auto& [width, height] : sizes) {
        ASSERT_NO_FATAL_FAILURE(checkPair(from, to, width, height, random));
      }
    }
  }
}

TEST(Convert, RefusesAllOtherPairs) {
  int served = 0;
  for (const PixelFormat from : namedFormats()) {
    for (const PixelFormat to : namedFormats()) {
      // Counted before the skip below, so the total of 130 includes the six RGB formats converting
      // to themselves. A misspelt table name would match no format and lower it.
      served += hasConverter(from, to);
      if (from == to || hasConverter(from, to)) continue;
      const test::LogCapture log;
      EXPECT_FALSE(convertBytes(Bytes(bufferSize(from, 4, 4)), 4, 4, from, to));
      EXPECT_TRUE(log.contains(std::string("convert: Converter from ") + formatName(from) + " to " +
                               formatName(to) + " image format is absent\n"));
    }
  }
  EXPECT_EQ(served, 130);

  // One byte stands behind these 4 x 4 images, so the calls may not touch pixels beyond it. Equal
  // formats succeed even when unknown, while a converter called directly still rejects the unknown
  // source.
  uint8_t byte = 0;
  const ImagePtr nameless = Image::wrap(&byte, 4, 4, FORMAT_UNKNOWN);
  const test::LogCapture log;
  EXPECT_FALSE(convert(nameless.get(), blankImage(4, 4, FORMAT_GRAY8).get()));
  EXPECT_TRUE(log.contains("Converter from UNKNOWN to GRAY8 image format is absent\n"));
  EXPECT_TRUE(convert(nameless.get(), Image::wrap(&byte, 4, 4, FORMAT_UNKNOWN).get()));
  EXPECT_FALSE(convert_GRAYSCALE8_to_RGBA32(nameless.get(), blankImage(4, 4, FORMAT_RGBA32).get()));
}

TEST(Convert, RefusesMissingDataAndUnequalSizes) {
  for (const PixelFormat from : namedFormats()) {
    for (const PixelFormat to : namedFormats()) {
      const ImagePtr source = blankImage(4, 6, from);
      const ImagePtr destination = blankImage(4, 6, to);
      // Four bad calls share one message and the fifth, with swapped sides, logs an error of its
      // own, hence 4 and 5. Both shapes hold 24 pixels, so comparing pixel counts would not notice
      // the difference.
      const test::LogCapture log;
      EXPECT_FALSE(convert(nullptr, destination.get()));
      EXPECT_FALSE(convert(source.get(), nullptr));
      EXPECT_FALSE(convert(Image::wrap(nullptr, 4, 6, from).get(), destination.get()));
      EXPECT_FALSE(convert(source.get(), Image::wrap(nullptr, 4, 6, to).get()));
      EXPECT_FALSE(convert(source.get(), blankImage(6, 4, to).get()));
      EXPECT_EQ(log.count("Wrong input or output, src"), 4);
      EXPECT_EQ(log.errorCount(), 5);
    }
  }
}

// HSV output is value, saturation, then a 16-bit hue with its low byte first: pure green sits at a
// third of 65535, 0x5555, and {50, 50, 100} gets saturation 255 * 50 / 100 = 127. Lab stores
// lightness from 0 to 100 and shifts the other two by 128, so grays end in 128, 128.
TEST(Convert, GivesKnownColors) {
  // Inputs are 1 x 1 images. Plain YUV420 has no chroma at this size, so the single byte 16 gives
  // a neutral gray, while the wide layouts carry two chroma bytes. RGB565 scales by division: red
  // 9 and green 5 give 1, blue gives 8 * 31 / 255 = 0, and the word 0x0820 is stored low byte
  // first.
  const struct {
    PixelFormat from;
    Bytes input;
    PixelFormat to;
    Bytes expected;
  } cases[] = {
      {FORMAT_YUV420P_WIDE, {128, 128, 255}, FORMAT_RGBA32, {255, 37, 127, 255}},
      {FORMAT_YUV420SP_WIDE, {128, 128, 255}, FORMAT_RGBA32, {127, 84, 255, 255}},
      {FORMAT_YUV420P_WIDE, {100, 128, 129}, FORMAT_RGBA32, {101, 99, 99, 255}},
      {FORMAT_YUV420SP, {16}, FORMAT_RGBA32, {16, 16, 16, 255}},
      {FORMAT_YCbCr, {100, 128, 129}, FORMAT_RGB24, {101, 99, 100}},
      {FORMAT_YCbCr, {0, 200, 50}, FORMAT_RGB24, {0, 0, 0}},
      {FORMAT_RGB24, {255, 0, 0}, FORMAT_YCbCr, {76, 85, 255}},
      {FORMAT_RGB24, {255, 255, 0}, FORMAT_YCbCr, {226, 1, 149}},
      {FORMAT_RGBA32, {9, 5, 8, 0}, FORMAT_RGB565, {0x20, 0x08}},
      {FORMAT_RGB_DEEP, Bytes(6, 255), FORMAT_GRAY_16, {255, 255}},
      {FORMAT_RGB_DEEP, Bytes(6, 255), FORMAT_GRAY8, {255}},
      {FORMAT_RGBA32, {255, 0, 0, 0}, FORMAT_HSV, {255, 255, 0, 0}},
      {FORMAT_RGBA32, {0, 200, 0, 0}, FORMAT_HSV, {200, 255, 0x55, 0x55}},
      {FORMAT_RGBA32, {50, 50, 100, 0}, FORMAT_HSV, {100, 127, 0xAA, 0xAA}},
      {FORMAT_RGBA32, {255, 0, 1, 0}, FORMAT_HSV, {255, 255, 0xD4, 0xFF}},
      {FORMAT_RGBA32, {0, 0, 0, 0}, FORMAT_HSV, {0, 0, 0, 0}},
      {FORMAT_RGBA32, {0, 0, 0, 0}, FORMAT_Lab, {0, 128, 128}},
      {FORMAT_RGBA32, {255, 255, 255, 0}, FORMAT_Lab, {100, 128, 128}},
      {FORMAT_RGBA32, {128, 128, 128, 0}, FORMAT_Lab, {54, 128, 128}},
      {FORMAT_RGBA32, {255, 0, 0, 0}, FORMAT_Lab, {53, 208, 195}},
      {FORMAT_RGBA32, {0, 255, 0, 0}, FORMAT_Lab, {88, 42, 211}},
      {FORMAT_RGBA32, {0, 0, 255, 0}, FORMAT_Lab32, {32, 207, 20, 0}},
      {FORMAT_RGBA32, {10, 10, 10, 0}, FORMAT_Lab, {0, 128, 128}},
      {FORMAT_YUV420SP, {10}, FORMAT_Lab, {3, 128, 128}},
  };
  for (const auto& [from, input, to, expected] : cases) {
    EXPECT_EQ(convertBytes(input, 1, 1, from, to), expected)
        << formatName(from) << " " << testing::PrintToString(input) << " to " << formatName(to);
  }
}

TEST(Convert, ReordersInPlace) {
  Bytes bytes = test::Random(2).bytes(4 * 100);
  // Worked out before the call, which overwrites these bytes. Alpha moves to the front, so a pixel
  // must be read whole before its first byte is written, or red would be lost.
  const Bytes expected = test::NaiveConverter(bytes, 100, 1, FORMAT_RGBA32).to(FORMAT_ARGB32);
  ASSERT_TRUE(convert(Image::wrap(bytes.data(), 100, 1, FORMAT_RGBA32).get(),
                      Image::wrap(bytes.data(), 100, 1, FORMAT_ARGB32).get()));
  EXPECT_EQ(bytes, expected);
}

TEST(Convert, LeavesOtherHoldersOfTheDestinationBufferAlone) {
  const Bytes black(4, 0);
  const Bytes white(16, 255);
  const ImagePtr holder = Image::create(black.data(), 2, 2, FORMAT_GRAY8);
  const ImagePtr destination = blankImage(2, 2, FORMAT_GRAY8);
  // From here both images use one buffer. The conversion must give the destination storage of its
  // own, or the four black bytes of the holder would turn white too.
  destination->shareBuffer(holder.get());
  ASSERT_TRUE(convert(Image::create(white.data(), 2, 2, FORMAT_RGBA32).get(), destination.get()));
  EXPECT_EQ(test::bytesOf(*destination), Bytes(4, 255));
  EXPECT_EQ(test::bytesOf(*holder), black);
}

TEST(Converters, AcceptWhatTheDispatcherNeverPasses) {
  // The 36 bytes fill a 2 x 3 image of 16-bit triples; the RGB24 image uses the first 18. A 2 x 3
  // source and a 3 x 2 destination hold six pixels in the same order, so comparing plain bytes
  // stays valid.
  const Bytes bytes = test::Random(3).bytes(36);
  const ImagePtr reshaped = blankImage(3, 2, FORMAT_BGR24);
  EXPECT_TRUE(
      convert_RGBcompatible_to_RGBcompatible(Image::create(bytes.data(), 2, 3, FORMAT_RGB24).get(),
                                             reshaped.get(), FORMAT_RGB24, FORMAT_BGR24));
  EXPECT_EQ(test::bytesOf(*reshaped),
            test::NaiveConverter(bytes, 2, 3, FORMAT_RGB24).to(FORMAT_BGR24));

  const ImagePtr gray = blankImage(2, 3, FORMAT_GRAY8);
  EXPECT_TRUE(convert_RGBcompatible_to_GRAYSCALE8(
      Image::create(bytes.data(), 2, 3, FORMAT_RGB_DEEP).get(), gray.get(), FORMAT_RGB_DEEP));
  EXPECT_EQ(test::bytesOf(*gray),
            test::NaiveConverter(bytes, 2, 3, FORMAT_RGB_DEEP).to(FORMAT_GRAY8));

  // In BGR24 these bytes are pure blue, so the result has to equal the blue entry of the known
  // colors, without its fourth byte.
  const Bytes blueFirst{255, 0, 0};
  const ImagePtr lab = blankImage(1, 1, FORMAT_Lab);
  EXPECT_TRUE(convert_RGBCompatible_to_CIELABCompatible(
      Image::create(blueFirst.data(), 1, 1, FORMAT_BGR24).get(), lab.get(), FORMAT_BGR24,
      FORMAT_Lab));
  EXPECT_EQ(test::bytesOf(*lab), (Bytes{32, 207, 20}));

  EXPECT_TRUE(convert_GRAYSCALE8_to_RGBA32(blankImage(0, 3, FORMAT_GRAY8).get(),
                                           blankImage(0, 3, FORMAT_RGBA32).get()));
}

TEST(Converters, ExplainTheirRefusals) {
  using Converter = std::function<bool(const Image*, Image*)>;
  // Binds trailing arguments so that converters with extra parameters fit the same signature. They
  // are captured by value, as the returned function outlives this call.
  const auto with = [](auto converter, auto... arguments) -> Converter {
    return [=](const Image* source, Image* destination) {
      return converter(source, destination, arguments...);
    };
  };
  const auto image = [](PixelFormat format, int width = 4, int height = 8) {
    return blankImage(width, height, format);
  };
  const struct {
    Converter converter;
    ImagePtr source;
    ImagePtr destination;
    std::string message;  ///< Empty: nothing is logged.
  } cases[] = {
      {convert_YUY2_to_RGBA32, nullptr, nullptr,
       "ERROR ImageConverters.cpp(542): convert_YUY2_to_RGBA32: Wrong input or output, srcImg = 0, "
       "dstImg = 0\n"},
      {convert_GRAYSCALE16_to_GRAYSCALE8, nullptr, nullptr,
       "Wrong input or output, src = 0, dst = 0\n"},
      {convert_GRAYSCALE8_to_YUV420, nullptr, image(FORMAT_YUV420P), ""},
      {with(convert_YUV420SP_to_RGBA32, false), image(FORMAT_YUV420SP, 6), image(FORMAT_RGBA32),
       "(1069): convert_YUV420SP_to_RGBA32: Failed, incorrect input, srcW = 6, srcH = 8, dstW = 4, "
       "dstH = 8\n"},
      {with(convert_YUV420P_to_BGRA32, false), image(FORMAT_YUV420P, 0), image(FORMAT_BGRA32, 0),
       "Failed, incorrect input"},
      {with(convert_RGBA32_to_YUV420P, false), image(FORMAT_RGBA32, 8, 4), image(FORMAT_YUV420P),
       ""},
      {convert_YUV420SP_to_YVU9, image(FORMAT_YUV420SP, 3), image(FORMAT_YVU9, 3),
       "(2610): convert_YUV420SP_to_YVU9: Too small width (3) or height (8)\n"},
      {convert_YVU9_to_YUV420SP, image(FORMAT_YVU9, 5, 6), image(FORMAT_YUV420SP),
       "srcImg->width() (5) != width (4) || srcImg->height() (6) != height (8)\n"},
      {convert_wideYUV420P_to_YUV420P, image(FORMAT_YUV420P), image(FORMAT_YUV420SP),
       "(4858): convert_wideYUV420P_to_YUV420P: srcImg->format() (2048) != "
       "media::FORMAT_YUV420P_WIDE || dstImg->format() (4096) != media::FORMAT_YUV420P\n"},
      {with(convert_RGBcompatible_to_RGBcompatible, FORMAT_RGB_DEEP, FORMAT_RGB24),
       image(FORMAT_RGB_DEEP), image(FORMAT_RGB24), "Wrong source format = RGB_DEEP\n"},
      {with(convert_RGBcompatible_to_RGBcompatible, FORMAT_RGB24, FORMAT_BGR24),
       image(FORMAT_RGBA32), image(FORMAT_BGR24),
       "srcImg number of channels != sourceFormat number of channels, 4 != 3"},
      {with(convert_RGBcompatible_to_GRAYSCALE8, FORMAT_YCbCr), image(FORMAT_YCbCr),
       image(FORMAT_GRAY8), "Wrong source format = YCbCr"},
      {with(convert_RGBCompatible_to_CIELABCompatible, FORMAT_RGBA32, FORMAT_HSV),
       image(FORMAT_RGBA32), image(FORMAT_HSV), "Wrong dst format = HSV\n"},
      {with(convert_RGB48_to_RGBcompatible, FORMAT_RGB24), image(FORMAT_RGBA32),
       image(FORMAT_RGB24), "Wrong src format = RGBA32"},
      {convert_RGBA32_to_HSV, image(FORMAT_RGBA32), image(FORMAT_BGRA32),
       "dst->format() == 2 and not equal to media::FORMAT_HSV\n"},
      // These would otherwise go beyond a buffer.
      {convert_YUY2_to_YUV420SP, image(FORMAT_YUV2, 2), image(FORMAT_YUV420SP),
       "sizes are different"},
      {with(convert_YUV420P_to_RGBA32, true), image(FORMAT_YUV420P, 3), image(FORMAT_RGBA32, 3),
       "cannot be read as YUV420P_WIDE"},
      {convert_RGB565_to_RGBA32, image(FORMAT_RGB565), image(FORMAT_RGB24), "written as RGBA32"},
  };
  for (const auto& [converter, source, destination, message] : cases) {
    const test::LogCapture log;
    EXPECT_FALSE(converter(source.get(), destination.get())) << message;
    if (message.empty()) {
      EXPECT_THAT(log.lines(), testing::IsEmpty());
    } else {
      // Exactly one line may be logged, so a converter that reports a refusal twice fails.
      EXPECT_THAT(log.lines(), testing::ElementsAre(testing::HasSubstr(message)));
    }
  }
}

}  // namespace
}  // namespace vopa
