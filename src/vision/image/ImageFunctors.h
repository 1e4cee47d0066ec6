#pragma once

#include "base/geometry/Rect.h"
#include "vision/image/Image.h"

// The producers of derived images. Each calculate() fills `target` from `source` and says whether
// it could. Both images have data, and the target has the format and size of the result already.

namespace vopa {

struct ConvertFunctor {
  /// Whether the result is a view of the source's buffer. Such a target needs no data beforehand.
  static bool sharesBuffer(media::PixelFormat source, media::PixelFormat target);

  [[nodiscard]] bool calculate(const Image& source, Image& target) const;
};

/// One call of rescale(), in the target's format.
struct ScaleFunctor {
  ImageInterpolationFlag flag;

  [[nodiscard]] bool calculate(const Image& source, Image& target) const;
};

/// Like ScaleFunctor, but takes large steps through the source's pyramid and knows the _WIDE
/// formats.
struct RescaleFunctor {
  ImageInterpolationFlag flag;

  [[nodiscard]] bool calculate(const Image& source, Image& target) const;
};

/// Refuses, with a message, a rectangle that is not inside the source or not of the target's size.
struct SubRectFunctor {
  Rect rect;

  [[nodiscard]] bool calculate(const Image& source, Image& target) const;
};

/// The target owns its pixels, which aligns them for 16-bit values.
struct GradientFunctor {
  [[nodiscard]] bool calculate(const Image& source, Image& target) const;
};

/// The target owns its pixels, which aligns them for 32-bit values.
struct IntegralFunctor {
  int radius;

  [[nodiscard]] bool calculate(const Image& source, Image& target) const;
};

}  // namespace vopa
