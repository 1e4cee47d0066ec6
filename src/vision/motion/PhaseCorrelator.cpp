/*
 * Correlates one window from each of two images and turns the correlation peak into a translation
 * with a confidence. setSize() has to succeed first: it picks the window size for later calls and
 * the pyramid level for images of the announced size. predict() cuts the windows from the image
 * centres and predictInRegion() from around a region, and both end in predictFrom(), which judges
 * the peak and stores the result. composeWith() then applies the stored shift to a pose.
 */
#include "vision/motion/PhaseCorrelator.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <utility>

#include "base/core/Logger.h"
#include "base/math/saturate.h"
#include "vision/motion/WindowCorrelator.h"

namespace vopa {
namespace {

/// A tenth of a pixel, squared. Anything shorter counts as standing still.
constexpr float kLeastSquaredShift = 0.01f;

// The peak metric at which the confidence reaches 0. The images' borders correlate at no shift
// whatever the content does, so a peak there has to be much cleaner.
constexpr float kWorstMetricInMotion = 0.09f;
constexpr float kWorstMetricAtRest = 0.01f;

/// The function name on the messages about an image that yields no spectrum.
constexpr const char* kSpectrum = "spectrum";

/// The coarsest level of `image` that `window` fits into; negative when not even the finest is.
int coarsestLevelHolding(Size window, const Image& image) {
  // The smaller count wins, so a level has to hold both the width and the height. A count of 0
  // becomes -1.
  return std::min(image.pyramidLevels(window.width - 1, -1),
                  image.pyramidLevels(-1, window.height - 1)) -
         1;
}

}  // namespace

/// The part of an image that is correlated.
struct PhaseCorrelator::Window {
  GrayWindow pixels() const {
    const ptrdiff_t stride = levelImage->width();
    return {levelImage->data() + top * stride + left, stride};
  }

