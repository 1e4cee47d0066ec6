#pragma once

#include "base/geometry/Rect.h"
#include "base/geometry/Size.h"
#include "base/math/Matrix4x4.h"
#include "stabilizer/FrameRecord.h"
#include "stabilizer/ObligatoryRect.h"

namespace vopa {

/// Chooses the parts of two frames that a predictor compares, an earlier frame a and a later frame
/// b, and turns the motion found between those parts into the link between the whole frames.
class ObligatoryRectCorrector {
 public:
  explicit ObligatoryRectCorrector(Size frameSize) { init(frameSize); }

  /// Starts again with empty rectangles.
  void init(Size frameSize);

  /// Lays the regions over each other with their centre points together. What they share, cut to
  /// even sides, becomes rectA() and rectB(); those are empty when they share nothing.
  void setObligatoryRectangles(const ObligatoryRect& a, const ObligatoryRect& b);

  const Rect& rectA() const { return mRectA; }
  const Rect& rectB() const { return mRectB; }

  /// Writes the link from b to a into `out.H`, given a Predictor's motion from rectA() to rectB().
  /// False, and nothing is written, without rectangles.
  [[nodiscard]] bool calculateGlobalHomography(const Matrix4x4& pose, FrameRecord& out) const;

 private:
  int mMaxSide = 0;
  Point mFrameCentre;
  Rect mRectA;
  Rect mRectB;
  /// The longer side of the two rectangles: the unit of the predictor's translation.
  int mCommonSide = 0;
};

}  // namespace vopa
