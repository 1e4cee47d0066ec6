#include <gtest/gtest.h>

#include "vision/localization/objects/TrackedObjectList.h"
#include "vision/localization/objects/createFigure.h"

namespace vopa {
namespace {

TEST(TrackedObjectList, ReusesOnlyAnInactiveObjectWithTheSameId) {
  TrackedObjectList objects;
  EXPECT_EQ(objects.findOrCreate(7), 0u);
  EXPECT_EQ(objects.findOrCreate(7), 1u);
  objects[1].active = false;
  EXPECT_EQ(objects.findOrCreate(8), 2u);
  EXPECT_EQ(objects.findOrCreate(7), 1u);

  EXPECT_EQ(objects.size(), 3u);
  EXPECT_TRUE(objects[1].active);
  EXPECT_EQ(objects[1].reservedValue, 1);
  EXPECT_EQ(objects[2].objectId, 8u);
  EXPECT_EQ(objects[2].models(), nullptr);
}

TEST(TrackedObjectList, ClearsTheWeightsOfActiveObjectsOnly) {
  TrackedObjectList objects;
  for (const uint32_t id : {0, 1}) objects[objects.findOrCreate(id)].setPose({}, 0.5f);
  objects[0].active = false;
  objects.clearWeights();
  EXPECT_EQ(objects[0].weight(), 0.5f);
  EXPECT_EQ(objects[1].weight(), 0);
}

TEST(TrackedObjectList, GivesEachObjectModelsOfItsOwn) {
  auto prototype = std::make_unique<PoseModelPair>();
  prototype->current = std::make_unique<PoseModel>();
  TrackedObjectList objects(std::move(prototype));
  objects[objects.findOrCreate(0)].models()->current->set({}, 1);
  EXPECT_FALSE(objects[objects.findOrCreate(1)].models()->current->valid());
  EXPECT_TRUE(objects[0].models()->current->valid());
}

TEST(TrackedObject, NeverPassesASurfaceOrAMeshOffAsAFigure) {
  TrackedObject object(0, nullptr);
  EXPECT_EQ(object.addFigure(nullptr), nullptr);
  EXPECT_FALSE(object.findFigure("Image", nullptr));
  object.addFigure(createFigure("Polyhedron"));
  const Figure* image = object.addFigure(createFigure("Image"));
  EXPECT_EQ(object.findFigure("Image"), image);

  for (const char* part : {"Figure", "Mesh"}) {
    FigureAnswer answer;
    EXPECT_TRUE(object.findFigure(part, &answer)) << part;
    EXPECT_EQ(answer.figure, nullptr) << part;
    EXPECT_EQ(object.findFigure(part), nullptr) << part;
  }
  EXPECT_TRUE(object.removeFigure(image));
  EXPECT_EQ(object.findFigure("Image"), nullptr);
}

}  // namespace
}  // namespace vopa
