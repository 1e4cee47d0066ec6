/*
 * Offers the stabilizer through plain functions on a handle that the caller owns. Each function
 * goes through guarded(), directly or by withHandle(), where engine work may throw. Added frames
 * are checked, wrapped and given to the engine, and a flag is queued for each one that gets that
 * far. Asking for stable images then uses up those flags, so frames must be passed again in the
 * order in which they were added. Stable rectangles are read by a separate index.
 */
#include "vopa/vopa_vision_image_sequence_stabilization.h"

#include <algorithm>
#include <deque>
#include <memory>

#include "base/core/Logger.h"
#include "base/math/scalar.h"
#include "stabilizer/ImageSequenceStabilization.h"
#include "stabilizer/JniImage.h"
#include "stabilizer/SalientRegionDetector.h"
#include "stabilizer/guarded.h"
#include "stabilizer/stableImage.h"

using namespace vopa;

namespace {

/// Rectangles have signed 16-bit edges.
constexpr int32_t kLongestSide = 32767;

bool areValidSides(int32_t width, int32_t height) {
  return width >= 1 && width <= kLongestSide && height >= 1 && height <= kLongestSide;
}

/// Logs under `function` what is wrong with a frame.
bool isWellFormed(const JniImage* frame, const char* function) {
  // Worked out before the null test below, so a null frame needs a stand-by value here.
  const uint32_t expected =
      frame ? javaImageBufferSize(frame->format, frame->width, frame->height) : 0;
  if (!frame || !frame->data || !areValidSides(frame->width, frame->height) ||
      (expected == 0 && javaFormatToPixelFormat(frame->format) != media::FORMAT_UNKNOWN)) {
    VOPA_LOG_ERROR_AT(__FILE__, __LINE__, function, "Incorrect input image\n");
    return false;
  }
  // The match must be exact: a buffer that is larger than needed is refused as well.
  if (expected != frame->size) {
    VOPA_LOG_ERROR_AT(__FILE__, __LINE__, function,
                      "Different expected (%d) and real (%d) buffer sizes\n",
                      static_cast<int>(expected), static_cast<int>(frame->size));
    return false;
  }
  return true;
}

ImagePtr wrapFrame(const JniImage& frame, const char* function) {
  ImagePtr image = wrapJniImage(frame);
  if (!image) VOPA_LOG_ERROR_AT(__FILE__, __LINE__, function, "Internal image was not created\n");
  return image;
}

struct Transformation {
  TransformationType type;
  bool bilinearWarp;
};

Transformation transformationOf(uint32_t code, const char* function) {
  switch (code) {
    case VOPA_TRANSFORMATION_PHASE_CORRELATION:
      return {TransformationType::kPhaseCorrelation, false};
    case VOPA_TRANSFORMATION_FEATURES_BILINEAR:
      return {TransformationType::kFeatureBased, true};
    case VOPA_TRANSFORMATION_FEATURES_NEAREST:
      return {TransformationType::kFeatureBased, false};
    case VOPA_TRANSFORMATION_GRID_PHASE:
      return {TransformationType::kPhaseCorrelationGrid, true};
    // Placed before the last case so that an unknown code is logged and then treated like
    // VOPA_TRANSFORMATION_GRID_MUTUAL_INFO.
    default:
      VOPA_LOG_INFO_AT(__FILE__, __LINE__, function, "Default transformation is called\n");
      [[fallthrough]];
    case VOPA_TRANSFORMATION_GRID_MUTUAL_INFO:
      return {TransformationType::kMutualInformationGrid, true};
  }
}

}  // namespace

/// The engine, the settings of the stable images, and how far the two kinds of result were read.
struct StabilizerHandle {
 public:
  // The flags and both indices refer to the engine's frames, so they must be reset together with
  // it. The output size, the warp, the aspect setting and the salient detector in this handle stay
  // as they were.
  void clear() {
    mEngine.clear();
    mAcceptedFlags.clear();
    mNextImageIndex = mNextRectIndex = 0;
  }

  void addImage(const Image& frame) {
    mAcceptedFlags.push_back(false);  // Stays if the engine throws.
    // A negative result means that the engine refused the frame. The region is computed within the
    // same statement, so an exception from the detector also leaves the flag false.
    mAcceptedFlags.back() = mEngine.addImage(&frame, obligatoryRegionOf(frame)) >= 0;
  }

