/*
 * Shrinks images by replacing blocks of source samples with their mean. The public functions
 * settle the block size, and blockMeans() works out where the blocks start and averages them;
 * halve() is a direct loop for 2 x 2. A sample is treated as a group of bytes, so gray, four-byte
 * pixels and chroma pairs share the same templates. Edge-preserving halving uses a filter that
 * weighs the neighbours of one pixel instead.
 */
#include "vision/image/rescale/box.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <vector>

namespace vopa {
namespace {

using ChromaPair = std::array<uint8_t, 2>;

template <class Sample>
void halve(const Matrix<const Sample>& source, Matrix<Sample>& target) {
  constexpr size_t kBytes = sizeof(Sample);
  const size_t cols = target.cols();
  for (int y = 0; y < target.rows(); ++y) {
    const auto* upper = reinterpret_cast<const uint8_t*>(source.row(2 * y));
    const auto* lower = reinterpret_cast<const uint8_t*>(source.row(2 * y + 1));
    auto* means = reinterpret_cast<uint8_t*>(target.row(y));
    for (size_t x = 0; x < cols; ++x) {
      for (size_t byte = 0; byte < kBytes; ++byte) {
        const size_t left = 2 * x * kBytes + byte;
        const int sum = upper[left] + upper[left + kBytes] + lower[left] + lower[left + kBytes];
        means[x * kBytes + byte] = static_cast<uint8_t>(sum >> 2);
      }
    }
  }
}

/// Where each of `count` blocks of `side` elements starts when `slack` more lie between them.
std::vector<int> blockStarts(int count, int side, int slack) {
  std::vector<int> starts(count);
  // The first block stays at 0, and starting at 1 keeps a single block from dividing by zero. For
  // 3 blocks of 3 in 11 elements the slack is 2 and the starts are 0, 4 and 8, so the last block
  // ends at 11.
  for (int i = 1; i < count; ++i) {
    starts[i] = i * side + static_cast<int>(int64_t{i} * slack / (count - 1));
  }
  return starts;
}

struct Blocks {
  int height;
  int width;
  int step = 1;        ///< From one row or column that is summed to the next.
  bool spread = true;  ///< The last block ends at the source's edge; otherwise they are adjacent.
};

template <class Sample>
Sample blockMean(const Matrix<const Sample>& source, int top, int left, const Blocks& blocks) {
  // A block of side 2^15 can add up to nearly 2^38 per byte, beyond 32 bits.
  std::array<uint64_t, sizeof(Sample)> sums = {};
  for (int y = top; y < top + blocks.height; y += blocks.step) {
    for (int x = left; x < left + blocks.width; x += blocks.step) {
      const auto* bytes = reinterpret_cast<const uint8_t*>(&source(y, x));
      for (size_t i = 0; i < sums.size(); ++i) sums[i] += bytes[i];
    }
  }
  // Matches the number of samples visited because a side is a multiple of the step: side 8 with
  // step 2 gives 16. A side below the step would make this 0.
  const uint64_t count =
      static_cast<uint64_t>(blocks.height / blocks.step) * (blocks.width / blocks.step);
  std::array<uint8_t, sizeof(Sample)> means = {};
  for (size_t i = 0; i < sums.size(); ++i) means[i] = static_cast<uint8_t>(sums[i] / count);
  return std::bit_cast<Sample>(means);
}

template <class Sample>
void blockMeans(const Matrix<const Sample>& source, Matrix<Sample>& target, const Blocks& blocks) {
  // With `spread` the slack must not be negative, so the blocks together may not exceed the
  // source. Callers ensure this by rounding the side down.
  const auto starts = [&](int sourceCount, int targetCount, int side) {
    return blockStarts(targetCount, side, blocks.spread ? sourceCount - targetCount * side : 0);
  };
  const std::vector<int> tops = starts(source.rows(), target.rows(), blocks.height);
  const std::vector<int> lefts = starts(source.cols(), target.cols(), blocks.width);
  target.generate([&](int y, int x) { return blockMean(source, tops[y], lefts[x], blocks); });
}

/// The blocks that fill the source best; of side 0 when the target is empty or the larger one.
template <class Sample>
Blocks largestBlocks(const Matrix<const Sample>& source, const Matrix<Sample>& target) {
  // Also keeps the divisions below from a zero divisor.
  if (target.empty()) return {0, 0};
  return {source.rows() / target.rows(), source.cols() / target.cols()};
}

template <class Sample>
bool reduceByBlocks(const Matrix<const Sample>& source, Matrix<Sample>& target) {
  const Blocks blocks = largestBlocks(source, target);
  if (blocks.height < 2 || blocks.width < 2) return false;
  blockMeans(source, target, blocks);
  return true;
}

template <class Sample>
bool reduceByPow2Blocks(const Matrix<const Sample>& source, Matrix<Sample>& target, int step) {
  const Blocks largest = largestBlocks(source, target);
  // The shorter side decides: 13 x 9 becomes 8 x 8, and what is left over goes between the blocks.
  // A side of 0 stays 0 and is refused below.
  const auto side = static_cast<int>(
      std::bit_floor(static_cast<uint32_t>(std::min(largest.height, largest.width))));
  if (side < 2 * step) return false;
  blockMeans(source, target, {side, side, step});
  return true;
}

template <class Sample>
bool reducePlaneByBlocks(const PlanePair& planes) {
  Matrix<Sample> target = planes.targetView<Sample>();
  // An empty target plane counts as done, so the plane-by-plane chains go on past missing chroma.
  return target.empty() || reduceByBlocks(planes.sourceView<Sample>(), target);
}

template <class Sample>
void reducePlaneByPow2(const PlanePair& planes, int k) {
  if (planes.empty()) return;
  Matrix<Sample> target = planes.targetView<Sample>();
  // Gives the same result as 2 x 2 blocks would. With k = 0 the general path averages single
  // samples, which copies them.
  if (k == 1) return halve(planes.sourceView<Sample>(), target);
  blockMeans(planes.sourceView<Sample>(), target,
             {.height = 1 << k, .width = 1 << k, .spread = false});
}

Size shifted(Size size, int k) { return {size.width >> k, size.height >> k}; }

/// Weighs the neighbours of a pixel by their distance and by how much they differ from it.
class BilateralFilter {
 public:
  explicit BilateralFilter(float sigma) {
    mByDifference.fill(1);
    // At sigma 1 both formulas below reach weight 1 as well, so there is no jump. Sigma must be
    // above 0, as it is a divisor. At 0.5 a direct neighbour weighs exp(-0.5), about 0.61, and a
    // difference of 50 weighs exp(-1.25), about 0.29.
    if (sigma >= 1) return;
    mAxial = std::exp(0.5f - 0.5f / sigma);
    const float falloff = 0.0005f - 0.0005f / sigma;
    for (size_t d = 1; d < mByDifference.size(); ++d) {
      mByDifference[d] = std::exp(static_cast<float>(d * d) * falloff);
    }
  }

