#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "vision/image/convert/Conversion.h"
#include "vision/image/convert/colorFormulas.h"
#include "vision/image/convert/pixelCodecs.h"

// Kernels for the formats with a luma plane and subsampled chroma.

namespace vopa::conversion {

enum class ChromaOrder { kCbThenCrPlane, kCrThenCbPlane, kCbCrPairs, kCrCbPairs };

/// What the inner loops must know of a format when they are compiled. All sizes and offsets come
/// from planeLayout(), so a wide format has the sampling of its plain form.
struct Sampling {
  int blockWidth;
  int blockHeight;
  ChromaOrder order;
};

inline constexpr Sampling kYuv420P{2, 2, ChromaOrder::kCbThenCrPlane};
inline constexpr Sampling kYuv420SP{2, 2, ChromaOrder::kCrCbPairs};
inline constexpr Sampling kYv16{2, 1, ChromaOrder::kCbThenCrPlane};
inline constexpr Sampling kYvu9{4, 4, ChromaOrder::kCrThenCbPlane};

/// The chroma samples of an image, whether they lie in two planes or in one plane of pairs.
template <Sampling kSampling, class Byte>
class ChromaGrid {
 public:
  explicit ChromaGrid(Pixels<Byte> pixels) {
    const media::ImageLayout layout = pixels.layout();
    mFirst = pixels.data + layout[1].offset;
    mSecond = kPaired ? nullptr : pixels.data + layout[2].offset;
    mWidth = layout[1].width;
    mHeight = layout[1].height;
  }

  int width() const { return mWidth; }
  int height() const { return mHeight; }
  bool empty() const { return mWidth == 0 || mHeight == 0; }

  Chroma load(ptrdiff_t x, ptrdiff_t y) const {
    const int first = firstAt(y * mWidth + x);
    const int second = secondAt(y * mWidth + x);
    return kCbFirst ? Chroma{first, second} : Chroma{second, first};
  }

  /// The nearest sample for a block that has none of its own; neutral if there is none at all.
  Chroma loadNearest(int x, int y) const {
    return empty() ? Chroma() : load(std::min(x, mWidth - 1), std::min(y, mHeight - 1));
  }

  void store(ptrdiff_t x, ptrdiff_t y, Chroma chroma) const {
    firstAt(y * mWidth + x) = static_cast<uint8_t>(kCbFirst ? chroma.cb : chroma.cr);
    secondAt(y * mWidth + x) = static_cast<uint8_t>(kCbFirst ? chroma.cr : chroma.cb);
  }

 private:
  static constexpr bool kPaired =
      kSampling.order == ChromaOrder::kCbCrPairs || kSampling.order == ChromaOrder::kCrCbPairs;
  static constexpr bool kCbFirst =
      kSampling.order == ChromaOrder::kCbThenCrPlane || kSampling.order == ChromaOrder::kCbCrPairs;

  Byte& firstAt(ptrdiff_t index) const { return mFirst[kPaired ? 2 * index : index]; }
  Byte& secondAt(ptrdiff_t index) const { return kPaired ? mFirst[2 * index + 1] : mSecond[index]; }