  JniImagePtr getStableImage(const JniImage& frame) {
    // A refused frame uses up its flag but no index, which keeps the index in step with the
    // accepted frames. With flags true, false, true, three calls use index 0, return null, and use
    // index 1.
    if (!takeAcceptedFlag()) return nullptr;
    // Moved on first, so that an exception costs this frame and does not shift the later ones.
    const uint32_t index = mNextImageIndex++;
    const ImagePtr source = wrapFrame(frame, __func__);
    Quadrangle crop;
    if (!source || !mEngine.getStableRectangle(index, crop)) {
      mNextImageIndex = index;
      return nullptr;
    }
    // With a fixed aspect the crop fills the output exactly, whatever its shape. Otherwise it
    // keeps its own proportions and may overhang the output along one axis.
    const std::optional<Matrix3x3> frameToOutput =
        cropToOutput(crop, source->size(), mOutputSize, mFixedAspect);
    if (!frameToOutput) return nullptr;

    // Zero means that the frame's format has no buffer for the output size, so this is settled
    // before anything is allocated.
    if (javaImageBufferSize(frame.format, mOutputSize.width, mOutputSize.height) == 0) {
      VOPA_LOG_ERROR("Incorrect stable image size\n");
      return nullptr;
    }
    JniImagePtr stable = makeJniImage(mOutputSize.width, mOutputSize.height, frame.format);
    // The wrapper lets the renderer write into the buffer of `stable`, which has the frame's
    // format as renderStableImage() requires.
    if (!stable ||
        !renderStableImage(*source, *wrapJniImage(*stable), *frameToOutput, mBilinearWarp)) {
      VOPA_LOG_ERROR("Stable image was not created\n");
      return nullptr;
    }
    return stable;
  }

  bool getStableRect(int32_t rect[4]) {
    Quadrangle crop;
    // Uses its own index and ignores the accepted flags, so reading rectangles does not move the
    // position of getStableImage().
    if (!mEngine.getStableRectangle(mNextRectIndex++, crop)) return false;
    // Set upright at its first corner, a rolled crop can reach beyond the frame that holds it.
    const Size frame = mEngine.frameSize();
    const Size size = mEngine.stableSize();
    // For a frame 640 wide and a stable width of 600, a corner at -3 moves to 0 and one at 55
    // moves to 40, which puts the right edge at 640. std::clamp needs an upper bound of at least
    // 0, so the stable size must not exceed the frame.
    rect[0] = std::clamp(roundHalfUp(crop.x[0]), 0, frame.width - size.width);
    rect[1] = std::clamp(roundHalfUp(crop.y[0]), 0, frame.height - size.height);
    rect[2] = rect[0] + size.width;
    rect[3] = rect[1] + size.height;
    return true;
  }

  void setOutputSize(int32_t width, int32_t height) {
    // A refused size leaves the previous one in force. Sides of at least 1 also keep
    // updateAspect() from dividing by zero.
    if (!areValidSides(width, height)) {
      VOPA_LOG_ERROR("Incorrect stable image size\n");
      return;
    }
    mOutputSize = {width, height};
    updateAspect();
  }

  void setTransformation(Transformation transformation) {
    mEngine.setTransformationCalculationType(transformation.type);
    mBilinearWarp = transformation.bilinearWarp;
  }

  void setSmoothingType(SmoothingType type) { mEngine.setSmoothingType(type); }

  void useFixedAspect(bool on) {
    mFixedAspect = on;
    updateAspect();
  }

  void useSalientRegion(bool on) {
    if (!on) {
      mSalientDetector.reset();
    } else if (!mSalientDetector) {
      // Switching on again while already on keeps the existing detector; only switching off
      // discards it.
      mSalientDetector = std::make_unique<SalientRegionDetector>();
    }
  }

 private:
  /// Empty, which stands for the whole frame, when nothing is to be held in view.
  ObligatoryRect obligatoryRegionOf(const Image& frame) {
    // A detector that finds nothing has the same effect as no detector, so the frame is still
    // added.
    if (!mSalientDetector || !mSalientDetector->calculate(&frame)) return {};
    return mSalientDetector->result();
  }

  bool takeAcceptedFlag() {
    // Asking more often than frames were added gives the same answer as a refused frame.
    if (mAcceptedFlags.empty()) return false;
    const bool accepted = mAcceptedFlags.front();
    mAcceptedFlags.pop_front();
    return accepted;
  }

  void updateAspect() {
    // The cast comes before the division: 640 by 480 gives about 1.33, where whole numbers would
    // give 1.
    const float aspect = static_cast<float>(mOutputSize.width) / mOutputSize.height;
    mEngine.setAspect(mFixedAspect ? aspect : kFreeAspect);
  }

