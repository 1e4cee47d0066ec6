/*
 * Converts an image pixel by pixel with plain arithmetic, as the answer to check faster code
 * against. to() appends one pixel after another and then, for subsampled formats, chroma taken
 * from blocks. rgbAt() and yccAt() read the source and convert between the two color models
 * through encode() and decode(); isRgb() decides which of them reads bytes, so their mutual calls
 * end after one step. Enum order matters, since groups of formats are told apart by comparing
 * values.
 */
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "vision/image/PixelFormat.h"

namespace vopa::test {

/// The integer conversions worked out pixel by pixel, without the library's layouts or formulas.
class NaiveConverter {
 public:
  using Bytes = std::vector<uint8_t>;
  /// Red, green, blue and alpha, or Y, Cb and Cr.
  using Color = std::array<int, 4>;

  NaiveConverter(Bytes bytes, int width, int height, media::PixelFormat format)
      : mBytes(std::move(bytes)), mWidth(width), mHeight(height), mFormat(format) {}

  /// To any format but HSV, Lab and Lab32.
  Bytes to(media::PixelFormat format) const {
    if (format == mFormat) return mBytes;
    Bytes out;
    for (int y = 0; y < mHeight; ++y) {
      for (int x = 0; x < mWidth; ++x) appendPixel(out, format, x, y);
    }
    if (isFormatInFamily(media::FAMILY_YUV420, format)) appendChroma(out, format);
    return out;
  }

 private:
  using enum media::PixelFormat;

  /// Such as "BGRA"; empty for a format whose name does not spell out its bytes.
  static std::string_view byteOrder(media::PixelFormat format) {
    const std::string_view name = formatName(format);
    return format <= FORMAT_BGR24 ? name.substr(0, name.size() - 2) : "";
  }
  static size_t channelOf(char letter) { return std::string_view("RGBA").find(letter); }
  static bool isPaired(media::PixelFormat format) {
    return format == FORMAT_YUV420SP || format == FORMAT_YUV420SP_WIDE;
  }
  static int blockSide(media::PixelFormat format) { return format == FORMAT_YVU9 ? 4 : 2; }
  // Plain YUV420 drops an odd last column or row and the others round up: 5 pixels give 2 chroma
  // samples, or 3 in a wide layout. A single pixel gives none in the plain one.
  static int chromaCount(media::PixelFormat format, int pixels) {
    if (format == FORMAT_YUV420P || format == FORMAT_YUV420SP) return pixels / 2;
    return (pixels + blockSide(format) - 1) / blockSide(format);
  }

  static Color encode(Color rgb) {
    // Sixteen-bit fixed point, with 32768 added for rounding. The sums need 64 bits because
    // deepLumaAt() passes 16-bit channels, and 38470 * 65535 overflows an int. Cr of full red
    // comes to 256, which subtracting level >> 8 brings back to 255.
    const int64_t r = rgb[0], g = rgb[1], b = rgb[2];
    const auto chroma = [](int64_t sum) {
      const int level = static_cast<int>((sum + 32768) >> 16) + 128;
      return level - (level >> 8);
    };
    return {static_cast<int>((19595 * r + 38470 * g + 7471 * b + 32768) >> 16),
            chroma(-11058 * r - 21710 * g + 32768 * b), chroma(32768 * r - 27439 * g - 5329 * b)};
  }

  Color decode(Color ycc) const {
    const int u = ycc[1] - 128, v = ycc[2] - 128;
    const auto level = [&](int offset) { return std::clamp(ycc[0] + offset, 0, 255); };
    // YCbCr and YVU9 use other factors than the rest and turn black at zero luma. Shifts round
    // towards minus infinity: with Y 100, u 0 and v 1, blue is 100 + (-90 >> 15) = 99 here, but
    // 100 with the second set.
    if (mFormat != FORMAT_YCbCr && mFormat != FORMAT_YVU9) {
      return {level((45931 * v - 30 * u) >> 15), level((-23378 * v - 11258 * u) >> 15),
              level((-90 * v + 58050 * u) >> 15), 255};
    }
    if (ycc[0] == 0) return {0, 0, 0, 255};
    return {level((91881 * v) >> 16), level((-46802 * v - 22554 * u) >> 16),
            level((116130 * u) >> 16), 255};
  }