  /// Neighbours above and to the left exist; those below and to the right may not.
  uint8_t apply(const Matrix<const uint8_t>& image, int y, int x) const {
    const Sums axial = gather(image, y, x, {{{0, -1}, {0, 1}, {-1, 0}, {1, 0}}});
    const Sums diagonal = gather(image, y, x, {{{-1, -1}, {-1, 1}, {1, -1}, {1, 1}}});
    // A diagonal neighbour is at twice the squared distance of a direct one, so its Gaussian
    // weight is the square.
    const float corner = mAxial * mAxial;
    // The centre has weight 1. The extra 0.5 keeps float errors from taking a flat area one level
    // lower, and since the total weight is at least 1 it cannot lift 255 to 256.
    const float values =
        static_cast<float>(image(y, x)) + 0.5f + mAxial * axial.values + corner * diagonal.values;
    return static_cast<uint8_t>(values / (1 + mAxial * axial.weights + corner * diagonal.weights));
  }

 private:
  struct Offset {
    int y;
    int x;
  };
  struct Sums {
    float values = 0;
    float weights = 0;
  };

  Sums gather(const Matrix<const uint8_t>& image, int y, int x,
              const std::array<Offset, 4>& offsets) const {
    Sums sums;
    for (const Offset offset : offsets) {
      // A neighbour past the edge adds to neither sum, so the mean is over those that exist.
      if (y + offset.y >= image.rows() || x + offset.x >= image.cols()) continue;
      const int neighbour = image(y + offset.y, x + offset.x);
      const float weight = mByDifference[std::abs(neighbour - image(y, x))];
      sums.values += weight * static_cast<float>(neighbour);
      sums.weights += weight;
    }
    return sums;
  }