  ImageSequenceStabilization mEngine;
  /// For each frame that reached the engine and was not asked for since: whether it was accepted.
  /// It lets a caller ask for a stable image of every frame without knowing which were refused.
  std::deque<bool> mAcceptedFlags;
  uint32_t mNextImageIndex = 0;
  uint32_t mNextRectIndex = 0;
  // Used until setOutputSize() accepts another size.
  Size mOutputSize{640, 480};
  bool mBilinearWarp = false;
  bool mFixedAspect = false;
  /// Null while the salient region is off.
  std::unique_ptr<SalientRegionDetector> mSalientDetector;
};

namespace {

/// Like guarded(), and without a handle the same failure value. `body` receives `function`.
template <class Body>
auto withHandle(const StabilizerHandle* handle, const char* function, Body body) noexcept {
  // The name is handed on because __func__ inside a lambda would name the lambda's call operator,
  // not the public function.
  if (handle) return guarded(function, [&] { return body(function); });
  VOPA_LOG_ERROR_AT(__FILE__, __LINE__, function, "Image Sequence Stabilization handler is null\n");
  // Value-initialises the body's result type: false for bool, null for a pointer, nothing for
  // void. Both returns must have the same type, since the function's own is deduced.
  return decltype(body(function))();
}

}  // namespace

StabilizerHandle* vopa_vision_image_sequence_stabilization_create() {
  // Ownership passes to the caller, who ends it with the release function below.
  return guarded(__func__, [] { return std::make_unique<StabilizerHandle>().release(); });
}

int32_t vopa_vision_image_sequence_stabilization_release(StabilizerHandle* handle) {
  const std::unique_ptr<StabilizerHandle> owner(handle);
  // The result is taken before `owner` goes out of scope and destroys the handle. A null handle
  // gives -1 without a log entry.
  return owner ? 0 : -1;
}

void vopa_vision_image_sequence_stabilization_clear(StabilizerHandle* handle) {
  withHandle(handle, __func__, [&](const char*) { handle->clear(); });
}

void vopa_vision_image_sequence_stabilization_addImage(StabilizerHandle* handle,
                                                       const JniImage* frame) {
  withHandle(handle, __func__, [&](const char* function) {
    if (!isWellFormed(frame, function)) return;
    // A frame that fails here or in the check above never reaches the handle and so leaves no
    // flag.
    if (const ImagePtr image = wrapFrame(*frame, function)) handle->addImage(*image);
  });
}

JniImage* vopa_vision_image_sequence_stabilization_getStableImage(StabilizerHandle* handle,
                                                                  const JniImage* frame) {
  return withHandle(handle, __func__, [&](const char* function) {
    // The caller owns the returned image and gives it back through the releaseImage function. A
    // malformed frame is turned away before it can use up a flag.
    return isWellFormed(frame, function) ? handle->getStableImage(*frame).release() : nullptr;
  });
}

void vopa_vision_image_sequence_stabilization_releaseImage(JniImage* image) {
  const JniImagePtr owner(image);
}

bool vopa_vision_image_sequence_stabilization_getStableRect(StabilizerHandle* handle,
                                                            int32_t rect[4]) {
  // Tested ahead of the handle, so a null buffer does not advance the rectangle index.
  if (!rect) {
    VOPA_LOG_ERROR("Empty stable rectangle buffer\n");
    return false;
  }
  return withHandle(handle, __func__, [&](const char*) { return handle->getStableRect(rect); });
}

void vopa_vision_image_sequence_stabilization_setStableImageSize(StabilizerHandle* handle,
                                                                 int32_t width, int32_t height) {
  withHandle(handle, __func__, [&](const char*) { handle->setOutputSize(width, height); });
}

void vopa_vision_image_sequence_stabilization_setTransformationCalculationType(
    StabilizerHandle* handle, uint32_t type) {
  withHandle(handle, __func__, [&](const char* function) {
    handle->setTransformation(transformationOf(type, function));
  });
}

void vopa_vision_image_sequence_stabilization_setSmoothingType(StabilizerHandle* handle,
                                                               uint32_t type) {
  withHandle(handle, __func__, [&](const char*) { handle->setSmoothingType(SmoothingType{type}); });
}

void vopa_vision_image_sequence_stabilization_useFixedAspect(StabilizerHandle* handle, uint8_t on) {
  withHandle(handle, __func__, [&](const char* function) {
    handle->useFixedAspect(on != 0);
    VOPA_LOG_INFO_AT(__FILE__, __LINE__, function, "FixedAspect %d\n", on);
  });
}

void vopa_vision_image_sequence_stabilization_useSalientRegion(StabilizerHandle* handle,
                                                               uint8_t on) {
  withHandle(handle, __func__, [&](const char* function) {
    handle->useSalientRegion(on != 0);
    VOPA_LOG_INFO_AT(__FILE__, __LINE__, function, "useSalientRegion %d\n", on);
  });
}