  ImagePtr levelImage;
  int level;
  int left;
  int top;
};

PhaseCorrelator::PhaseCorrelator(uint32_t workingSize)
    : mWorkingSize(saturateCast<uint16_t>(workingSize)) {}

// unique_ptr can destroy a WindowCorrelator only where that type is complete, and in the header it
// is not.
PhaseCorrelator::~PhaseCorrelator() = default;

bool PhaseCorrelator::setSize(const Size& size) {
  // Until the new size is accepted there is none: the old one would scale translations wrongly.
  std::unique_ptr<WindowCorrelator> correlator = std::move(mCorrelator);
  if (mWorkingSize == 0) return false;
  // With a working size of 128, an image of 1280 x 720 gives a reduction of 5 and level 2: the
  // shorter side goes 720, 360, 180 and stops below 256. The window then takes at most 128 x 128
  // of the 320 x 180 samples.
  const unsigned reduction = std::min(size.width, size.height) / mWorkingSize;
  const int level = static_cast<int>(std::bit_width(reduction / 2));
  const std::optional<Size> window = WindowCorrelator::largestSizeWithin(
      {std::min(size.width >> level, mWorkingSize), std::min(size.height >> level, mWorkingSize)});
  if (!window) return false;

  if (!correlator) correlator = std::make_unique<WindowCorrelator>();
  // An unchanged window size skips the reset, so the spectrum of the last frame can still be
  // reused.
  if (correlator->size() != *window && !correlator->setSize(*window)) return false;
  mCorrelator = std::move(correlator);
  mImageSize = size;
  mLevel = level;
  return true;
}

bool PhaseCorrelator::predict(const Image* a, const Image* b) {
  mConfidence = 0;
  if (!mCorrelator || !hasPixels(a) || !hasPixels(b)) return false;
  const std::optional<Window> windowA = centralWindow(*a);
  if (!windowA) return false;
  const std::optional<Window> windowB = centralWindow(*b);
  // Both windows need the same level, because predictFrom() converts the peak by the level of `a`
  // alone.
  return windowB && windowB->level == windowA->level && predictFrom(*windowA, *windowB);
}

bool PhaseCorrelator::predictInRegion(const Image* a, const Image* b, Point topLeft,
                                      Point bottomRight) {
  if (!mCorrelator || !hasPixels(a) || !hasPixels(b) || a->size() != b->size()) return false;
  const Rect region = Rect::fromCorners(topLeft, bottomRight);
  if (region.width() < 2 * mWorkingSize / 3 || region.height() < mWorkingSize / 2) return false;

  const Size size = mCorrelator->size();
  const int level = std::min(
      pyramidLevelCount(region.width(), region.height(), 7 * size.width / 4, 7 * size.height / 4),
      coarsestLevelHolding(size, *a));
  if (level < 0) return false;

  const auto windowStart = [&](int centre, int windowSide, int imageSide) {
    // At level 1, with a window side of 128, a centre at 100 gives 50 - 64 = -14, which becomes 0.
    // The upper bound is not negative, because the level is no coarser than one that holds the
    // window.
    return std::clamp((centre >> level) - windowSide / 2, 0, (imageSide >> level) - windowSide);
  };
  const int left = windowStart(region.centre().x, size.width, a->width());
  const int top = windowStart(region.centre().y, size.height, a->height());
  const Window windowA{a->level(level), level, left, top};
  const Window windowB{b->level(level), level, left, top};
  return windowA.levelImage && windowB.levelImage && predictFrom(windowA, windowB);
}

RigidTransform PhaseCorrelator::composeWith(const RigidTransform& transform) const {
  if (!mValid) return transform;
  const Vector3f translation = transform.translation();
  // The same image shift takes a larger translation the farther away the point is. Without
  // rotation and with a translation z of 1 the depth is 2, so a shift of 0.1 adds 0.2, which
  // projects to 0.1 again.
  const float depth = transform.rotation()(2, 2) + translation.z;
  RigidTransform composed;
  composed.setQuaternionTranslation(transform.quaternion(),
                                    translation + depth * mPrediction.translation());
  return composed;
}

std::optional<PhaseCorrelator::Window> PhaseCorrelator::centralWindow(const Image& image) const {
  const Size size = mCorrelator->size();
  const int level = image.size() == mImageSize ? mLevel : coarsestLevelHolding(size, image);
  if (level < 0) {
    VOPA_LOG_ERROR_AT(__FILE__, __LINE__, kSpectrum,
                      "Image dimesions too small for spectrum calculation\n");
    return std::nullopt;
  }
  ImagePtr levelImage = image.level(level);
  if (!levelImage) {
    VOPA_LOG_ERROR_AT(__FILE__, __LINE__, kSpectrum, "Input image cannot be scaled\n");
    return std::nullopt;
  }
  const int left = (levelImage->width() - size.width) / 2;
  const int top = (levelImage->height() - size.height) / 2;
  return Window{std::move(levelImage), level, left, top};
}

bool PhaseCorrelator::predictFrom(const Window& a, const Window& b) {
  const CorrelationPeak peak = mCorrelator->correlate(a.pixels(), b.pixels());
  mValid = peak.x * peak.x + peak.y * peak.y > kLeastSquaredShift;
  const float worstMetric = mValid ? kWorstMetricInMotion : kWorstMetricAtRest;
  // The lower the metric, the cleaner the peak. In motion 0.045 gives (0.09 - 0.045) / 0.09 = 0.5;
  // at rest the same metric exceeds 0.01, so the confidence is 0 and the prediction fails.
  mConfidence = std::max((worstMetric - peak.metric) / worstMetric, 0.0f);
  if (peak.metric >= worstMetric) return false;

  const auto pixelsPerSample = static_cast<float>(1 << a.level);
  const auto longerSide = static_cast<float>(mImageSize.longerSide());
  // At level 2 a peak at x = 3 means 12 pixels, or 0.009375 of a longer side of 1280. Dividing
  // both axes by the same side keeps the direction of the shift.
  mPrediction =
      pureTranslation(peak.x * pixelsPerSample / longerSide, peak.y * pixelsPerSample / longerSide);
  return true;
}

}  // namespace vopa
