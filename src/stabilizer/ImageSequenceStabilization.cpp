/*
 * Measures how each frame moved against the one before and turns those links into crops.
 * addImage() checks a frame, copies its luma, measures the link through calculateTransform() and
 * appends a FrameRecord. The first getStableRectangle() after that runs finalize(), which tries to
 * link the last frame to the first, lets the smoother choose the crops and brings them to one
 * size; later calls just read them. mFinalized marks those crops as current, and mSizeMismatch
 * blocks both paths until clear(). mFirst and mPrevious hold pixels only between the first
 * addImage() and the finalisation.
 */
#include "stabilizer/ImageSequenceStabilization.h"

#include "base/core/Logger.h"
#include "stabilizer/ObligatoryRectCorrector.h"
#include "stabilizer/finalisation.h"
#include "stabilizer/quadrangles.h"
#include "stabilizer/smoothers/GroupNearestOptimizer.h"
#include "stabilizer/smoothers/MarkovChainOptimizer.h"
#include "stabilizer/smoothers/simpleSmoothers.h"
#include "vision/localization/FeatureBasedPredictor.h"
#include "vision/motion/GridPredictor.h"
#include "vision/motion/PhaseCorrelator.h"

namespace vopa {
namespace {

constexpr uint32_t kPhaseCorrelatorWorkingSize = 640;
/// A link needs a confidence above this.
constexpr float kLeastConfidence = 0.05f;
/// The motion is measured on a region and on its surroundings.
constexpr float kRegionGrowth = 1.5f;

constexpr uint32_t kMaxKeypoints = 600;
/// A squared angle: 1.4 % of the longer side, or about two pixels of the reduced image in which the
/// keypoints are found. Much less, and too few true matches agree to tell a link from chance.
constexpr float kInlierThreshold = 2e-4f;
/// At that threshold nearly all neighbouring frames pass, and one unrelated pair in twenty.
constexpr float kMinInlierRatio = 0.5f;

// Never gives null: kPhaseCorrelation and unknown numbers both end in the default branch.
// setTransformationCalculationType() relies on this when it asks the new predictor for its name.
std::unique_ptr<Predictor> makePredictor(TransformationType type) {
  switch (type) {
    case TransformationType::kPhaseCorrelationGrid:
      return std::make_unique<GridPredictor>(&kPhaseCorrelationGrid);
    case TransformationType::kMutualInformationGrid:
      return std::make_unique<GridPredictor>(&kMutualInformationGrid);
    case TransformationType::kFeatureBased:
      return std::make_unique<FeatureBasedPredictor>(kMaxKeypoints, /*useBearingPose=*/true,
                                                     kMinInlierRatio, kInlierThreshold);
    default:
      return std::make_unique<PhaseCorrelator>(kPhaseCorrelatorWorkingSize);
  }
}

std::unique_ptr<StableRectOptimizer> makeSmoother(SmoothingType type) {
  switch (type) {
    case SmoothingType::kNone:
      return std::make_unique<NonSmoothing>();
    case SmoothingType::kToCenter:
      return std::make_unique<ToCenterOptimizer>();
    case SmoothingType::kToFirstFrame:
      return std::make_unique<ToFirstFrameOptimizer>();
    case SmoothingType::kMarkovChain:
      return std::make_unique<MarkovChainOptimizer>();
    case SmoothingType::kGroupNearest:
    case SmoothingType::kDefault:
      return std::make_unique<GroupNearestOptimizer>(/*allowMotion=*/false);
  }
  // Reached for a number outside the enumeration, such as 9. The null makes finalize() return
  // false, so no crop is handed out.
  return nullptr;
}

/// An image that every predictor can work on and that does not share the frame's buffer.
ImagePtr keptImageOf(const Image& frame) {
  switch (frame.format()) {
    case media::FORMAT_GRAY8:
    case media::FORMAT_YVU9:
    case media::FORMAT_YUV420P:
    case media::FORMAT_YUV420SP:
      return frame.clone();
    default:
      const ImagePtr gray = frame.converted(media::FORMAT_GRAY8);
      // The conversion may return an image over the frame's own pixels. It is cloned then, or the
      // kept frame would change as soon as the caller reused its buffer. A failed conversion stays
      // null, which addImage() tests.
      return gray && gray->data() == frame.data() ? gray->clone() : gray;
  }
}

ObligatoryRect effectiveRegion(ObligatoryRect region, Size frameSize) {
  const Rect whole = Rect::fromSize(frameSize);
  if (region.rect.isEmpty()) return {whole, whole.centre().x, whole.centre().y};
  // Grown first and cut to the frame afterwards, so that the region never reaches outside it: a
  // side of 100 pixels becomes 150, less whatever lies beyond the border. The centre point stays
  // as given even if the cut is lopsided, because the regions of two frames are aligned on it.
  region.rect.scaleAboutCentre(kRegionGrowth);
  region.rect.intersect(whole);
  return region;
}

}  // namespace

ImageSequenceStabilization::ImageSequenceStabilization() {
  // Both setters return early for an unchanged type only if the object exists. Neither does yet,
  // so these calls build the defaults.
  setTransformationCalculationType(mTransformationType);
  setSmoothingType(mSmoothingType);
}

void ImageSequenceStabilization::setTransformationCalculationType(TransformationType type) {
  if (mPredictor && type == mTransformationType) return;
  mPredictor = makePredictor(type);
  mTransformationType = type;
  // The new predictor has not been told a size; without this, announceSize() would take the old
  // one's size for its own and skip setSize().
  mPredictorSize = {};
  VOPA_LOG_INFO("Used %s approach\n", mPredictor->name());
}

void ImageSequenceStabilization::setSmoothingType(SmoothingType type) {
  // Without a smoother even the same type gets past this test and is tried and logged again, which
  // setAspect() and finalize() use for their reports.
  if (mSmoother && type == mSmoothingType) return;
  mSmoother = makeSmoother(type);
  mSmoothingType = type;
  if (!mSmoother) VOPA_LOG_ERROR("Sequence smoother was not set\n");
}

void ImageSequenceStabilization::setAspect(float aspect) {
  setSmoothingType(mSmoothingType);  // Reports a missing smoother again.
  mAspect = aspect;
}

void ImageSequenceStabilization::clear() {
  mFrames.clear();
  mFirst = mPrevious = {};
  // A zero mFrameSize lets the next frame set the size of the sequence. mStableSize is left alone
  // and keeps its value until the next finalisation.
  mPredictorSize = mFrameSize = {};
  mFinalized = mSizeMismatch = false;
  VOPA_LOG_INFO("ISS was cleared\n");
}

bool ImageSequenceStabilization::accepts(const Image* frame) {
  const auto refuse = [](const char* reason) {
    VOPA_LOG_ERROR_AT(__FILE__, __LINE__, "addImage", "%s", reason);
    return false;
  };
  if (mSizeMismatch) return refuse("Different size image was not added\n");
  if (!frame) return refuse("Input image is null\n");
  if (frame->size() == zeroSize) return refuse("Zero image size\n");
  if (mFrameSize.width == 0) mFrameSize = frame->size();
  // The mismatch is remembered: after 640x480, a frame of 480x640 is refused, and so is every
  // later one, even of 640x480. Null and empty frames are refused above without this effect.
  mSizeMismatch = frame->size() != mFrameSize;
  return !mSizeMismatch || refuse("Input images have different size, clear() must be called\n");
}

int32_t ImageSequenceStabilization::addImage(const Image* frame, const ObligatoryRect& region) {
  if (!accepts(frame)) return -1;
  const KeptFrame kept{keptImageOf(*frame), effectiveRegion(region, mFrameSize)};
  if (!kept.image || !kept.image->data()) {
    VOPA_LOG_ERROR("Can not create scaled image\n");
    return -1;
  }

  const auto index = static_cast<int32_t>(mFrames.size());
  FrameRecord record{.quad = quadrangleOf(Rect::fromSize(mFrameSize))};
  if (index == 0) {
    record.confidence = 1;
  } else {
    // The result is ignored on purpose: the record starts with confidence 0, so a failed
    // measurement leaves a broken link and the frame still gets its index. After a finalisation
    // mPrevious is empty, and the null image leads to the same outcome.
    calculateTransform(mPrevious.image.get(), kept.image.get(), mPrevious.region, kept.region,
                       record);
  }
  // Comes before the members below change, so that a throwing push_back() leaves the sequence and
  // its kept frames matching.
  mFrames.push_back(record);

  if (index == 0) mFirst = kept;
  mPrevious = kept;
  mFinalized = false;
  return index;
}

bool ImageSequenceStabilization::calculateTransform(const Image* a, const Image* b,
                                                    const ObligatoryRect& regionA,
                                                    const ObligatoryRect& regionB,
                                                    FrameRecord& out) {
  const auto refuse = [](const char* reason) {
    VOPA_LOG_ERROR_AT(__FILE__, __LINE__, "calculateTransform", "%s", reason);
    return false;
  };
  if (!a || !b) return refuse("input image is zero");
  if (a->size() != b->size()) return refuse("different sizes of images");

  ObligatoryRectCorrector corrector(mFrameSize);
  corrector.setObligatoryRectangles(regionA, regionB);
  if (corrector.rectA().isEmpty()) return refuse("Corrected rectangle was not calculated\n");
  // The predictor has to know the size of the parts before predict(); the shared region can differ
  // from pair to pair.
  announceSize(corrector.rectA().size());

  const ImagePtr partOfA = a->subImage(corrector.rectA());
  const ImagePtr partOfB = b->subImage(corrector.rectB());
  if (!partOfA || !partOfB) return refuse("Subimage for original image was not created\n");

  // Written as a negated comparison so that a confidence that is not a number is rejected too.
  if (!mPredictor->predict(partOfA.get(), partOfB.get()) ||
      !(mPredictor->confidence() > kLeastConfidence)) {
    out.confidence = 0;
    return false;
  }
  if (!corrector.calculateGlobalHomography(mPredictor->prediction().toPose4x4(), out)) {
    return refuse("Corrected transformation was not calculated\n");
  }
  // The link is either usable or not, so the predictor's own figure is dropped: 0.06 becomes 1
  // here, and 0.04 became 0 above. It is set last, once H has been written.
  out.confidence = 1;
  return true;
}

void ImageSequenceStabilization::announceSize(Size size) {
  if (size == mPredictorSize) return;
  mPredictorSize = {};  // Unknown, should setSize() throw half-way.
  mPredictor->setSize(size);
  mPredictorSize = size;
}

bool ImageSequenceStabilization::getStableRectangle(uint32_t index, Quadrangle& out) {
  if (mFrames.empty()) {
    VOPA_LOG_ERROR("No images were added\n");
    return false;
  }
  if (mSizeMismatch) {
    VOPA_LOG_ERROR("Different sizes were in input sequence\n");
    return false;
  }
  // Without a smoother finalize() returns false and the flag stays down, so the next call tries
  // again.
  if (!mFinalized) mFinalized = finalize();
  if (!mFinalized || index >= mFrames.size()) return false;
  out = mFrames[index].quad;
  return true;
}

bool ImageSequenceStabilization::testLoop() {
  const bool looping =
      mFirst.image && calculateTransform(mPrevious.image.get(), mFirst.image.get(),
                                         mPrevious.region, mFirst.region, mFrames.front());
  VOPA_LOG_INFO_AT(__FILE__, __LINE__, "optimize", "%s",
                   looping ? "Looping mode was used\n" : "No looping was used\n");
  return looping;
}

bool ImageSequenceStabilization::finalize() {
  // Has to come first, as it needs the two kept frames that are dropped below and writes frame 0's
  // link before closeLoop() gets the records.
  const bool looping = testLoop();
  closeLoop(mFrames);

  setSmoothingType(mSmoothingType);  // Reports a missing smoother again.
  if (mSmoother) {
    // The smoother must have its aspect, size and looping mode before cropSegments() puts it to
    // work.
    mSmoother->setAspect(mAspect);
    mSmoother->setSize(mFrameSize.width, mFrameSize.height);
    mSmoother->setLooping(looping);
    const std::vector<Vector2f> sizes = cropSegments(mFrames, mFrameSize, *mSmoother);
    mStableSize = quadrangleSizeNormalisation(mFrames, sizes, mFrameSize);
  } else {
    VOPA_LOG_ERROR_AT(__FILE__, __LINE__, "optimize", "Sequence smoother is null\n");
  }

  mFirst = mPrevious = {};
  VOPA_LOG_INFO("ISS was finalized\n");
  return mSmoother != nullptr;
}

}  // namespace vopa
