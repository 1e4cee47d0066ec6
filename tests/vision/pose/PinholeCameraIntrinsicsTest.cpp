/*
 * Checks how a width, a height and a focal factor become the camera matrix and the rays, and which
 * sizes the camera refuses to take.
 */
#include "vision/pose/PinholeCameraIntrinsics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vopa {
namespace {

TEST(PinholeCameraIntrinsics, RaysAreInUnitsOfTheLongerSideTimesTheFocalFactor) {
  // The focal length is 1 * 640, so pixel (0, 0) gives (0 - 320) / 640 = -0.5 and (0 - 240) / 640
  // = -0.375.
  const PinholeCameraIntrinsics landscape(640, 480, 1);
  EXPECT_EQ(landscape.k(), (Matrix3x3{640, 0, 0, 0, 640, 0, 320, 240, 1}));
  EXPECT_LT((landscape.rayFromPixel({0, 0}) - Vector3f{-0.5f, -0.375f, 1}).norm(), 1e-7);
  EXPECT_LT((landscape.rayFromPoint({640, 480, 2}) - Vector3f{0, 0, 2}).norm(), 1e-7);
  EXPECT_EQ(landscape.halfAspect(), 0.375f);

  const PinholeCameraIntrinsics portrait(100, 200, 2);
  EXPECT_LT((portrait.rayFromPixel({100, -100}) - Vector3f{0.125f, -0.5f, 1}).norm(), 1e-7);
  EXPECT_EQ(PinholeCameraIntrinsics(640, 480, -1).k(), landscape.k());
}

TEST(PinholeCameraIntrinsics, HasNoRaysUntilItGetsAUsableSize) {
  PinholeCameraIntrinsics camera(640, 0.0005f, 1);
  EXPECT_EQ(camera.rayFromPixel({5, 7}), Vector3f{});
  EXPECT_EQ(camera.halfAspect(), 0.5f);

  camera.setSize(640, 480);
  // A refused width must leave the matrix and its inverse alone, and 640.0005 is refused like the
  // unusable values.
  for (const float ignored : {640.0005f, 0.0f, -3.0f, NAN}) {
    camera.setSize(ignored, 480);
    EXPECT_EQ(camera.width(), 640);
    EXPECT_EQ(camera.inverseK(), PinholeCameraIntrinsics(640, 480, 1).inverseK());
  }
}

}  // namespace
}  // namespace vopa
