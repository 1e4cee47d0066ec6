#pragma once

#include "base/geometry/Point.h"
#include "base/geometry/RigidTransform.h"
#include "base/geometry/Size.h"
#include "vision/image/Image.h"

namespace vopa {

/// Estimates the motion between two images. For each pair call setSize() if the size has changed,
/// then predict() and, when that succeeds, confidence() and prediction(). One thread at a time may
/// use a predictor; different predictors share nothing.
class Predictor {
 public:
  Predictor(const Predictor&) = delete;
  Predictor& operator=(const Predictor&) = delete;
  virtual ~Predictor() = default;

  /// A static text for the log.
  virtual const char* name() const = 0;

  /// Announces the size of the images that follow. False when the predictor cannot work with it.
  virtual bool setSize(const Size& size);

  /// Estimates the motion of the content from `a` to `b`; false when there is no usable one. Both
  /// images have the announced size and are GRAY8 or of a format that begins with its luma plane.
  /// They came from Image's factories, because a predictor may keep a reference to them.
  [[nodiscard]] virtual bool predict(const Image* a, const Image* b) = 0;

  /// The same from a region of the images alone. False unless a predictor offers it.
  [[nodiscard]] virtual bool predictInRegion(const Image* a, const Image* b, Point topLeft,
                                             Point bottomRight);

  /// How far to trust prediction(): larger is better, on a scale that each predictor states.
  virtual float confidence() const { return mConfidence; }

  /// `transform` followed by the last prediction, or `transform` alone unless isValid().
  virtual RigidTransform composeWith(const RigidTransform& transform) const;

  /// The motion that the last successful predict() found. Its translation is in units of the
  /// longer image side, x to the right and y downwards.
  const RigidTransform& prediction() const { return mPrediction; }

  /// Whether the last prediction carries a motion for composeWith() to apply. A successful
  /// prediction of no motion at all may leave this false.
  bool isValid() const { return mValid; }

  /// The runner-up, from the predictors that have one; otherwise the identity with confidence 0.
  const RigidTransform& secondPrediction() const { return mSecondPrediction; }
  float secondConfidence() const { return mSecondConfidence; }

 protected:
  Predictor() = default;

  static bool hasPixels(const Image* image) { return image && image->data(); }

  /// A motion by (`x`, `y`) in the image plane, without rotation.
  static RigidTransform pureTranslation(float x, float y);

  RigidTransform mPrediction;
  bool mValid = false;
  float mConfidence = 0;
  float mSecondConfidence = 0;
  RigidTransform mSecondPrediction;
};

}  // namespace vopa
