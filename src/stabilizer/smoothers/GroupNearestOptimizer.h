#pragma once

#include "stabilizer/smoothers/StableRectOptimizer.h"

namespace vopa {

/// Finds crops that stand still in the scene, as if the camera were on a tripod. It gathers frames
/// whose centres stay near each other into groups, and gives all frames of a group one rectangle
/// inside what they all show. It reads only the records' links, and heeds the aspect and a loop.
///
/// It fails when the frames of a group have next to nothing in common.
class GroupNearestOptimizer final : public StableRectOptimizer {
 public:
  /// When the camera strays too far for one group, `allowMotion` makes several smaller ones;
  /// without it the crops and their size are zero.
  explicit GroupNearestOptimizer(bool allowMotion);

  [[nodiscard]] bool calculate(std::span<const SmoothingRecord> in,
                               std::vector<SmoothingRecord>& out, Vector2f& size) override;

 private:
  bool mAllowMotion;
};

}  // namespace vopa
