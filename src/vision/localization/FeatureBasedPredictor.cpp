/*
 * Predicts the motion from one image to the next by detecting, describing and matching keypoints,
 * then fitting a pose to the matches. The constructor equips a single map with the detector,
 * descriptor and pose estimator, and the helpers reach them through it. The fitted pose stays in
 * the estimator, so matching and fitting must come before the motion is read. The later frame is
 * kept, to serve as the earlier one of the next pair.
 */
#include "vision/localization/FeatureBasedPredictor.h"

#include <limits>
#include <memory>

#include "base/math/saturate.h"
#include "vision/descriptors/NSF_Descriptor.h"
#include "vision/features/InvariantFAST_Detector.h"
#include "vision/pose/BearingPoseCalculator.h"
#include "vision/pose/SimilarityTransformation.h"

namespace vopa {
namespace {

constexpr int32_t kMinMatchesToFilter = 30;
constexpr int32_t kMaxChecks = 10;
constexpr uint8_t kDescriptorCode = 16;
constexpr uint32_t kMaxTrials = 1000;
constexpr uint32_t kFullDetection = 0;

// The limit is widened to 64 bits before it is doubled, so that a large one cannot wrap.
// 3,000,000,000 doubles to 6,000,000,000, which in 32 bits would come out as 1,705,032,704.
RefPtr<KDTreeLocalizingMap> makeMap(uint32_t maxKeypoints) {
  // A detector can exceed its limit by the corners that tie with the weakest one that it keeps.
  const auto slotsPerFrame = saturateCast<uint32_t>(2 * uint64_t{maxKeypoints});
  return makeRef<KDTreeLocalizingMap>("PointerlessKDForest", kOneToOneFilter | kGeometricFilter,
                                      kMinMatchesToFilter, kMaxChecks, slotsPerFrame);
}

std::unique_ptr<FeatureDetector> makeDetector(bool orientationEnabled) {
  return std::make_unique<InvariantFAST_Detector>(
      FastSettings{.type = 9,
                   .border = 0,
                   .shiTomasiThreshold = 0,
                   .tolerance = 50,
                   .gridCells = -1,
                   .mode = FastSuppression::kNonMaximum,
                   .orientationEnabled = orientationEnabled,
                   .initialThreshold = 15},
      PyramidSettings{.topWidth = 80, .bottomWidth = 200, .scale = 1.8f});
}

std::unique_ptr<CameraPoseCalculator> makeEstimator(bool useBearingPose) {
  if (useBearingPose) return std::make_unique<BearingPoseCalculator>();
  return std::make_unique<SimilarityTransformation>(SimilarityTransformation::OnePointAlgorithm);
}

}  // namespace

FeatureBasedPredictor::FeatureBasedPredictor(uint32_t maxKeypoints, bool useBearingPose,
                                             float minInlierRatio, float inlierThreshold)
    : mMap(makeMap(maxKeypoints)),
      mMaxKeypoints(maxKeypoints),
      mUseBearingPose(useBearingPose),
      mMinInlierRatio(minInlierRatio) {
  mMap->setDetector(makeDetector(/*orientationEnabled=*/useBearingPose));
  mMap->setDescriptor(std::make_unique<NSF_Descriptor>(kDescriptorCode,
                                                       /*estimateOrientation=*/true, maxKeypoints));
  // The estimator has to be in the map first, because the two settings below are made through the
  // map's pointer to it.
  mMap->setPoseEstimator(makeEstimator(useBearingPose));
  mMap->poseEstimator()->setMaxTrials(kMaxTrials);
  mMap->poseEstimator()->setThreshold(inlierThreshold);
}

bool FeatureBasedPredictor::predict(const Image* a, const Image* b) {
  mValid = false;
  mConfidence = 0;
  const bool isCached = mCachedFrame && mCachedFrame->image().get() == a;
  // Fetched before the cache is overwritten, with a reference of its own that keeps the old frame
  // alive during the matching. For the pairs (1, 2) and (2, 3), image 2 is described once.
  const FramePtr earlier = isCached ? mCachedFrame : describedFrame(a);
  mCachedFrame = describedFrame(b);

  const float ratio = inlierRatio(earlier.get(), mCachedFrame.get());
  // Written as a negated comparison so that the NaN of a pair without matches is refused too. A
  // ratio equal to the minimum is also refused. The confidence then stays 0 and `mPrediction`
  // keeps its former value.
  if (!(ratio > mMinInlierRatio)) return false;
  // Reads the pose that inlierRatio() has just left in the estimator.
  mPrediction = estimatedMotion();
  mConfidence = ratio;
  mValid = true;
  return true;
}

FramePtr FeatureBasedPredictor::createFrame(FeatureDetector* detector, const Image* image,
                                            uint32_t status, uint32_t maxKeypoints) {
  if (!detector || !image || !image->data()) return nullptr;
  FramePtr frame = makeRef<Frame>();
  frame->setImage(image->level(0));
  frame->setStatus(status);
  if (const int32_t result = detector->detect(frame.get(), maxKeypoints); result < 0) {
    // The frame is still returned, which lets a caller tell a failed detection from a missing
    // image, for which the result is null.
    frame->setStatus(result);
  }
  return frame;
}

FramePtr FeatureBasedPredictor::describedFrame(const Image* image) {
  FramePtr frame = createFrame(mMap->detector(), image, kFullDetection, mMaxKeypoints);
  mMap->computeDescriptors(frame.get());
  return frame;
}

/// NaN when there are no matches. Three matches always agree, so even they deliberately give 1: on
/// a bare scene they are all there is to go by.
float FeatureBasedPredictor::inlierRatio(Frame* earlier, Frame* later) {
  mMap->setFrameDB(nullptr);
  const int32_t id = mMap->insertFrame(earlier);
  const int32_t matches = id >= 0 ? mMap->matchFrame(later) : 0;
  if (matches <= 0) return std::numeric_limits<float>::quiet_NaN();
  const int32_t inliers = mMap->estimatePose(later, mMap->poseEstimator(), id, nullptr, nullptr);
  // There is at least one match here, so the division is defined. 12 inliers among 40 matches give
  // 0.3.
  return static_cast<float>(inliers) / static_cast<float>(matches);
}

RigidTransform FeatureBasedPredictor::estimatedMotion() const {
  const Matrix4x4& pose = mMap->poseEstimator()->pose();
  if (mUseBearingPose) return RigidTransform::fromPose4x4(pose);

  // A similarity's pose leads from a to b throughout, with the zoom as a step along the axis.
  const Matrix3x3 bToA = pose.rotation().transposed();
  const Vector3f translation = pose.translation();
  // Dividing by 1 + z takes the zoom out of the shift. Without rotation, a translation of (0.5, 0,
  // 0.25) is divided by 1.25 and becomes (0.4, 0, 0.2).
  return RigidTransform::fromRotationTranslation(bToA, translation * bToA / (1 + translation.z));
}

}  // namespace vopa
