#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/geometry/Point.h"
#include "base/geometry/Size.h"

namespace vopa {

/// Scores shifts between two grey images by how much the pixels that a shift pairs up tell about
/// each other. The images are binned once, however many shifts are scored.
class MutualInfoScorer {
 public:
  /// Both images have `size.width * size.height` bytes, at least one. They are not kept.
  void setImages(const uint8_t* a, const uint8_t* b, Size size);

  /// The mutual information, in nats, of pixel p of `a` and pixel p + `shift` of `b`, times the
  /// square root of the share of the image that overlaps. `shift` is smaller than the images.
  float score(Point shift);

 private:
  /// An image of bin numbers. Bins that no pixel falls into get no number: they add nothing to an
  /// entropy, and without them the joint histogram is that much smaller.
  struct BinnedImage {
    void assign(std::span<const uint8_t> pixels, std::span<const uint8_t, 256> binOfValue);

    std::vector<uint8_t> bins;
    int binCount = 0;
  };

  void countPairs(Point shift);
  float drainMutualInformation(uint32_t pairCount);

  int mWidth = 0;
  int mHeight = 0;
  BinnedImage mA;
  BinnedImage mB;
  /// A row for each bin of `a`, a column for each of `b`; all zero between two scores.
  std::vector<uint32_t> mJointCounts;
  /// n ln n for every count that can occur.
  std::vector<double> mCountLogCount;
};

}  // namespace vopa
