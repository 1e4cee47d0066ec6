#include "stabilizer/finalisation.h"

#include <algorithm>

#include "base/core/Logger.h"
#include "base/math/scalar.h"
#include "stabilizer/quadrangles.h"

namespace vopa {
namespace {

constexpr const char* kSource = "ImageSequenceStabilization.cpp";

/// A corner is pulled in a little further than it stuck out.
constexpr float kPullFactor = 1.001f;
/// Pixels by which rounding may leave it outside all the same, when it barely stuck out.
constexpr float kRoundingSlack = 0.01f;
/// Below this share of the frame's area a steady picture is not worth what it loses.
constexpr float kLeastAreaKept = 0.25f;

/// Follows the camera along the links and describes each frame to the smoother.
class CameraPath {
 public:
  explicit CameraPath(Size frameSize) : mMaxSide(frameSize.longerSide()) {}

  SmoothingRecord follow(const Matrix3x3& link) {
    mStep = (homogeneous(mStep) * link).xy() - mStep;
    mAngle += rollOf(link);
    SmoothingRecord record;
    record.shiftX = saturateCast<int16_t>(mMaxSide * mStep.x);
    record.shiftY = saturateCast<int16_t>(mMaxSide * mStep.y);
    record.angle = mAngle;
    record.H = link;
    return record;
  }

  SmoothingRecord restart() {
    mAngle = 0;
    return {};
  }

 private:
  float mMaxSide;
  Vector2f mStep;
  float mAngle = 0;
};

/// Crops one segment after the other, from the start of the sequence.
class SegmentCropper {
 public:
  SegmentCropper(std::span<FrameRecord> frames, Size frameSize, StableRectOptimizer& smoother)
      : mFrames(frames), mFrameSize(frameSize), mSmoother(smoother), mSize(toVector(frameSize)) {}

  void smooth(std::span<const SmoothingRecord> segment) {
    std::vector<SmoothingRecord> smoothed;
    if (!mSmoother.calculate(segment, smoothed, mSize)) {
      for (size_t i = 0; i < segment.size(); ++i) cropNextAtOrigin(toVector(mFrameSize));
      return;
    }
    for (SmoothingRecord& record : smoothed) {
      Vector2f size = mSize;
      constrainQuadrangleToImage(record.quad, size, mFrameSize);
      cropNext(record.quad, size);
    }
  }

  /// For a frame that is linked to neither neighbour.
  void skipFrame() { cropNextAtOrigin(mSize); }

  std::vector<Vector2f> takeSizes() { return std::move(mSizes); }

 private:
  void cropNext(const Quadrangle& quad, Vector2f size) {
    mFrames[mSizes.size()].quad = quad;
    mSizes.push_back(size);
  }

  void cropNextAtOrigin(Vector2f size) {
    cropNext(quadrangleOf({0, 0, roundHalfUp(size.x), roundHalfUp(size.y)}), size);
  }

  std::span<FrameRecord> mFrames;
  Size mFrameSize;
  StableRectOptimizer& mSmoother;
  /// What the smoother last chose.
  Vector2f mSize;
  std::vector<Vector2f> mSizes;
};

/// False when the corner stays outside.
bool pullCornerInside(Quadrangle& quad, int corner, Vector2f& size, Vector2f frame) {
  const Vector2f pivot = cornerOf(quad, oppositeCorner(corner));
  const auto margin = [&](int axis) {
    const float position = cornerOf(quad, corner)[axis];
    return std::min(position, frame[axis] - position);
  };

  for (int axis : {0, 1}) {
    if (margin(axis) >= 0) continue;
    // As it is now: a shrink for x has shortened it, and the old one would leave the corner
    // outside.
    const float extent = absDiff(cornerOf(quad, corner)[axis], pivot[axis]);
    const float factor = margin(axis) * kPullFactor / extent + 1;
    if (!(factor > 0)) return false;
    moveCorners(quad, [&](Vector2f point) { return (point - pivot) * factor + pivot; });
    size *= factor;
  }
  return margin(0) >= -kRoundingSlack && margin(1) >= -kRoundingSlack;
}

}  // namespace

void closeLoop(std::span<FrameRecord> frames) {
  const auto isBroken = [](const FrameRecord& frame) { return !frame.isLinked(); };
  if (std::count_if(frames.begin(), frames.end(), isBroken) != 1 || isBroken(frames[0])) return;

  const size_t broken = std::find_if(frames.begin(), frames.end(), isBroken) - frames.begin();
  Matrix3x3 toBrokenFrame = Matrix3x3::identity;
  for (size_t ahead = 1; ahead < frames.size(); ++ahead) {
    toBrokenFrame = frames[(broken + ahead) % frames.size()].H * toBrokenFrame;
  }
  frames[broken].H = toBrokenFrame.inverseOrIdentity();
  frames[broken].confidence = 1;
}

std::vector<Vector2f> cropSegments(std::span<FrameRecord> frames, Size frameSize,
                                   StableRectOptimizer& smoother) {
  CameraPath path(frameSize);
  SegmentCropper cropper(frames, frameSize, smoother);
  std::vector<SmoothingRecord> segment;
  for (size_t index = 0; index < frames.size(); ++index) {
    if (frames[index].isLinked()) {
      segment.push_back(path.follow(frames[index].H));
      continue;
    }
    VOPA_LOG_INFO_AT(kSource, __LINE__, "optimize", "Transformation restart (%d).\n",
                     static_cast<int>(index));
    if (segment.size() == 1) {
      cropper.skipFrame();  // Its record stays, to open the next segment.
      continue;
    }
    if (!segment.empty()) cropper.smooth(segment);
    segment = {path.restart()};
  }
  cropper.smooth(segment);
  return cropper.takeSizes();
}

void constrainQuadrangleToImage(Quadrangle& quad, Vector2f& size, Size frameSize) {
  // Shrinking about a corner deliberately moves the crop's centre back towards the frame's, which
  // is why the smoothers with full-sized crops only soften the shake.
  for (int corner = 0; corner < kCornerCount; ++corner) {
    if (!pullCornerInside(quad, corner, size, toVector(frameSize))) {
      size = {};
      return;
    }
  }
}

Size quadrangleSizeNormalisation(std::span<FrameRecord> frames, std::span<const Vector2f> sizes,
                                 Size frameSize) {
  const Vector2f whole = toVector(frameSize);
  Vector2f smallest = whole;
  for (Vector2f size : sizes) smallest = componentwise(smallest, size, minOf<float>);
  const float area = smallest.x * smallest.y;
  VOPA_LOG_INFO_AT(kSource, __LINE__, __func__, "  ISS rect area: %f\n",
                   area / (whole.x * whole.y));

  const Size common{saturateCast<uint16_t>(smallest.x), saturateCast<uint16_t>(smallest.y)};
  if (area < kLeastAreaKept * whole.x * whole.y || common.width == 0 || common.height == 0) {
    for (FrameRecord& frame : frames) frame.quad = quadrangleOf(Rect::fromSize(frameSize));
    return frameSize;
  }
  for (size_t i = 0; i < frames.size(); ++i) {
    resizeAboutCentre(frames[i].quad, sizes[i], toVector(common));
  }
  return common;
}

}  // namespace vopa
