#pragma once

#include <cstdint>

#include "base/core/RefPtr.h"
#include "vision/features/FeatureDetector.h"
#include "vision/localization/KDTreeLocalizingMap.h"
#include "vision/motion/Predictor.h"

namespace vopa {

/// Estimates the motion between two images from matched keypoints. It follows large shifts and
/// turns, but coarsely: the keypoints come from copies reduced to 40,000 pixels or fewer.
///
/// The confidence is the share of the matches that agree with the prediction. As from the other
/// predictors, the rotation block leads from `b` to `a` and the translation from `a` to `b`.
class FeatureBasedPredictor final : public Predictor {
 public:
  /// With `useBearingPose` the motion is a homography, all of it in the rotation block (see
  /// BearingPoseCalculator); without, a similarity. `inlierThreshold` is a squared error in units
  /// of the longer image side. A prediction needs a confidence above `minInlierRatio`.
  FeatureBasedPredictor(uint32_t maxKeypoints, bool useBearingPose, float minInlierRatio,
                        float inlierThreshold);

  const char* name() const override { return "FeatureBasedPredictor"; }

  /// Holds on to both images until the next call. When that is given this `b` as its `a`, the very
  /// same object, the keypoints are used again, so its pixels must not have changed.
  [[nodiscard]] bool predict(const Image* a, const Image* b) override;

  /// A frame of `image` with its keypoints. A detector's failure is left in the frame's status.
  /// Null without a detector or an image that has data.
  static FramePtr createFrame(FeatureDetector* detector, const Image* image, uint32_t status,
                              uint32_t maxKeypoints);

 private:
  FramePtr describedFrame(const Image* image);
  float inlierRatio(Frame* earlier, Frame* later);
  RigidTransform estimatedMotion() const;

  RefPtr<KDTreeLocalizingMap> mMap;
  uint32_t mMaxKeypoints;
  bool mUseBearingPose;
  float mMinInlierRatio;
  FramePtr mCachedFrame;
};

}  // namespace vopa
