#pragma once

#include <array>

#include "base/math/Matrix.h"
#include "base/math/Otsu.h"
#include "stabilizer/ObligatoryRect.h"
#include "vision/image/Image.h"
#include "vision/saliency/ContrastSaliency.h"

namespace vopa {

/// Finds the part of a frame that draws the eye, for the engine to hold still and keep in view.
/// The region boxes all that stands out, and so do the shades of a gentle gradient: it is tight
/// around an object on an even background, and otherwise often most of the frame.
///
/// Each frame is judged on its own. One thread at a time may use a detector.
class SalientRegionDetector {
 public:
  /// Frames are examined at this length of their longer side.
  static constexpr int kWorkingSide = 160;

  SalientRegionDetector();

  /// Examines a frame of at most 32767 pixels a side. False, logged and with an empty rectangle in
  /// result(), when the frame is null, is too thin to shrink, has a format that cannot be converted
  /// to RGBA32, or shows nothing that stands out.
  bool calculate(const Image* frame);

  /// The region of the last frame, in its pixels.
  const ObligatoryRect& result() const { return mResult; }

 private:
  ContrastSaliency mSaliency;
  /// The values of the saliency map in rising order, for Otsu's method.
  std::array<float, size_t{kWorkingSide} * kWorkingSide> mMap{};
  ObligatoryRect mResult;
};

/// Where a saliency map that splits as `otsu` says is cut: at that threshold, or one sigma above it
/// when the split is low and only moderately clear, and so would let in much of the background.
float saliencyThreshold(const OtsuResult& otsu);

/// The box around the values above `threshold` and the weighted centre of those not below it, in a
/// frame of which `map` is a picture at `scale`. Without any, the whole map and its middle.
ObligatoryRect salientRegion(const Matrix<float>& map, float threshold, float scale);

}  // namespace vopa