  int byte(size_t index) const { return mBytes.at(index); }
  int word(size_t index) const { return byte(2 * index) | byte(2 * index + 1) << 8; }
  bool isRgb() const { return mFormat <= FORMAT_RGB565 || mFormat == FORMAT_RGB_DEEP; }

  Color rgbAt(int x, int y) const {
    if (!isRgb()) return decode(yccAt(x, y));
    const int i = y * mWidth + x;
    if (mFormat == FORMAT_RGB_DEEP) {
      return {word(3 * i) / 256, word(3 * i + 1) / 256, word(3 * i + 2) / 256, 255};
    }
    if (mFormat == FORMAT_RGB565) {
      // Widens the fields so that their top values become 255: 31 * 33 / 4 and 63 * 65 / 16 both
      // truncate to it.
      return {word(i) / 2048 * 33 / 4, word(i) / 32 % 64 * 65 / 16, word(i) % 32 * 33 / 4, 255};
    }
    Color color{0, 0, 0, 255};
    const std::string_view order = byteOrder(mFormat);
    for (size_t k = 0; k < order.size(); ++k)
      color[channelOf(order[k])] = byte(i * order.size() + k);
    return color;
  }

  Color yccAt(int x, int y) const {
    if (isRgb()) return encode(rgbAt(x, y));
    const int n = mWidth * mHeight, i = y * mWidth + x;
    if (mFormat == FORMAT_GRAY8) return {byte(i), 128, 128};
    if (mFormat == FORMAT_YCbCr) return {byte(3 * i), byte(3 * i + 1), byte(3 * i + 2)};
    if (mFormat == FORMAT_YUV2) {
      // Pairs are counted from the end of the image. With 5 pixels they start at 1 and 3, and
      // pixel 0 gets -1, which means neutral chroma.
      const int first = i - (i + n) % 2;
      if (first < 0) return {byte(0), 128, 128};
      return {byte(2 * i), byte(2 * first + 1), byte(2 * first + 3)};
    }
    if (mFormat == FORMAT_YV16) {
      if (mWidth == 1) return {byte(i), 128, 128};
      // An odd last column reuses the final chroma sample. The second plane starts n / 2 after the
      // first, which for 5 x 4 is 10 bytes although 8 are used.
      const int k = y * (mWidth / 2) + std::min(x / 2, mWidth / 2 - 1);
      return {byte(i), byte(n + k), byte(n + n / 2 + k)};
    }
    const int columns = chromaCount(mFormat, mWidth), rows = chromaCount(mFormat, mHeight);
    if (columns * rows == 0) return {byte(i), 128, 128};
    const int side = blockSide(mFormat);
    const int k = std::min(y / side, rows - 1) * columns + std::min(x / side, columns - 1);
    if (isPaired(mFormat)) return {byte(i), byte(n + 2 * k + 1), byte(n + 2 * k)};
    if (mFormat == FORMAT_YVU9) return {byte(i), byte(n + columns * rows + k), byte(n + k)};
    return {byte(i), byte(n + k), byte(n + columns * rows + k)};
  }

  int deepLumaAt(int x, int y) const {
    const int i = y * mWidth + x;
    if (mFormat == FORMAT_GRAY_16) return word(i);
    if (mFormat == FORMAT_YCbCr_DEEP) return word(3 * i);
    if (mFormat == FORMAT_RGB_DEEP)
      return encode({word(3 * i), word(3 * i + 1), word(3 * i + 2)})[0];
    // Scaled so that the 8-bit rounding in appendPixel() returns the same luma.
    return yccAt(x, y)[0] * 256;
  }

