#pragma once

#include "stabilizer/smoothers/StableRectOptimizer.h"

/// The smoothers that place each crop straight from the shifts. None of them heeds the aspect or a
/// loop, and all fail on an empty segment.
namespace vopa {

/// Leaves each crop at its frame's own shift, as large as the positive shifts allow.
class NonSmoothing final : public StableRectOptimizer {
 public:
  NonSmoothing();

  [[nodiscard]] bool calculate(std::span<const SmoothingRecord> in,
                               std::vector<SmoothingRecord>& out, Vector2f& size) override;
};

/// Undoes the summed shifts, with crops of the frame's full size.
class ToFirstFrameOptimizer final : public StableRectOptimizer {
 public:
  ToFirstFrameOptimizer();

  [[nodiscard]] bool calculate(std::span<const SmoothingRecord> in,
                               std::vector<SmoothingRecord>& out, Vector2f& size) override;
};

/// Like ToFirstFrameOptimizer, but about the middle of what the shifted frames have in common.
/// Fails when that is nothing.
class ToCenterOptimizer final : public StableRectOptimizer {
 public:
  ToCenterOptimizer();

  [[nodiscard]] bool calculate(std::span<const SmoothingRecord> in,
                               std::vector<SmoothingRecord>& out, Vector2f& size) override;
};

}  // namespace vopa
