#pragma once

#include "base/geometry/ConeSurface.h"
#include "vision/localization/objects/Figure.h"

namespace vopa {

/// A round object, such as a can, whose unrolled label fills one stored frame.
class TruncatedCone final : public Figure {
 public:
  static constexpr const char* typeName = "TruncatedCone";

  /// Rolls the frame's outline into an upright cylinder that touches it from behind. Also false for
  /// a frame without an outline.
  [[nodiscard]] bool buildFromFrame(uint32_t frameId, const FrameDBPtr& db) override;
  std::unique_ptr<Figure> clone() const override;

  const ConeSurface& surface() const { return mSurface; }

 private:
  std::string_view type() const override { return typeName; }
  const Surface* carriedSurface() const override { return &mSurface; }

  ConeSurface mSurface;
};

}  // namespace vopa
