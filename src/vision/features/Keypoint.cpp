/*
 * Packs scales and angles into the integer codes that keypoints store, and unpacks scales through
 * a table with an entry for every 16-bit code.
 */
#include "vision/features/Keypoint.h"

#include <array>
#include <cmath>

#include "base/math/saturate.h"
#include "base/math/scalar.h"

namespace vopa {
namespace {

/// Fills itself in place, being too large to pass over a small stack.
struct ScaleTable {
  std::array<float, 65536> scales;

  ScaleTable() {
    for (int code = 0; code < static_cast<int>(scales.size()); ++code) {
      const float octaves = static_cast<float>(code - kUnitScaleCode) / kScaleCodesPerOctave;
      scales[code] = std::pow(2.0f, octaves);
    }
  }
};

}  // namespace

uint32_t Keypoint::weight() const {
  constexpr std::array<uint32_t, 6> kWeights = {2, 2, 2, 4, 10, 10};
  const auto index = static_cast<uint8_t>(kind);
  // The cast turns kUndescribed, -1, into 255, which lies past the table and so weighs 0.
  return index < kWeights.size() ? kWeights[index] : 0;
}

std::span<const float, 65536> keypointScaleTable() {
  // The language runs a local static's constructor once, even when several threads arrive
  // together.
  static const ScaleTable table;
  return table.scales;
}

uint16_t keypointScaleCode(float scale) {
  constexpr float kLn2 = 0.6931472f;
  // The logarithm times 1024 / ln 2 is 1024 * log2(scale): a scale of 2 adds 1024 to the 6144 of
  // scale 1.
  return saturateCast<uint16_t>(std::log(scale) * (kScaleCodesPerOctave / kLn2) +
                                (kUnitScaleCode + 0.5f));
}

int16_t orientationCode(float angle) {
  // Half a turn becomes 31416, which still fits into 16 bits with a sign.
  return saturateCast<int16_t>(roundHalfUp(angle * kOrientationsPerRadian));
}

}  // namespace vopa
