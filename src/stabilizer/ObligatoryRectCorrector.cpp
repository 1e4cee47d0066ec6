/*
 * Finds the equally large parts of two frames that a predictor is to compare, then carries the
 * motion between them over to whole frames. setObligatoryRectangles() must come before
 * calculateGlobalHomography(), which uses the rectangles and their longer side as origin and unit.
 */
#include "stabilizer/ObligatoryRectCorrector.h"

#include <algorithm>

#include "base/core/Logger.h"
#include "stabilizer/quadrangles.h"

namespace vopa {
namespace {

/// From coordinates about `fromOrigin` in units of `fromUnit` pixels to those about `toOrigin` in
/// units of `toUnit`.
Matrix3x3 changeOfCoordinates(Point fromOrigin, float fromUnit, Point toOrigin, float toUnit) {
  // The shift is in old units because it applies before the scaling. From origin 320 and unit 640
  // to origin 160 and unit 320, it is 0.25; dividing by 320 / 640 gives 0.5, which is (320 - 160)
  // / 320.
  const Vector2f shift = (toVector(fromOrigin) - toVector(toOrigin)) / fromUnit;
  return Matrix3x3::shiftScale(shift.x, shift.y, toUnit / fromUnit - 1);
}

}  // namespace

void ObligatoryRectCorrector::init(Size frameSize) {
  mMaxSide = frameSize.longerSide();
  mFrameCentre = {frameSize.width / 2, frameSize.height / 2};
  mRectA = mRectB = {};
  mCommonSide = 0;
}

void ObligatoryRectCorrector::setObligatoryRectangles(const ObligatoryRect& a,
                                                      const ObligatoryRect& b) {
  mRectA = mRectB = {};
  if (mMaxSide == 0) {
    VOPA_LOG_ERROR("Zero input image size\n");
    return;
  }

  // With centres at x = 300 in a and 320 in b, the offset is -20: b's region moves 20 pixels left
  // to meet a's, and rectB later moves 20 right again.
  const Point offset{a.centreX - b.centreX, a.centreY - b.centreY};
  mRectA = Rect::intersection(a.rect, b.rect.translate(offset));
  // Clearing the lowest bit rounds down to even: 151 becomes 150, and 1 becomes 0.
  mRectA.setSize({mRectA.width() & ~1, mRectA.height() & ~1});
  mCommonSide = std::max(mRectA.width(), mRectA.height());
  if (mCommonSide == 0) {
    VOPA_LOG_ERROR("Zero corrected rectangle size\n");
    return;
  }
  mRectB = mRectA.translateBack(offset);
}

bool ObligatoryRectCorrector::calculateGlobalHomography(const Matrix4x4& pose,
                                                        FrameRecord& out) const {
  if (mMaxSide == 0) {
    VOPA_LOG_ERROR("Zero size initial image\n");
    return false;
  }
  if (mCommonSide == 0) {
    VOPA_LOG_ERROR("Zero size corrected subimage\n");
    return false;
  }

  // Only the translation is reversed: the predictors give their rotation from b to a already.
  Matrix3x3 rectBToRectA = pose.rotation();
  rectBToRectA.setRow(2, rectBToRectA.row(2) - pose.translation());

  const auto frameUnit = static_cast<float>(mMaxSide);
  const auto rectUnit = static_cast<float>(mCommonSide);
  const Matrix3x3 frameBToRectB =
      changeOfCoordinates(mFrameCentre, frameUnit, mRectB.centre(), rectUnit);
  const Matrix3x3 rectAToFrameA =
      changeOfCoordinates(mRectA.centre(), rectUnit, mFrameCentre, frameUnit);
  // Points are row vectors, so the product applies from left to right: into b's rectangle, across
  // to a's, and out to frame a.
  out.H = frameBToRectB * rectBToRectA * rectAToFrameA;
  return true;
}

}  // namespace vopa
