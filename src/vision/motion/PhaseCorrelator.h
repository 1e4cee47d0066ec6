#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "vision/motion/Predictor.h"

namespace vopa {

class WindowCorrelator;

/// Finds the translation between two images, to a fraction of a pixel, by phase correlation of a
/// window at their centres. The confidence, from 0 to 1, tells how far the correlation peak stands
/// out of the noise. A shift of at most a tenth of a pixel needs a far cleaner peak to succeed,
/// and leaves isValid() false.
///
/// It holds no reference to an image. It knows the windows of the last prediction by their pixels
/// and does not transform them again, so a sequence costs one forward transform a frame.
class PhaseCorrelator final : public Predictor {
 public:
  /// No side of the window exceeds `workingSize`. Images are halved while their shorter side is
  /// at least twice that.
  explicit PhaseCorrelator(uint32_t workingSize);
  ~PhaseCorrelator() override;

  const char* name() const override { return "Phase Correlator"; }

  /// False when that size leaves a window of at most 25 pixels, or memory runs out. Predictions
  /// fail before the first accepted size, and after a refused one until the next is accepted.
  bool setSize(const Size& size) override;

  /// Also takes two images of another size than the announced one, if the window fits into them.
  /// The translation's unit remains the announced longer side.
  [[nodiscard]] bool predict(const Image* a, const Image* b) override;

  /// As predict(), with the window about the region's centre. False, and nothing changes, when the
  /// region is narrower than two thirds or lower than half of the working size, or when the images
  /// differ in size or are smaller than the window.
  [[nodiscard]] bool predictInRegion(const Image* a, const Image* b, Point topLeft,
                                     Point bottomRight) override;

  /// Keeps the rotation of `transform` and adds the shift to its translation, scaled to the depth
  /// at which it puts the point (0, 0, 1).
  RigidTransform composeWith(const RigidTransform& transform) const override;

 private:
  struct Window;

  std::optional<Window> centralWindow(const Image& image) const;
  bool predictFrom(const Window& a, const Window& b);

  int mWorkingSize;
  Size mImageSize;
  /// The pyramid level at which images of mImageSize are correlated.
  int mLevel = 0;
  /// Null unless the last size was accepted.
  std::unique_ptr<WindowCorrelator> mCorrelator;
};

}  // namespace vopa
