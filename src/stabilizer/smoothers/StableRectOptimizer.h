#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/geometry/Point.h"
#include "base/geometry/Quadrangle.h"
#include "base/geometry/Size.h"
#include "base/math/Matrix3x3.h"

namespace vopa {

/// One frame of a segment, which is a run of frames with unbroken links.
struct SmoothingRecord {
  /// On input the camera's step from the previous frame, in whole pixels.
  int16_t shiftX = 0;
  int16_t shiftY = 0;
  /// The roll since the start of the segment, in radians.
  float angle = 0;
  /// The frame's link; see FrameRecord.
  Matrix3x3 H = Matrix3x3::identity;
  /// On output the crop in the frame's pixels, clockwise from the top-left corner. It may reach
  /// outside the frame.
  Quadrangle quad;

  Point shift() const { return {shiftX, shiftY}; }
  void setShift(Point shift) {
    shiftX = shift.x;
    shiftY = shift.y;
  }
};

/// The aspect of crops that may have any shape.
inline constexpr float kFreeAspect = -1;

/// A smoother: chooses a crop for every frame of a segment, so that the crops show less motion than
/// the frames. It remembers nothing from one segment to the next.
class StableRectOptimizer {
 public:
  StableRectOptimizer(const StableRectOptimizer&) = delete;
  StableRectOptimizer& operator=(const StableRectOptimizer&) = delete;
  virtual ~StableRectOptimizer() = default;

  /// Gives `out`, which is not the storage of `in`, one record with a crop for each of `in`, and
  /// `size` the width and height that those crops share; zero when no crop would serve. On false
  /// `size` is untouched and `out` is of no use.
  [[nodiscard]] virtual bool calculate(std::span<const SmoothingRecord> in,
                                       std::vector<SmoothingRecord>& out, Vector2f& size) = 0;

  /// Whether the last frame returns to the first, whose record then holds that link.
  void setLooping(bool looping) { mLooping = looping; }
  /// The frames' size in pixels, at most 32767 a side.
  void setSize(uint32_t width, uint32_t height) {
    mWidth = static_cast<int>(width);
    mHeight = static_cast<int>(height);
  }
  /// The crops' width over their height, or kFreeAspect. Not every smoother heeds it.
  void setAspect(float aspect) { mAspect = aspect; }

 protected:
  StableRectOptimizer() = default;

  bool hasSize() const { return mWidth >= 1 && mHeight >= 1; }
  Size frameSize() const { return {mWidth, mHeight}; }
  bool looping() const { return mLooping; }
  float aspect() const { return mAspect; }

  /// Gives every record the crop of `cropSize` that has its top-left corner at the record's shift,
  /// turned about its centre by the record's angle. Returns `cropSize`.
  static Vector2f placeCrops(std::span<SmoothingRecord> records, Size cropSize);

  /// What is left of the frame to the right of and below the largest shifts; may be empty.
  Size roomLeftBy(std::span<const SmoothingRecord> records) const;

 private:
  int mWidth = 0;
  int mHeight = 0;
  bool mLooping = true;
  float mAspect = kFreeAspect;
};

}  // namespace vopa