  Byte* mFirst;
  Byte* mSecond;
  int mWidth;
  int mHeight;
};

template <Sampling kSampling>
using SourceChroma = ChromaGrid<kSampling, const uint8_t>;
template <Sampling kSampling>
using TargetChroma = ChromaGrid<kSampling, uint8_t>;

inline void copyLuma(Source source, Target target) {
  std::memmove(target.data, source.data, target.count());
}

inline void copyLumaWithNeutralChroma(Source source, Target target) {
  copyLuma(source, target);
  std::memset(target.data + target.count(), kNeutralChroma, target.byteSize() - target.count());
}

/// The kernel from a planar format to the codec `To`. Pixels whose block has no chroma sample, at
/// the odd edges of the formats that round down, take the nearest one.
template <Sampling kSampling, class Decoder, class To>
void decodePlanar(Source source, Target target) {
  constexpr int kBlockWidth = kSampling.blockWidth;
  const SourceChroma<kSampling> chroma(source);
  const ptrdiff_t width = source.width;
  const int wholeBlocks = chroma.empty() ? 0 : source.width / kBlockWidth;

  for (int y = 0; y < source.height; ++y) {
    const uint8_t* luma = source.data + y * width;
    uint8_t* output = target.data + y * width * To::kBytes;
    const int chromaRow = std::min(y / kSampling.blockHeight, chroma.height() - 1);

    for (ptrdiff_t block = 0; block < wholeBlocks; ++block) {
      const Decoder decode(chroma.load(block, chromaRow));
      for (int i = 0; i < kBlockWidth; ++i) {
        const ptrdiff_t x = block * kBlockWidth + i;
        To::store(output + x * To::kBytes, decode(luma[x]));
      }
    }
    const Decoder decodeRest(chroma.loadNearest(wholeBlocks, chromaRow));
    for (ptrdiff_t x = wholeBlocks * kBlockWidth; x < width; ++x) {
      To::store(output + x * To::kBytes, decodeRest(luma[x]));
    }
  }
}

constexpr Chroma operator+(Chroma a, Chroma b) { return {a.cb + b.cb, a.cr + b.cr}; }
constexpr Ycc operator+(Ycc a, Ycc b) { return {a.luma + b.luma, a.chroma + b.chroma}; }
constexpr Rgb operator+(Rgb a, Rgb b) {
  return {a.red + b.red, a.green + b.green, a.blue + b.blue};
}

/// (sum + bias) / count for every component, rounded down.
constexpr int mean(int sum, int count, int bias) {
  return static_cast<int>(static_cast<unsigned>(sum + bias) / static_cast<unsigned>(count));
}
constexpr Chroma mean(Chroma sum, int count, int bias) {
  return {mean(sum.cb, count, bias), mean(sum.cr, count, bias)};
}
constexpr Ycc mean(Ycc sum, int count, int bias) {
  return {mean(sum.luma, count, bias), mean(sum.chroma, count, bias)};
}
constexpr Rgb mean(Rgb sum, int count, int bias) {
  return {mean(sum.red, count, bias), mean(sum.green, count, bias), mean(sum.blue, count, bias)};
}

/// The chroma of the mean colour of a block of packed pixels.
template <class From>
Chroma blockChroma(const uint8_t* topLeft, size_t rowBytes, int columns, int rows, int bias) {
  decltype(From::load(topLeft)) sum;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < columns; ++x) {
      sum = sum + From::load(topLeft + y * rowBytes + x * From::kBytes);
    }
  }
  return chromaOf(mean(sum, columns * rows, bias));
}

/// The kernel from the codec `From` to a planar format.
template <class From, Sampling kSampling>
void encodePlanar(Source source, Target target) {
  constexpr int kBlockWidth = kSampling.blockWidth;
  constexpr int kBlockHeight = kSampling.blockHeight;
  // Only whole 2 x 2 blocks round to nearest. The others truncate, and stored images show it.
  constexpr int kBias = kBlockWidth == 2 ? 2 : 0;
  const TargetChroma<kSampling> chroma(target);
  const size_t width = source.width;
  const size_t rowBytes = width * From::kBytes;

  for (int top = 0, chromaRow = 0; top < source.height; top += kBlockHeight, ++chromaRow) {
    const uint8_t* input = source.data + top * rowBytes;
    const int rows = std::min(kBlockHeight, source.height - top);
    convertRun<From, Gray8>(input, target.data + top * width, rows * width);
    if (chromaRow == chroma.height()) break;

    const auto blockAt = [input](ptrdiff_t block) {
      return input + block * kBlockWidth * From::kBytes;
    };
    const int wholeBlocks = rows == kBlockHeight ? source.width / kBlockWidth : 0;
    for (ptrdiff_t block = 0; block < wholeBlocks; ++block) {
      chroma.store(block, chromaRow,
                   blockChroma<From>(blockAt(block), rowBytes, kBlockWidth, kBlockHeight, kBias));
    }
    for (int block = wholeBlocks; block < chroma.width(); ++block) {
      const int columns = std::min(kBlockWidth, source.width - block * kBlockWidth);
      chroma.store(block, chromaRow, blockChroma<From>(blockAt(block), rowBytes, columns, rows, 0));
    }
  }
}

}  // namespace vopa::conversion
