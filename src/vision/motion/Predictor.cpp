/*
 * Default behaviour for predictors that do not override it: sizes are accepted, regions are
 * refused, and a valid prediction is composed with the given transform.
 */
#include "vision/motion/Predictor.h"

namespace vopa {

bool Predictor::setSize(const Size& /*size*/) { return true; }

bool Predictor::predictInRegion(const Image* /*a*/, const Image* /*b*/, Point /*topLeft*/,
                                Point /*bottomRight*/) {
  return false;
}

RigidTransform Predictor::composeWith(const RigidTransform& transform) const {
  return mValid ? RigidTransform::compose(mPrediction, transform) : transform;
}

RigidTransform Predictor::pureTranslation(float x, float y) {
  RigidTransform transform;
  // The identity quaternion, with its real part last.
  transform.setQuaternionTranslation({0, 0, 0, 1}, {x, y, 0});
  return transform;
}

}  // namespace vopa
