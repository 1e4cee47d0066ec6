#pragma once

#include <cstdint>

#include "base/math/Matrix.h"
#include "base/math/Vector.h"
#include "vision/saliency/Superpixel.h"

namespace vopa {

/// Palette colours closer than half of this, in CIELAB units, count as one.
inline constexpr float colorMergeDistance = 2.4f;

/// Where a packed pixel holds red; blue is at the other end. Any other value counts as kRedLow.
enum class ColourOrder : uint32_t {
  kRedLow = 0,   ///< Bits 0 to 7.
  kRedHigh = 1,  ///< Bits 16 to 23.
};

struct ContrastSaliencyParams {
  /// The `count`, `k` and `minSize` of GraphSettings.
  uint32_t segmentCount = 480;
  uint16_t segmentK = 140;
  uint16_t segmentMinSize = 20;
  /// Regions d apart, in units of the longer image side, contrast by exp(-2 d^2 / sigma^2).
  float spatialSigma = 6.8f;
  ColourOrder colourOrder = ColourOrder::kRedHigh;
  /// Also lowers the regions far from the centre of all saliency, not only those at the border.
  bool centrePrior = true;
};

/// Finds what stands out in a picture. A region is salient when it is small and differs in rare
/// colours from the large regions near it. Colours are either the same or not: two shades of green
/// that can be told apart contrast as much as green and red.
class ContrastSaliency {
 public:
  explicit ContrastSaliency(const ContrastSaliencyParams& params) : mParams(params) {}

  /// Replaces `map` with one of the image's shape, from 0 in the least salient region to 1 in the
  /// most. False, logged and with `map` empty, when no region stands out from the others.
  [[nodiscard]] bool saliency(const PackedImage& image, Matrix<float>& map) const;

 private:
  /// The saliency of each region, on no particular scale. `regions` describes all of `labels`.
  [[nodiscard]] bool regionContrast(const PackedImage& image, const Labels& labels,
                                    const Vector<SuperpixelRegion>& regions,
                                    Vector<float>& regionSaliency) const;

  ContrastSaliencyParams mParams;
};

/// exp(x), with the same bits on every CPU. Deliberately 0 below -20 and also above 20: it serves
/// weights that fall off, and those have no positive argument.
float fastExp(float x);

}  // namespace vopa
