/*
 * Checks the queries that planes, polygons, polygon sets and cones answer through the Surface
 * interface, against values worked out by hand. A pose carries world coordinates into camera
 * coordinates, where the view runs along +z, and an image point is x/z, y/z. The tests place a
 * camera with cameraAt, project a chosen world point, and let expectSees or expectMisses put that
 * one image point to several queries, whose answers must agree. Separate tests cover areas,
 * homographies and points given in surface coordinates.
 */
#include "base/geometry/Surface.h"

#include <gtest/gtest.h>

#include "base/geometry/ConeSurface.h"
#include "base/geometry/Plane.h"
#include "base/geometry/PolygonSet.h"
#include "base/geometry/helpers.h"
#include "base/math/scalar.h"

namespace vopa {
namespace {

using test::near;

/// A camera at `centre` whose view is turned from +z towards +x by `yaw` radians.
RigidTransform cameraAt(const Vector3f& centre, float yaw = 0) {
  const Quaternion turn{0, std::sin(yaw / 2), 0, std::cos(yaw / 2)};
  // The quaternion and the centre describe the way from camera to world, so the inverse is the
  // pose that takes world points to the camera; the centre itself comes out as the origin.
  return RigidTransform::fromQuaternion(turn, centre).inverse();
}

Vector2f project(const Vector3f& point, const RigidTransform& pose) {
  return pose.apply(point).dehomogenized();
}

Polygon square(float halfSide) {
  return {
      {-halfSide, -halfSide}, {halfSide, -halfSide}, {halfSide, halfSide}, {-halfSide, halfSide}};
}

Plane planeThrough(const Vector3f& point, const Vector3f& normal) {
  Plane plane;
  // This expectation is not fatal: a refused normal is reported and the plane is returned all the
  // same.
  EXPECT_TRUE(plane.setPlane(normal, point));
  return plane;
}

/// Checks that the camera finds a known point of the surface, and the normal there.
void expectSees(const Surface& surface, const RigidTransform& pose, const Vector3f& point,
                const Vector3f& worldNormal) {
  const Vector2f imagePoint = project(point, pose);
  EXPECT_TRUE(Surface::isHit(surface.hitTest(imagePoint, pose)));
  Vector3f hit;
  EXPECT_TRUE(Surface::isHit(surface.rayIntersection(imagePoint, pose, hit)));
  EXPECT_TRUE(near(hit, point, 1e-4f));
  float depth = 0;
  Vector3f normal;
  EXPECT_TRUE(surface.tangentPlane(imagePoint, pose, depth, normal));
  // The depth is the z of the point in camera coordinates, not the length of the ray.
  EXPECT_NEAR(depth, pose.apply(point).z, 1e-4);
  // Vectors are rows, and a direction is turned but not shifted, so the rotation alone brings the
  // world normal into camera coordinates.
  EXPECT_TRUE(near(normal, worldNormal * pose.rotation(), 1e-4f));
}

// The pose is a copy because planeHomography takes its second pose by mutable reference and can
// write to it, as the cone's homography test shows.
void expectMisses(const Surface& surface, RigidTransform pose, const Vector2f& imagePoint) {
  EXPECT_FALSE(Surface::isHit(surface.hitTest(imagePoint, pose)));
  Vector3f unused;
  EXPECT_FALSE(Surface::isHit(surface.rayIntersection(imagePoint, pose, unused)));
  float depth = 0;
  EXPECT_FALSE(surface.tangentPlane(imagePoint, pose, depth, unused));
  Matrix3x3 homography;
  EXPECT_FALSE(surface.planeHomography(imagePoint, pose, pose, homography));
}

TEST(Plane, RotationTakesTheZAxisToTheNormal) {
  for (const Vector3f normal :
       {Vector3f{0, 0, 1}, {0, 0, -1}, {0.6f, 0, -0.8f}, {0.36f, 0.48f, 0.8f}}) {
    // The lengths 1 to 49 must lead to the same unit normal, so setPlane has to normalise what it
    // is given.
    for (int length = 1; length < 50; ++length) {
      const Plane plane = planeThrough({}, normal * static_cast<float>(length));
      EXPECT_TRUE(near(plane.normal(), normal));
      // Row 2 is where the row vector (0, 0, 1) ends up. For the normal (0, 0, -1) that is half a
      // turn, whose axis the two directions leave open.
      EXPECT_TRUE(near(plane.rotation().row(2), normal, 1e-3f));
    }
  }
  EXPECT_FALSE(Plane().setPlane({0, 0.0009f, 0}, {}));
}

TEST(Plane, IsHitFromTheFrontOnly) {
  const Plane plane = planeThrough({0, 0, 5}, {3, 0, -4});
  // The point is on the plane because 3 * 4 - 4 * (8 - 5) = 0, and the camera is on the side the
  // normal points to, as 3 * 1 - 4 * (0 - 5) is positive.
  expectSees(plane, cameraAt({1, 2, 0}, 0.3f), {4, 1, 8}, {0.6f, 0, -0.8f});
  // From z = 9 the camera looks at the back of the plane; in the next case it looks away from it,
  // so the intersection would lie behind the camera.
  expectMisses(plane, cameraAt({0, 0, 9}, kPi), {0, 0});
  expectMisses(plane, cameraAt({0, 0, 9}), {0, 0});
  expectMisses(Plane(), {}, {0, 0});

  Vector3f normal;
  // A step of 0.01 along z is 0.008 off the plane, the normal having z = -0.8, and that is already
  // too far.
  EXPECT_FALSE(plane.isOnSurface({4, 1, 8.01f}, normal));
  EXPECT_TRUE(plane.isOnSurface({4, 1, 8}, normal));
  EXPECT_EQ(normal, plane.normal());
}

TEST(Plane, OnlyHitTestRefusesGrazingRays) {
  const Plane floor = planeThrough({0, 1, 0}, {0, -1, 0});
  Vector3f hit;
  // The ray sinks by 0.0005 per unit of depth and so meets the floor only at depth 2000.
  EXPECT_EQ(floor.hitTest({0, 0.0005f}, {}), Surface::kMiss);
  EXPECT_EQ(floor.rayIntersection({0, 0.0005f}, {}, hit), Surface::kHit);
}

TEST(Plane, VisibleAreaEndsAtTheHorizon) {
  // The plane is y = 1 - z / 2, which the ray (u, v, 1) meets in front of the camera if v > -0.5.
  // That leaves a part of the square 2 wide and 1.5 high, hence 3.
  EXPECT_NEAR(planeThrough({0, 1, 0}, {0, -1, -0.5f}).visibleArea({}, square(1)), 3, 1e-5);
  // This normal points away from the camera, yet the full area counts. A PolygonSet, in contrast,
  // leaves such faces out.
  EXPECT_EQ(planeThrough({0, 0, 2}, {0, 0, 1}).visibleArea({}, square(1)), 4);
  EXPECT_EQ(planeThrough({0, 0, -2}, {0, 0, 1}).visibleArea({}, square(1)), 0);
  EXPECT_EQ(planeThrough({0, 0, 2}, {0, 0, 1}).visibleArea({}, {}), 0);
}

TEST(Surface, HomographyCarriesThePlaneFromOneImageToTheOther) {
  const Plane plane = planeThrough({0, 0, 5}, {3, 0, -4});
  const RigidTransform first = cameraAt({1, 2, 0}, 0.3f);
  RigidTransform second = cameraAt({3, -1, 1}, -0.4f);
  Matrix3x3 homography;
  // The image point merely selects a tangent plane. On a plane that is the plane itself, so the
  // one homography must also fit the points below, which lie elsewhere on it.
  ASSERT_TRUE(plane.planeHomography({0.1f, 0.2f}, first, second, homography));
  for (const Vector3f point : {Vector3f{4, 1, 8}, {0, -2, 5}, {2, 3, 6.5f}}) {
    EXPECT_TRUE(near(homography.map(project(point, first)), project(point, second)));
  }
  RigidTransform behind = cameraAt({0, 0, 9}, kPi);
  // The first pose and the image point worked above, so it is the second camera, standing behind
  // the plane, that causes the refusal.
  EXPECT_FALSE(plane.planeHomography({0.1f, 0.2f}, first, behind, homography));
}

TEST(PolygonSurface, StandsAtDepthOne) {
  const Polygon polygon = square(1);
  const RigidTransform pose = cameraAt({0.5f, 0, -1}, 0.2f);
  expectSees(polygon, pose, {0.25f, 0.5f, 1}, {0, 0, -1});
  // The result is a signed distance to the outline in the polygon's own units, positive outside: x
  // = 3 lies 2 beyond the edge at x = 1.
  EXPECT_NEAR(polygon.hitTest(project({3, 0, 1}, pose), pose), 2, 1e-5);
  expectMisses(polygon, pose, project({3, 0, 1}, pose));
  expectMisses(polygon, cameraAt({0, 0, 2}), {0, 0});
  // At depth 2 the image square covers x from -0.5 to 3.5, of which the polygon fills -0.5 to 1.
  // That is 1.5 * 2 = 3 on the surface, and 3 / 4 in the image.
  EXPECT_NEAR(polygon.visibleArea(cameraAt({1.5f, 0, -1}), square(1)), 0.75, 1e-5);

  Vector3f result;
  EXPECT_FALSE(polygon.isOnSurface({0, 0, 1.01f}, result));
  EXPECT_FALSE(polygon.isOnSurface({2, 0, 1}, result));
  EXPECT_TRUE(polygon.isOnSurface({0, 0, 1}, result));
  EXPECT_EQ(result, (Vector3f{0, 0, 1}));
  // The surface point (1, 2) stands for (1, 2, 1) in camera coordinates. The quarter turn takes z
  // to x and x to -z, giving (1, 2, -1), and the centre adds 10 to x.
  EXPECT_TRUE(polygon.surfaceToWorld({1, 2}, result, cameraAt({10, 0, 0}, kHalfPi)));
  EXPECT_TRUE(near(result, {11, 2, -1}));
}

/// The faces at z = -1, x = 1 and z = 1 of the cube of side 2 about the origin.
PolygonSet threeSidesOfACube() {
  PolygonSet cube;
  // A face's pose takes the world to coordinates in which its polygon stands at depth 1. Seen from
  // z = -2 along +z, that is the plane z = -1.
  cube.addFace(cameraAt({0, 0, -2}), square(1));
  // These corners run the opposite way round to those of square(), and the area is still expected
  // to be +4.
  cube.addFace(cameraAt({2, 0, 0}, -kHalfPi), {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}});
  cube.addFace(cameraAt({0, 0, 2}, kPi), square(1));
  // An empty polygon must not become a face, so the set ends up with three.
  cube.addFace({}, {});
  return cube;
}

TEST(PolygonSet, FindsTheFaceThatIsHit) {
  const PolygonSet cube = threeSidesOfACube();
  ASSERT_EQ(cube.faces().size(), 3u);
  EXPECT_EQ(cube.faces()[1].polygon.area(), 4);

  const RigidTransform pose = cameraAt({4, 0, -4}, -0.8f);
  expectSees(cube, pose, {0.5f, 0.2f, -1}, {0, 0, -1});
  expectSees(cube, pose, {1, 0.2f, 0.5f}, {1, 0, 0});
  // The nearest edge of the face x = 1 is the one at z = 1, which is 0.5 away; inside, the
  // distance is negative.
  EXPECT_NEAR(cube.hitTest(project({1, 0.2f, 0.5f}, pose), pose), -0.5, 1e-5);
  // The ray passes 0.25 outside the face z = -1 and crosses the plane x = 1 at z = -2.29, about
  // 1.29 outside that face. The smaller distance is reported.
  EXPECT_NEAR(cube.hitTest(project({-1.25f, 0, -1}, pose), pose), 0.25, 1e-5);
  expectMisses(cube, pose, project({-1.25f, 0, -1}, pose));
  expectMisses(PolygonSet(), pose, {0, 0});

  Vector3f normal;
  EXPECT_FALSE(cube.isOnSurface({1, 2, 0}, normal));
  EXPECT_TRUE(cube.isOnSurface({1, 0.5f, 0}, normal));
  EXPECT_TRUE(near(normal, {1, 0, 0}));
}

TEST(PolygonSet, OfTwoInsideHitsTakesTheOneNearerItsOutline) {
  PolygonSet layers;
  // The faces stand at z = 4, 2 and 3, and the central ray lies 3, 1 and 2 inside them. The
  // expected winner is added second, so neither the first nor the last face wins by its position.
  for (const float halfSide : {3.0f, 1.0f, 2.0f})
    layers.addFace(cameraAt({0, 0, halfSide}), square(halfSide));
  Vector3f hit;
  EXPECT_NEAR(layers.rayIntersection({0, 0}, {}, hit), -1, 1e-5);
  EXPECT_TRUE(near(hit, {0, 0, 2}));
}

TEST(PolygonSet, VisibleAreaLeavesOutFacesSeenFromBehind) {
  // The face z = -1 is at depth 4 and appears 0.5 wide, hence 0.25. The face z = 1 would add 1/9
  // if its back counted.
  EXPECT_NEAR(threeSidesOfACube().visibleArea(cameraAt({0, 0, -5}), square(1)), 0.25, 1e-5);
  EXPECT_NEAR(threeSidesOfACube().visibleArea(cameraAt({3, 0, 0}, -kHalfPi), square(1)), 1, 1e-5);
}

// In its own coordinates the cone stands on the y axis, with the top rim at y = 0 and the bottom
// rim at y = -height.
ConeSurface cone(float topRadius, float height, float bottomRadius,
                 const RigidTransform& pose = {}) {
  ConeSurface surface;
  surface.set(pose, topRadius, height, bottomRadius);
  return surface;
}

TEST(ConeSurface, IsHitOnTheNearSideBetweenTheRims) {
  const RigidTransform pose = cameraAt({0, -1, -8}, 0.1f);
  expectSees(cone(1, 2, 1), pose, {0.6f, -0.5f, -0.8f}, {0.6f, 0, -0.8f});
  // Halfway down, the radius is (1 + 4) / 2 = 2.5. It grows by 3 over a height of 4, which tilts
  // the normal to (0, 0.6, -0.8).
  expectSees(cone(1, 4, 4), pose, {0, -2, -2.5f}, {0, 0.6f, -0.8f});
  expectSees(cone(0, 4, 3), pose, {0, -2, -1.5f}, {0, 0.6f, -0.8f});

  // These points lie just past the top rim, just past the bottom rim, and beside the outline,
  // which the camera sees at about x = 1.01.
  for (const Vector3f beside : {Vector3f{0, 0.1f, -1}, {0, -2.1f, -1}, {1.1f, -1, 0}}) {
    expectMisses(cone(1, 2, 1), pose, project(beside, pose));
  }
  // The three refusals are for a cylinder behind the camera, a camera on the axis inside it, and a
  // cone without height.
  expectMisses(cone(1, 2, 1), cameraAt({0, -1, 5}), {0, 0});
  expectMisses(cone(1, 2, 1), cameraAt({0, -1, 0}), {0, 0});
  expectMisses(cone(1, 0, 1), cameraAt({0, 0, -5}), {0, 0});

  Vector3f hit;
  EXPECT_FALSE(cone(1, 2, 1).intersectLocalRay({{1, 1, 0}, {0, -1, 0}}, hit));
}

TEST(ConeSurface, HomographyLeadsBackToTheSurfaceCoordinates) {
  test::Random random(5);
  const RigidTransform placement =
      RigidTransform::fromQuaternion(test::randomRotation(random), {1, 2, 3});
  const ConeSurface cylinder = cone(2, 3, 2, placement);
  for (const Vector2f unrolled : {Vector2f{-5, 1}, {-2, -1.2f}, {1, 0}, {4, 0.5f}}) {
    Vector3f point;
    ASSERT_TRUE(cylinder.surfaceToWorld(unrolled, point, {}));
    // The first surface coordinate is arc length, so dividing by the radius 2 gives the angle from
    // +x towards +z. The second is measured from mid-height, which lies at y = -1.5.
    const float angle = unrolled.x / 2;
    const Vector3f outward{std::cos(angle), 0, std::sin(angle)};
    EXPECT_TRUE(near(placement.apply(point), 2 * outward + Vector3f{0, unrolled.y - 1.5f, 0}));

    // The placement is applied first, so the camera is set up in the cylinder's coordinates: 6
    // units from the axis and looking straight at it.
    const RigidTransform pose =
        RigidTransform::compose(cameraAt(6 * outward, -kHalfPi - angle), placement);
    // Filled in by planeHomography with a pose in which the touched point has its unrolled
    // coordinates at depth 1. The homography therefore leads from the camera image to surface
    // coordinates.
    RigidTransform facing;
    Matrix3x3 homography;
    ASSERT_TRUE(cylinder.planeHomography(project(point, pose), pose, facing, homography));
    EXPECT_TRUE(near(facing.apply(point), homogeneous(unrolled), 1e-4f));
    EXPECT_TRUE(near(homography.map(project(point, pose)), unrolled, 1e-4f));
  }
}

TEST(ConeSurface, RefusesWhatIsOffTheMantle) {
  Vector3f result;
  // With radius 1 the angle would be 3.2, more than half a turn. The next point is 0.1 past the
  // rim, as the height 2 reaches 1 either way from the middle.
  EXPECT_FALSE(cone(1, 2, 1).surfaceToWorld({3.2f, 0}, result, {}));
  EXPECT_FALSE(cone(1, 2, 1).surfaceToWorld({0, -1.1f}, result, {}));
  // Unequal radii are refused even for the middle of the surface.
  EXPECT_FALSE(cone(1, 2, 2).surfaceToWorld({0, 0}, result, {}));
  EXPECT_FALSE(cone(1, 2, 1).isOnSurface({1, 0.01f, 0}, result));
  EXPECT_FALSE(ConeSurface().isOnSurface({1, 0, 0}, result));
  // A point 50 units from the axis is accepted at the height of the bottom rim, and the normal is
  // the unit direction away from the axis.
  EXPECT_TRUE(cone(1, 2, 1).isOnSurface({50, -2, 0}, result));
  EXPECT_TRUE(near(result, {1, 0, 0}));
}

}  // namespace
}  // namespace vopa
