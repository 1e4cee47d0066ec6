#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "stabilizer/FrameRecord.h"
#include "stabilizer/ObligatoryRect.h"
#include "stabilizer/smoothers/StableRectOptimizer.h"
#include "vision/image/Image.h"
#include "vision/motion/Predictor.h"

namespace vopa {

/// Any other value counts as kPhaseCorrelation.
enum class TransformationType : uint32_t {
  kPhaseCorrelation = 0,
  kFeatureBased = 1,
  kPhaseCorrelationGrid = 2,
  kMutualInformationGrid = 3,
};

/// Any other value leaves the engine without a smoother, and so without results.
enum class SmoothingType : uint32_t {
  kNone = 0,
  kToCenter = 1,
  kToFirstFrame = 2,
  kGroupNearest = 3,
  kMarkovChain = 4,
  kDefault = 5,  ///< The same as kGroupNearest.
};

/// The engine. It links each added frame to the previous one and, when first asked for a result,
/// finalises the sequence: it turns the links into one crop per frame, all of one size.
///
/// Of the pixels it keeps only the first and the latest frame's, and lets go of those when it
/// finalises; the feature-based predictor holds on to the last two that it saw. A call that runs
/// out of memory leaves the sequence and the settings as they were. One thread at a time may use an
/// engine.
class ImageSequenceStabilization {
 public:
  /// With phase correlation, the default smoother and a free aspect.
  ImageSequenceStabilization();

  /// Holds for the links measured from now on.
  void setTransformationCalculationType(TransformationType type);
  /// These two hold for the finalisations from now on.
  void setSmoothingType(SmoothingType type);
  void setAspect(float aspect);

  /// Forgets the sequence and keeps the settings.
  void clear();

  /// Appends a frame of at most 32767 pixels a side and measures its motion in and around `region`.
  /// Returns its index, also when no motion could be found, or -1 when it is refused. A frame of
  /// another size than the first blocks all frames and results until clear(). A frame added after a
  /// result is not linked to the one before it.
  int32_t addImage(const Image* frame, const ObligatoryRect& region);
  int32_t addImageWithoutRegion(const Image* frame) { return addImage(frame, {}); }

  /// Measures the link from `b` to the earlier `a`, which have the size of the sequence's frames,
  /// on what their regions share. A rejected prediction sets `out`'s confidence to 0; when none
  /// could be attempted, that is logged and `out` stays as it is.
  bool calculateTransform(const Image* a, const Image* b, const ObligatoryRect& regionA,
                          const ObligatoryRect& regionB, FrameRecord& out);

  /// The crop of a frame in its pixels, clockwise from the top-left corner; finalises if need be.
  /// On false `out` is untouched.
  [[nodiscard]] bool getStableRectangle(uint32_t index, Quadrangle& out);

  /// The size of the sequence's frames; zero before the first.
  Size frameSize() const { return mFrameSize; }
  /// The size of the crops, as of the last finalisation.
  Size stableSize() const { return mStableSize; }

 private:
  /// A frame's luma, in a buffer that the caller cannot change, and where to measure its motion.
  struct KeptFrame {
    ImagePtr image;
    ObligatoryRect region;
  };

  bool accepts(const Image* frame);
  void announceSize(Size size);
  bool testLoop();
  bool finalize();

  TransformationType mTransformationType = TransformationType::kPhaseCorrelation;
  std::unique_ptr<Predictor> mPredictor;
  /// What mPredictor was last told.
  Size mPredictorSize;

  SmoothingType mSmoothingType = SmoothingType::kDefault;
  /// Null for an unknown smoothing type.
  std::unique_ptr<StableRectOptimizer> mSmoother;
  float mAspect = kFreeAspect;

  std::vector<FrameRecord> mFrames;
  KeptFrame mFirst;
  KeptFrame mPrevious;
  Size mFrameSize;
  Size mStableSize;
  bool mFinalized = false;
  bool mSizeMismatch = false;
};

}  // namespace vopa
