#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/core/Arena.h"
#include "base/core/RefPtr.h"
#include "base/geometry/Polygon.h"
#include "base/geometry/RigidTransform.h"
#include "base/math/Matrix3x3.h"
#include "vision/features/Keypoint.h"
#include "vision/features/KeypointSearch.h"
#include "vision/image/Image.h"
#include "vision/pose/PinholeCameraIntrinsics.h"

namespace vopa {

/// Ties a frame to the pose of an object, with the camera as it was at that time.
struct FrameTransform {
  int32_t key = -1;
  int32_t value = -1;
  RigidTransform pose;
  Matrix3x3 intrinsics = Matrix3x3::identity;
  Matrix3x3 inverseIntrinsics = Matrix3x3::identity;
  /// The part of the frame that shows the object, in fractions of its sides.
  std::array<float, 4> bounds = {0, 0, 1, 1};
  /// The frame's own.
  const Polygon* outline = nullptr;
};

/// One camera frame as recognition sees it: an image, its keypoints and a camera of its size.
/// Make it with makeRef(). Several threads may read a frame while none changes it.
class Frame final : public ArenaOwner, public RefCounted {
 public:
  /// In detection order, until selectKeypoints() sorts them.
  std::vector<Keypoint> keypoints;
  /// How many keypoints the frame had when a frame database took it.
  uint32_t keypointCount = 0;
  /// Both are given by the frame database; -1 for none.
  int32_t id = -1;
  int32_t objectId = -1;

  Frame() = default;
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;
  /// Releases the frame's arena and, if there is one, its image's.
  ~Frame() override;

  /// The owner to name to arenaReserve() and arenaAllocate() for the keypoints' descriptors.
  const ArenaOwner* arenaKey() const { return this; }

  const ImagePtr& image() const { return mImage; }
  /// Sizes the camera and the outline to `image`. Null drops the image and leaves those two alone.
  void setImage(ImagePtr image);

  const PinholeCameraIntrinsics& camera() const { return mCamera; }
  /// From the object that the frame shows to its camera; the identity at first.
  void setCameraPose(const RigidTransform& pose) { mCamera.setPose(pose); }
  /// The rays through the image's corners: top left, top right, bottom right, bottom left.
  const Polygon& outline() const { return mOutline; }

  /// A free-form text that the frame database keeps.
  const std::string& info() const { return mInfo; }
  /// Null empties it.
  void setInfo(const char* text) { mInfo = text ? text : ""; }

  /// 0 asks a detector for a fresh, full detection, anything else for the cheaper one that follows
  /// on from its last. Afterwards it may hold a detector's negative result.
  uint32_t status() const { return mStatus; }
  void setStatus(uint32_t status) { mStatus = status; }

  /// Replaces the frame's transform record by one with the identity pose and the present camera.
  void setTransform(int32_t key, int32_t value);
  /// Null when there is no record under `key`, and always for -1.
  const FrameTransform* findTransform(int32_t key) const;

  /// Indexes the keypoints for searches within `cellSize` pixels, which reorders them (see
  /// KeypointGridSearch). 0 only drops the index.
  void selectKeypoints(uint32_t cellSize);
  /// Null until selectKeypoints() has built it.
  const KeypointSearch* keypointIndex() const { return mKeypointIndex.get(); }

 private:
  ImagePtr mImage;
  std::string mInfo;
  uint32_t mStatus = 0;
  PinholeCameraIntrinsics mCamera{0, 0, 1};
  Polygon mOutline;
  std::optional<FrameTransform> mTransform;
  std::unique_ptr<KeypointSearch> mKeypointIndex;
};

using FramePtr = RefPtr<Frame>;

/// A frame database's record of one frame.
struct FrameHandle {
  bool removed = true;
  bool changed = true;
  FramePtr frame;

  FrameHandle() = default;
  /// Starts as removed when there is no frame.
  explicit FrameHandle(FramePtr held) : removed(!held), frame(std::move(held)) {}

  bool hasKeypoints() const { return frame && !frame->keypoints.empty(); }
};

}  // namespace vopa