  float mAxial = 1;
  // Indexed by the absolute difference of two bytes, 0 to 255.
  std::array<float, 256> mByDifference;
};

}  // namespace

void downscaleGrayPow2(const uint8_t* source, uint8_t* target, Size sourceSize, int k) {
  reducePlaneByPow2<uint8_t>({source, target, sourceSize, shifted(sourceSize, k)}, k);
}

void downscalePow2YUV420SP(const uint8_t* source, uint8_t* target, Size sourceSize, int k) {
  downscaleGrayPow2(source, target, sourceSize, k);
  const PlanePair images = {source, target, sourceSize, shifted(sourceSize, k)};
  reducePlaneByPow2<ChromaPair>(images.plane(media::FORMAT_YUV420SP, 1), k);
}

void halveRGBA(const Matrix<const Pixel32>& source, Matrix<Pixel32>& target) {
  halve(source, target);
}

bool boxDownscale(const Matrix<const uint8_t>& source, Matrix<uint8_t>& target) {
  return reduceByBlocks(source, target);
}

bool boxDownscale(const Matrix<const Pixel32>& source, Matrix<Pixel32>& target) {
  return reduceByBlocks(source, target);
}

bool boxDownscalePow2(const Matrix<const uint8_t>& source, Matrix<uint8_t>& target,
                      bool sampleEverySecond) {
  return reduceByPow2Blocks(source, target, sampleEverySecond ? 2 : 1);
}

bool boxDownscalePow2(const Matrix<const Pixel32>& source, Matrix<Pixel32>& target,
                      bool sampleEverySecond) {
  return reduceByPow2Blocks(source, target, sampleEverySecond ? 2 : 1);
}

// The luma may already be written when a chroma plane is refused, so after false the caller has to
// fill the whole target again; rescale() does that by nearest sampling.
bool boxDownscaleYUV420P(const PlanePair& images) {
  return reducePlaneByBlocks<uint8_t>(images) &&
         reducePlaneByBlocks<uint8_t>(images.plane(media::FORMAT_YUV420P, 1)) &&
         reducePlaneByBlocks<uint8_t>(images.plane(media::FORMAT_YUV420P, 2));
}

bool boxDownscaleYUV420SP(const PlanePair& images) {
  return reducePlaneByBlocks<uint8_t>(images) &&
         reducePlaneByBlocks<ChromaPair>(images.plane(media::FORMAT_YUV420SP, 1));
}

bool downscale2xEdgePreserving(const Matrix<const uint8_t>& source, Matrix<uint8_t>& target,
                               float sigma) {
  if (!source.data() || !target.hasShape(source.rows() / 2, source.cols() / 2)) return false;
  if (sigma > 0) {
    const BilateralFilter filter(sigma);
    // The centre is the lower right pixel of a 2 x 2 block, so its row and column are at least 1,
    // as apply() needs.
    target.generate([&](int y, int x) { return filter.apply(source, 2 * y + 1, 2 * x + 1); });
  } else {
    // Adjacent blocks leave an odd last row unread. In 5 rows they start at 0 and 2, where spread
    // ones would start at 0 and 3.
    blockMeans(source, target, {.height = 2, .width = 2, .spread = false});
  }
  return true;
}

}  // namespace vopa
