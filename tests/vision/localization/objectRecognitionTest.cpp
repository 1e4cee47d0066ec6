/*
 * Recognises and tracks stored frames in query images, first with labelled keypoints, whose
 * matches and shifts are exact, then with keypoints detected in rendered scenes. trackObjects()
 * matches the query, finds the pose of stored frames with enough inliers and enters them in the
 * object list, while locateObjects() refines entries already there from matches made before.
 * Either way the query's id becomes the index of the entry with the most inliers. If the detector
 * has a region of interest, tracking also sets that from the most matched frame.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <cstdlib>

#include "support/Images.h"
#include "vision/descriptors/NSF_Descriptor.h"
#include "vision/features/InvariantFAST_Detector.h"
#include "vision/features/RegionOfInterest.h"
#include "vision/localization/FeatureBasedPredictor.h"
#include "vision/localization/labelledFrames.h"
#include "vision/localization/objects/TrackedObjectList.h"

namespace vopa::test {
namespace {

/// Four stored frames with the labels from 0, 100, 200 and 300; the last two show one object.
class ObjectRecognitionTest : public testing::Test {
 protected:
  void SetUp() override {
    int first = 0;
    // Equal info means the same object, so frames 0 to 3 show objects 0, 1, 2 and 2.
    for (const char* info : {"cup", "book", "box", "box"}) {
      const FramePtr frame = labelled(first, 40);
      frame->setInfo(info);
      ASSERT_GE(mMap->insertFrame(frame.get()), 0);
      first += 100;
    }
  }

  RefPtr<KDTreeLocalizingMap> mMap = labelMap();
  FramePtr mQuery = labelled(0, 0);
  TrackedObjectList mObjects;
};

TEST_F(ObjectRecognitionTest, FramesWithEnoughWeightBecomeObjectsAndTheFirstOfTheBestIsNamed) {
  // Nine inliers are too few to make an object and 12 are enough, yet all 33 are counted in
  // lastInliers().
  addLabels(*mQuery, 100, 9);
  addLabels(*mQuery, 300, 12, {64, 0});
  addLabels(*mQuery, 0, 12, {0, 32});
  EXPECT_EQ(mMap->trackObjects(mQuery.get(), &mObjects), 1);
  EXPECT_EQ(mMap->lastInliers(), 33);

  ASSERT_EQ(mObjects.size(), 2);
  // The id is an index into the list, not an object id. Both entries have 12 inliers, so the first
  // is named, though it came from frame 3.
  EXPECT_EQ(mQuery->id, 0);
  EXPECT_EQ(mObjects[0].objectId, 2);
  EXPECT_EQ(mObjects[1].objectId, 0);
  EXPECT_EQ(mObjects[0].weight(), 1);
  EXPECT_EQ(mObjects[0].correspondenceCount, 12);
  EXPECT_NEAR(mObjects[0].pose().translation().x, 0.1, 1e-3);
  EXPECT_NEAR(mObjects[1].pose().translation().y, 0.05, 1e-3);
  EXPECT_TRUE(mObjects[0].findFigure("Image"));

  // An inactive object is used again, an active one is not; one more inlier takes the lead.
  mObjects[0].active = false;
  mObjects[0].idleCount = 5;
  // Frame 0 now leads by 13 inliers to 12. Object 2 returns to entry 0, but object 0 finds its
  // entry still active and gets a new one at index 2, which becomes the query's id.
  addLabels(*mQuery, 12, 1, {0, 32});
  mMap->trackObjects(mQuery.get(), &mObjects);
  EXPECT_EQ(mObjects.size(), 3);
  EXPECT_EQ(mQuery->id, 2);
  EXPECT_EQ(mObjects[0].idleCount, 0);
  // The reused entry keeps a single figure instead of chaining a second one.
  EXPECT_EQ(mObjects[0].figures()->next(), nullptr);
}

TEST_F(ObjectRecognitionTest, WithoutMatchesOrArgumentsNothingIsFound) {
  mQuery->id = 3;
  EXPECT_EQ(mMap->trackObjects(mQuery.get(), &mObjects), 0);
  // An id left from earlier is cleared even when there is nothing to match.
  EXPECT_EQ(mQuery->id, -1);

  addLabels(*mQuery, 0, 30);
  EXPECT_EQ(mMap->trackObjects(nullptr, &mObjects), 0);
  EXPECT_EQ(mMap->trackObjects(mQuery.get(), nullptr), 0);
  EXPECT_EQ(mMap->locateObjects(mQuery.get(), nullptr), 0);
  mMap->frameDB()->clear();
  EXPECT_EQ(mMap->recogniseObjects(mQuery.get(), &mObjects), 0);
  EXPECT_EQ(mObjects.size(), 0);
}

TEST_F(ObjectRecognitionTest, AStoredFrameKeepsItsIdWhenItIsTheQuery) {
  Frame* stored = mMap->frameById(3);
  EXPECT_EQ(mMap->trackObjects(stored, &mObjects), 1);
  // The id of a stored frame is its place in the database, so the index of the object found, 0,
  // must not replace it.
  EXPECT_EQ(stored->id, 3);
}

TEST_F(ObjectRecognitionTest, LocatingRefinesTheActiveObjectsByTheFrameOfTheirIndex) {
  const RigidTransform before = RigidTransform::fromQuaternion({0, 0, 0, 1}, {0.3f, 0, 0});
  // An active entry is not used again, so five calls with one object id make five entries.
  for (int i = 0; i < 5; ++i) mObjects[mObjects.findOrCreate(9)].setPose(before, 0.25f);
  mObjects[0].active = false;
  addLabels(*mQuery, 0, 30);
  addLabels(*mQuery, 100, 11, {-64, 0});
  addLabels(*mQuery, 200, 20, {64, 0});
  // Locating works from the matches that the map holds, so matching has to come first.
  mMap->matchFrame(mQuery.get());
  EXPECT_EQ(mMap->locateObjects(mQuery.get(), &mObjects), 31);
  EXPECT_EQ(mQuery->id, 2);

  // Entry i is refined by frame i, whatever its object id. Entry 0 is inactive and stays as it
  // was, so the 30 matches of frame 0 do not count and 11 + 20 = 31 remain. Entry 3 has no matches
  // and entry 4 no frame: both keep their pose but lose their weight.
  const std::pair<float, float> kWeightAndX[] = {
      {0.25f, 0.3f}, {1, -0.1f}, {1, 0.1f}, {0, 0.3f}, {0, 0.3f}};
  for (uint32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(mObjects[i].weight(), kWeightAndX[i].first) << i;
    EXPECT_NEAR(mObjects[i].pose().translation().x, kWeightAndX[i].second, 1e-3) << i;
  }
}

TEST_F(ObjectRecognitionTest, OnlyAFigureThatCanBeBuiltStaysAttached) {
  TrackedObject object(0, nullptr);
  ASSERT_TRUE(mMap->attachFigure(&object, 0, "TruncatedCone"));
  const Figure* cone = object.figures();
  for (const char* name : {"image", "Figure", "Mesh", static_cast<const char*>(nullptr)}) {
    EXPECT_FALSE(mMap->attachFigure(&object, 0, name));
  }
  EXPECT_FALSE(mMap->attachFigure(&object, 9, "Image"));
  EXPECT_FALSE(mMap->attachFigure(nullptr, 0, "Image"));
  EXPECT_TRUE(object.figures() == cone && !cone->next());

  mMap->setFrameDB(nullptr);
  // Asking again for a cone that cannot be built without a database takes off even the one already
  // attached.
  EXPECT_FALSE(mMap->attachFigure(&object, 0, "TruncatedCone"));
  EXPECT_EQ(object.figures(), nullptr);
}

class RegionTrackingTest : public ObjectRecognitionTest {
 protected:
  struct RegionDetector : IdleDetector {
    RegionOfInterest* regionOfInterest() override { return &region; }
    RegionOfInterest region;
  };

  // Runs before SetUp(), so this detector is in place when the frames are inserted.
  RegionTrackingTest() {
    mMap->setDetector(std::make_unique<RegionDetector>());
    region().owned = std::make_unique<CameraPoseCalculator>();
  }

  RegionOfInterest& region() { return *mMap->detector()->regionOfInterest(); }
};

TEST_F(RegionTrackingTest, TheRegionFollowsTheMostMatchedFrameUntilThatIsLost) {
  addLabels(*mQuery, 0, 12, {-50, 0});
  addLabels(*mQuery, 100, 20, {64, -32});
  EXPECT_EQ(mMap->trackObjects(mQuery.get(), &mObjects), 1);
  ASSERT_EQ(mObjects.size(), 2);
  EXPECT_TRUE(region().enabled);
  // Frame 1 leads by 20 matches to 12, so the region is its 640 x 480 outline moved by (64, -32),
  // even where that leaves the image. Rounding may shift an edge by one pixel.
  EXPECT_THAT((std::array{region().left - 64, region().top + 32, region().right - 704,
                          region().bottom - 448}),
              testing::Each(testing::AnyOf(-1, 0, 1)));

  // Six matches place the region, though they are too few to recognise by; five do not.
  for (const int matches : {6, 5}) {
    // The objects carry over from one query to the next: with six matches entry 0 still has weight
    // 1, then five take it to 0 and release the region.
    const FramePtr query = labelled(0, matches);
    query->id = 1;
    EXPECT_EQ(mMap->trackObjects(query.get(), &mObjects), 0);
    EXPECT_EQ(query->id, -1);
    EXPECT_EQ(region().enabled, matches == 6);
    EXPECT_EQ(mObjects[0].weight(), matches == 6 ? 1 : 0);
  }
}

TEST_F(RegionTrackingTest, OnlyAFrameThatIsLargeEnoughAndInFrontConfinesTheDetector) {
  /// Finds the frame, 1 wide, `depth` away, whatever the matches say.
  struct FixedEstimator : CameraPoseCalculator {
    FixedEstimator(uint32_t count, float depth) : inliers(count) {
      // An unmoved frame lies at depth 1, hence the shift by depth - 1.
      setPrior(RigidTransform::fromQuaternion({}, {0, 0, depth - 1}).toPose4x4());
    }
    uint32_t estimate(std::vector<bool>&, std::span<const int32_t>, RobustMethod) override {
      return inliers;
    }
    uint32_t inliers;
  };
  addLabels(*mQuery, 0, 30);
  // A frame 640 pixels wide at depth 1 shrinks to about 30 at depth 21 and 28 at depth 23, which
  // is too small. Just in front of the camera is accepted, behind it is not. Depth decides about
  // the region alone: four inliers find the object in each case.
  const std::tuple<uint32_t, float, bool> kInliersDepthEnabled[] = {
      {4, 21, true}, {3, 21, false}, {4, 1e-6f, true}, {4, 23, false}, {4, -1, false}};
  for (const auto& [inliers, depth, enabled] : kInliersDepthEnabled) {
    region().owned = std::make_unique<FixedEstimator>(inliers, depth);
    EXPECT_EQ(mMap->trackObjects(mQuery.get(), &mObjects), inliers > 3 ? 1 : 0) << depth;
    EXPECT_EQ(region().enabled, enabled) << depth;
  }
}

class TexturedObjectsTest : public testing::TestWithParam<const char*> {
 protected:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 240;

  void SetUp() override {
    // Gives each test the same std::rand() sequence.
    std::srand(1);
    mMap->setDetector(std::make_unique<InvariantFAST_Detector>(
        FastSettings{.gridCells = -1, .orientationEnabled = true}, PyramidSettings{.scale = 1.8f}));
    mMap->setDescriptor(std::make_unique<NSF_Descriptor>(64, true, 0));
    for (uint32_t seed = 0; seed < 3; ++seed) {
      const FramePtr frame = photograph(seed, {});
      frame->setInfo(std::to_string(seed).c_str());
      // With ids equal to the seeds, the results of recognise() can be compared with seeds
      // directly.
      ASSERT_EQ(mMap->insertFrame(frame.get()), seed);
    }
  }

  FramePtr photograph(uint32_t seed, const View& view) {
    static const Scene kScenes[] = {
        {kWidth, kHeight, 11}, {kWidth, kHeight, 12}, {kWidth, kHeight, 13}, {kWidth, kHeight, 14}};
    const ImagePtr image = sceneImage(kScenes[seed], view);
    return FeatureBasedPredictor::createFrame(mMap->detector(), image.get(), 0, 400);
  }

  /// The ids of the objects that are recognised in a shifted and turned view.
  std::vector<uint32_t> recognise(uint32_t seed) {
    // The last two forests accept only all but equal descriptors, so their pixels must stay whole.
    const bool isExacting = mMap->treeType() >= KDTreeLocalizingMap::TreeType::kClustering;
    const View view = isExacting ? View{16, -8, kHalfPi} : View{14, -9, 0.3f};
    TrackedObjectList objects;
    mMap->trackObjects(photograph(seed, view).get(), &objects);

    std::vector<uint32_t> found;
    for (uint32_t i = 0; i < objects.size(); ++i) {
      found.push_back(objects[i].objectId);
      const float c = std::cos(view.roll), s = std::sin(view.roll);
      // The centre alone would not reveal a wrong turn or size, so two points halfway to the
      // corners are checked too. Poses work in image widths from the centre: under the quarter
      // turn, (80, 60) belongs at (-60 + 16, 80 - 8) = (-44, 72).
      for (const Vector2f p : {Vector2f{0, 0}, {80, 60}, {-80, 60}}) {
        const Vector2f seen = objects[i].pose().apply(homogeneous(p / kWidth)).dehomogenized();
        const Vector2f planted{c * p.x - s * p.y + view.dx, s * p.x + c * p.y + view.dy};
        EXPECT_LT((seen * kWidth - planted).norm(), 2);
      }
    }
    return found;
  }

  RefPtr<KDTreeLocalizingMap> mMap =
      makeRef<KDTreeLocalizingMap>(GetParam(), kOneToOneFilter | kGeometricFilter, 30, 30, 800);
};

TEST_P(TexturedObjectsTest, AreRecognisedAndLocatedForAsLongAsTheyAreStored) {
  using testing::ElementsAre;
  for (uint32_t seed = 0; seed < 3; ++seed) EXPECT_THAT(recognise(seed), ElementsAre(seed));
  // Scene 3 is not stored, so nothing may be found in it.
  EXPECT_THAT(recognise(3), ElementsAre());

  // Compacting closes the gap, so scene 1 becomes number 0 and scene 2 number 1. Unloading frame 0
  // then takes scene 1 away, which is why it has to follow the compaction.
  mMap->frameDB()->removeObject(0);
  mMap->frameDB()->compact();
  mMap->frameDB()->unloadFrame(0);
  EXPECT_THAT(recognise(0), ElementsAre());
  EXPECT_THAT(recognise(1), ElementsAre());
  EXPECT_THAT(recognise(2), ElementsAre(1));
}

INSTANTIATE_TEST_SUITE_P(, TexturedObjectsTest, testing::ValuesIn(kTreeTypes),
                         [](const auto& tree) { return tree.param; });

}  // namespace
}  // namespace vopa::test
