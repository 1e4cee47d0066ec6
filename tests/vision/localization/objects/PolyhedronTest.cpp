#include "vision/localization/objects/Polyhedron.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "storedFrames.h"
#include "support/Images.h"
#include "support/Random.h"

namespace vopa {
namespace {

using Floats = std::vector<float>;
using Indices = std::vector<uint32_t>;

ImagePtr noise(int width, int height, media::PixelFormat format = media::FORMAT_RGBA32) {
  const auto bytes = test::Random(width).bytes(bufferSize(format, width, height));
  return Image::create(bytes.data(), width, height, format);
}

const Mesh* meshOf(const Figure& figure) {
  FigureAnswer answer;
  return figure.queryType("Mesh", &answer) ? answer.mesh : nullptr;
}

class PolyhedronTest : public testing::Test {
 protected:
  FrameDBPtr db = makeRef<FrameDB>();
  Polyhedron polyhedron;
};

TEST_F(PolyhedronTest, AFaceBecomesTwoTwoSidedTrianglesInTheWorld) {
  test::storeImage(*db, noise(8, 8), "something else");
  const FramePtr frame = test::storeImage(*db, noise(64, 32));
  // The camera looks along -x from (0, 0, 2).
  frame->setCameraPose(RigidTransform::fromRotationTranslation(
      Matrix3x3::fromRows({0, 0, -1}, {0, 1, 0}, {1, 0, 0}), {-2, 0, 0}));
  ASSERT_TRUE(polyhedron.buildFromFrame(1, db));
  const Mesh* mesh = meshOf(polyhedron);
  ASSERT_NE(mesh, nullptr);

  Floats vertices(3 * mesh->copyVertices(nullptr));
  mesh->copyVertices(vertices.data());
  EXPECT_EQ(vertices, (Floats{-1, -0.25, 1.5, -1, -0.25, 2.5, -1, 0.25, 2.5,  //
                              -1, -0.25, 1.5, -1, 0.25, 2.5, -1, 0.25, 1.5}));
  EXPECT_EQ(mesh->triangles(), (Indices{0, 2, 1, 0, 1, 2, 3, 5, 4, 3, 4, 5}));
  EXPECT_EQ(mesh->texTriangles(), (Indices{0, 2, 1, 0, 0, 0, 3, 5, 4, 0, 0, 0}));
  Floats towardsCamera;
  for (int vertex = 0; vertex < 6; ++vertex) towardsCamera.insert(towardsCamera.end(), {0.5, 0, 0});
  EXPECT_EQ(mesh->normals(), towardsCamera);
}

TEST_F(PolyhedronTest, TheTextureHasAZeroFilledCellForEachFrame) {
  const ImagePtr small = noise(300, 200);
  const ImagePtr large = noise(640, 480, media::FORMAT_GRAY8);
  test::storeImage(*db, small);
  test::storeImage(*db, large);
  ASSERT_TRUE(polyhedron.buildFromFrame(0, db));
  const Mesh* mesh = meshOf(polyhedron);
  ASSERT_NE(mesh, nullptr);

  EXPECT_EQ(mesh->texCoords(), (Floats{0, 0,   0.75, 0,     0.75, 0.25,   //
                                       0, 0,   0.75, 0.25,  0,    0.25,   //
                                       0, 0.5, 1,    0.5,   1,    0.875,  //
                                       0, 0.5, 1,    0.875, 0,    0.875}));
  std::vector<uint8_t> expected(400 * 800 * 4);
  for (int y = 0; y < 200; ++y) std::copy_n(small->data() + y * 1200, 1200, &expected[y * 1600]);
  const ImagePtr reduced = large->rescaled(400, 300)->converted(media::FORMAT_RGBA32);
  std::copy_n(reduced->data(), 300 * 1600, &expected[400 * 1600]);
  EXPECT_EQ(mesh->texture()->size(), Size(400, 800));
  EXPECT_TRUE(test::bytesOf(*mesh->texture()) == expected);
}

TEST_F(PolyhedronTest, BuildsTheMeshOnceAndThenLetsTheDatabaseGo) {
  test::storeImage(*db, noise(8, 8));
  EXPECT_FALSE(polyhedron.buildFromFrame(0, nullptr));
  ASSERT_TRUE(polyhedron.buildFromFrame(0, db));
  EXPECT_FALSE(polyhedron.queryType("Mesh", nullptr));
  EXPECT_EQ(db->refCount(), 2u);

  const RefPtr<const Mesh> mesh(meshOf(polyhedron));
  EXPECT_EQ(db->refCount(), 1u);
  EXPECT_EQ(meshOf(polyhedron), mesh.get());

  const std::unique_ptr<Figure> copy = polyhedron.clone();
  EXPECT_EQ(meshOf(*copy)->vertices(), mesh->vertices());
  EXPECT_FALSE(meshOf(*copy)->texture());

  ASSERT_TRUE(polyhedron.buildFromFrame(5, db));
  EXPECT_EQ(meshOf(polyhedron)->vertices(), Floats{});
  EXPECT_FALSE(meshOf(polyhedron)->texture());
}

TEST_F(PolyhedronTest, GivesNoMeshWhenAFramesImageIsOutOfReach) {
  const std::pair<const char*, std::function<void()>> mishaps[] = {
      {"unloaded", [&] { db->unloadFrame(1); }},
      {"removed", [&] { db->removeFrame(1); }},
      {"too thin to scale", [&] { db->acquireFrame(1)->setImage(noise(900, 1)); }},
      {"replaced",
       [&] {
         db->clear();
         for (int i = 0; i < 2; ++i) test::storeImage(*db, noise(4, 4));
       }},
  };
  for (const auto& [name, happen] : mishaps) {
    db->clear();
    for (int i = 0; i < 2; ++i) test::storeImage(*db, noise(8, 8));
    ASSERT_TRUE(polyhedron.buildFromFrame(0, db));
    happen();
    for (int query = 0; query < 2; ++query) EXPECT_EQ(meshOf(polyhedron), nullptr) << name;
  }
}

TEST_F(PolyhedronTest, GivesNoMeshForMoreFramesThanATextureHolds) {
  for (int i = 0; i < 164; ++i) test::storeImage(*db, noise(2, 2));
  ASSERT_TRUE(polyhedron.buildFromFrame(0, db));
  EXPECT_EQ(meshOf(polyhedron), nullptr);

  db->removeFrame(0);
  ASSERT_TRUE(polyhedron.buildFromFrame(0, db));
  ASSERT_NE(meshOf(polyhedron), nullptr);
  EXPECT_EQ(meshOf(polyhedron)->texture()->height(), 65200);
}

}  // namespace
}  // namespace vopa
