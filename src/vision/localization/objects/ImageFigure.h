#pragma once

#include "base/geometry/Polygon.h"
#include "vision/localization/objects/Figure.h"

namespace vopa {

/// A flat object that fills one stored frame, such as a poster. Its surface is its outline.
class ImageFigure final : public Figure {
 public:
  static constexpr const char* typeName = "Image";

  [[nodiscard]] bool buildFromFrame(uint32_t frameId, const FrameDBPtr& db) override;
  std::unique_ptr<Figure> clone() const override;

  /// The frame's outline; empty until built.
  const Polygon& outline() const { return mOutline; }
  /// The frame's height over its width; 0 until built.
  float aspect() const { return mAspect; }

 private:
  std::string_view type() const override { return typeName; }
  const Surface* carriedSurface() const override { return &mOutline; }

  Polygon mOutline;
  float mAspect = 0;
};

}  // namespace vopa