  void appendPixel(Bytes& out, media::PixelFormat format, int x, int y) const {
    const auto appendWord = [&](int value) {
      out.push_back(value % 256);
      out.push_back(value / 256);
    };
    if (format <= FORMAT_BGR24) {
      Color color = rgbAt(x, y);
      // This one pair writes alpha 0 instead of the 255 that decode() supplies.
      if (mFormat == FORMAT_YUV2 && format == FORMAT_BGRA32) color[3] = 0;
      for (const char letter : byteOrder(format)) out.push_back(color[channelOf(letter)]);
    } else if (format == FORMAT_RGB565) {
      const auto [r, g, b, a] = rgbAt(x, y);
      // YUV2 drops low bits where other sources scale: blue 8 becomes 1 for YUV2 and 8 * 31 / 255
      // = 0 otherwise.
      appendWord(mFormat == FORMAT_YUV2 ? r / 8 * 2048 + g / 4 * 32 + b / 8
                                        : r * 31 / 255 * 2048 + g * 63 / 255 * 32 + b * 31 / 255);
    } else if (format == FORMAT_RGB_DEEP) {
      for (int k = 0; k < 3; ++k) appendWord(rgbAt(x, y)[k] * 256);
    } else if (format == FORMAT_YCbCr) {
      for (int k = 0; k < 3; ++k) out.push_back(yccAt(x, y)[k]);
    } else if (format == FORMAT_GRAY_16) {
      appendWord(deepLumaAt(x, y));
    } else {
      // Luma near 65535 rounds to 256, hence the limit.
      out.push_back(std::min((deepLumaAt(x, y) + 128) / 256, 255));
    }
  }

  /// Y, Cb and Cr for the block with this top left pixel.
  Color blockColor(int left, int top, int side) const {
    if (mFormat == FORMAT_YUV2) {
      // Takes chroma from the pair at the top left; the block's lower row does not count.
      const int group = 2 * (top * mWidth + left);
      return {0, byte(group + 1), byte(group + 3)};
    }
    // Every second pixel of YUV420SP visits each of its pairs once.
    const bool fromPairs = mFormat == FORMAT_YUV420SP;
    const int right = std::min(left + side, mWidth), bottom = std::min(top + side, mHeight);
    Color sum{};
    int count = 0;
    for (int y = top; y < bottom; y += fromPairs ? 2 : 1) {
      for (int x = left; x < right; x += fromPairs ? 2 : 1, ++count) {
        const Color color = isRgb() ? rgbAt(x, y) : yccAt(x, y);
        for (int k = 0; k < 3; ++k) sum[k] += color[k];
      }
    }
    // Pairs and full 2 x 2 blocks round to nearest, others truncate: a sum of 10 over 4 gives 3 or
    // 2. YV16 truncates even for full blocks.
    const bool rounds = fromPairs || (side == 2 && count == 4 && mFormat != FORMAT_YV16);
    for (int& value : sum) value = (value + (rounds ? count / 2 : 0)) / count;
    // RGB is averaged first and encoded once; averaging encoded pixels would round differently.
    return isRgb() ? encode(sum) : sum;
  }

  void appendChroma(Bytes& out, media::PixelFormat format) const {
    const int side = blockSide(format);
    Bytes cb, cr, pairs;
    for (int y = 0; y < chromaCount(format, mHeight); ++y) {
      for (int x = 0; x < chromaCount(format, mWidth); ++x) {
        const Color color = blockColor(x * side, y * side, side);
        cb.push_back(color[1]);
        cr.push_back(color[2]);
        pairs.insert(pairs.end(), {cr.back(), cb.back()});
      }
    }
    const auto append = [&](const Bytes& plane) {
      out.insert(out.end(), plane.begin(), plane.end());
    };
    if (isPaired(format)) return append(pairs);
    // YVU9 stores Cr before Cb, in the order that the pairs have too.
    append(format == FORMAT_YVU9 ? cr : cb);
    append(format == FORMAT_YVU9 ? cb : cr);
  }

  Bytes mBytes;
  int mWidth;
  int mHeight;
  media::PixelFormat mFormat;
};

}  // namespace vopa::test
