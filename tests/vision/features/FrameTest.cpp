/*
 * Covers what a frame keeps about its image, keypoints, transforms and arena, and how matches draw
 * on it. Most tests build a 200 x 100 frame with frameWith(), which adds keypoints without an
 * index; the search tests then call selectKeypoints() to sort them and create it. Image positions
 * turn into camera coordinates with the origin at the image centre and the width as the unit,
 * which explains the expected points.
 */
#include "vision/features/Frame.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/Random.h"
#include "vision/features/FastDetector.h"
#include "vision/features/pictures.h"

namespace vopa::test {
namespace {

FramePtr frameWith(std::initializer_list<Point> positions) {
  FramePtr frame = makeRef<Frame>();
  frame->setImage(flatImage(200, 100, 0));
  for (const Point position : positions) frame->keypoints.emplace_back(position, 0);
  return frame;
}

TEST(Keypoint, ScaleCodesAndScalesAreInverse) {
  for (const auto& [code, scale] :
       {std::pair(0, 0.015625f), {1024, 0.03125f}, {5120, 0.5f}, {6144, 1.0f}, {7168, 2.0f}}) {
    EXPECT_EQ(keypointScale(code), scale);
  }
  // The counter is an int because a 16-bit one would wrap at the last code and never end the loop.
  for (int code = 0; code <= UINT16_MAX; ++code) {
    ASSERT_EQ(keypointScaleCode(keypointScale(code)), code);
  }
  EXPECT_EQ(keypointScaleCode(1.8f), 7012);
  EXPECT_EQ(keypointScaleCode(0), 0);
  EXPECT_EQ(keypointScaleCode(-1), 0);
  EXPECT_EQ(keypointScaleCode(1e30f), UINT16_MAX);
}

TEST(Keypoint, WeighsByKind) {
  for (const auto& [kind, weight] :
       {std::pair(-1, 0u), {0, 2u}, {2, 2u}, {3, 4u}, {4, 10u}, {5, 10u}, {6, 0u}, {127, 0u}}) {
    Keypoint keypoint;
    keypoint.kind = static_cast<int8_t>(kind);
    EXPECT_EQ(keypoint.weight(), weight) << kind;
  }
}

TEST(Frame, CameraAndOutlineFollowTheImageAndOutlastIt) {
  const FramePtr frame = frameWith({});
  const ImagePtr image = frame->image();
  frame->setImage(image);
  frame->setImage(nullptr);
  // Setting the same image again and then clearing it must leave the local pointer as the sole
  // owner.
  EXPECT_EQ(image->refCount(), 1u);
  EXPECT_EQ(frame->camera().width(), 200);

  const Vector2f corners[] = {{-0.5f, -0.25f}, {0.5f, -0.25f}, {0.5f, 0.25f}, {-0.5f, 0.25f}};
  ASSERT_EQ(frame->outline().size(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_LT((frame->outline().points()[i] - homogeneous(corners[i])).norm(), 1e-6f) << i;
  }
}

TEST(Frame, LastHandleReleasesItsArena) {
  FrameHandle handle(frameWith({{1, 2}}));
  EXPECT_FALSE(handle.removed);
  EXPECT_TRUE(handle.hasKeypoints());
  // The key is taken while the frame still exists, since the handle is about to give it up.
  // Afterwards it only serves to show that the arena is gone.
  const void* key = handle.frame->arenaKey();
  arenaReserve(key, 64);
  EXPECT_NE(arenaAllocate(key, 16), nullptr);

  handle = FrameHandle(nullptr);
  EXPECT_TRUE(handle.removed);
  EXPECT_FALSE(handle.hasKeypoints());
  EXPECT_EQ(arenaAllocate(key, 16), nullptr);
}

TEST(Frame, KeepsOnlyItsLatestTransform) {
  const FramePtr frame = frameWith({});
  // A frame without a transform must not match -1, the id that a keypoint may carry.
  EXPECT_EQ(frame->findTransform(-1), nullptr);
  frame->setTransform(4, 4);
  frame->setTransform(5, 6);
  EXPECT_EQ(frame->findTransform(4), nullptr);
  ASSERT_NE(frame->findTransform(5), nullptr);
  EXPECT_EQ(frame->findTransform(5)->value, 6);
  EXPECT_EQ(frame->findTransform(5)->intrinsics, frame->camera().k());
}

TEST(KeypointSearch, GridAgreesWithLinearScanInsideAndOutsideTheImage) {
  Random random(1);
  const auto somewhere = [&] { return Point{random.integer(-40, 240), random.integer(-40, 140)}; };
  for (const uint32_t cellSize : {1u, 7u, 20u, 500u, UINT32_MAX}) {
    // These two keypoints sit at the ends of the 16-bit range, where squared distances no longer
    // fit a signed 32-bit integer: 65535 squared is about 4.29 billion.
    const FramePtr frame = frameWith({{-32768, -32768}, {32767, 32767}});
    for (int i = 0; i < 300; ++i) frame->keypoints.emplace_back(somewhere(), 0);
    frame->selectKeypoints(cellSize);
    // The linear search is built after selectKeypoints(), which reorders the keypoints.
    const KeypointSearch linear(frame->keypoints, cellSize);
    for (int i = 0; i < 500; ++i) {
      const Point point = i == 0 ? Point(32767, -32768) : somewhere();
      const NearestKeypoint nearest = frame->keypointIndex()->nearest(point);
      // Distances are compared instead of indices, because two keypoints may be equally near.
      ASSERT_EQ(nearest.squaredDistance, linear.nearest(point).squaredDistance);
      ASSERT_EQ(nearest.index < 0, linear.countWithin(point) == 0);
      ASSERT_EQ(frame->keypointIndex()->countWithin(point), linear.countWithin(point));
    }
  }
}

TEST(KeypointSearch, SortsByColumnAndSurvivesChangesToTheKeypoints) {
  const FramePtr frame = frameWith({{15, 3}, {9, 50}, {2, 60}, {5, 4}});
  frame->selectKeypoints(10);
  // Keypoints are grouped into columns 10 pixels wide and sorted by y within each, so (2, 60)
  // follows (9, 50) although its x is smaller.
  EXPECT_EQ(positionsOf(frame->keypoints), (std::vector<Point>{{5, 4}, {9, 50}, {2, 60}, {15, 3}}));
  EXPECT_EQ(frame->keypointIndex()->nearest({12, 7}), (NearestKeypoint{3, 25}));
  // The cell size is also the search radius, and it is exclusive: (15, 3) lies exactly 10 away and
  // is not found, which returns -1 with the squared radius.
  EXPECT_EQ(frame->keypointIndex()->nearest({25, 3}), (NearestKeypoint{-1, 100}));

  // Growing the vector moves its storage, and the next assignment empties it; the index has to
  // cope with both.
  frame->keypoints.resize(1000);
  EXPECT_EQ(frame->keypointIndex()->nearest({12, 7}).index, 3);
  frame->keypoints = std::vector<Keypoint>();
  EXPECT_EQ(frame->keypointIndex()->countWithin({12, 7}), 0u);
  frame->selectKeypoints(0);
  EXPECT_EQ(frame->keypointIndex(), nullptr);
}

TEST(KeypointSearch, FindsNothingInAFrameWithoutImage) {
  const FramePtr frame = makeRef<Frame>();
  frame->keypoints.emplace_back(Point(50, 50), 0);
  frame->selectKeypoints(10);
  EXPECT_EQ(frame->keypointIndex()->nearest({50, 50}).index, -1);
  EXPECT_EQ(frame->keypointIndex()->countWithin({50, 50}), 0u);
}

TEST(KeypointMatch, TakesTheKeypointsTransformOrFallsBackToTheFrame) {
  struct Case {
    int32_t keypointId, transformKey;
    bool idFixed;
    int32_t given, distance, storedId;
  };
  // A transform stored under the keypoint's own id keeps the distance and supplies the stored id,
  // unless idFixed leaves that at -1. Otherwise the frame's id 3 is used and the distance is
  // quartered, rounding down: 7 becomes 1 and -5 becomes -2.
  for (const Case& c : {Case{8, 8, false, 7, 7, 8},
                        {8, 8, true, 7, 7, -1},
                        {-1, 3, true, 7, 1, 3},
                        {8, 3, false, -5, -2, 3},
                        {8, 9, false, 7, 1, 3}}) {
    const FramePtr frame = frameWith({{0, 0}, {150, 30}});
    frame->id = 3;
    frame->keypoints[1].id = c.keypointId;
    frame->setTransform(c.transformKey, c.transformKey);
    KeypointMatch match;
    match.idFixed = c.idFixed;
    match.setStoredKeypoint(c.given, 2, frame.get());
    EXPECT_EQ(match.distance, c.distance);
    EXPECT_EQ(match.storedId, c.storedId);
    // The point comes from the second keypoint: (150 - 100) / 200 = 0.25 and (30 - 50) / 200 =
    // -0.1.
    EXPECT_LT((match.point - Vector3f{0.25f, -0.1f, 1}).norm(), 1e-6f);
  }
}

TEST(FeatureDetector, TurnsMatchesIntoCorrespondencesAndRefusesBadIndices) {
  const FramePtr query = frameWith({{0, 0}, {150, 30}});
  const FastDetector detector({});
  std::vector<Correspondence> correspondences;
  std::vector<int32_t> distances;
  KeypointMatch match = {.queryIndex = 1, .distance = 42, .point = {2, 3, 1}};
  detector.addCorrespondence(match, *query, correspondences, distances);
  // The frame has two keypoints, so -1 and 2 lie just outside the valid indices. Each must throw
  // before anything is appended, as the sizes checked below show.
  for (const int32_t bad : {-1, 2}) {
    match.queryIndex = bad;
    EXPECT_THROW(detector.addCorrespondence(match, *query, correspondences, distances),
                 std::out_of_range);
  }
  ASSERT_EQ(correspondences.size(), 1u);
  EXPECT_EQ(correspondences[0].from, match.point);
  EXPECT_LT((correspondences[0].to - Vector3f{0.25f, -0.1f, 1}).norm(), 1e-6f);
  EXPECT_EQ(distances, std::vector<int32_t>{42});
}

}  // namespace
}  // namespace vopa::test
