/*
 * Tests storing and matching frames with labelled keypoints, whose score tells whether a match
 * joined the right pair. The first tests cover the conditions for storing, the current frame, the
 * choice of forest and the match filters. The EveryTreeTest fixture then repeats for each tree
 * type how the index keeps up with its database, which the tests change directly by removing,
 * unloading, compacting or clearing. liveByFrame() shows what such a change did to existing
 * matches, and matchAgain() what a new query finds.
 */
#include "vision/localization/KDTreeLocalizingMap.h"

#include <gmock/gmock.h>

#include "base/core/FailingAllocation.h"
#include "base/core/Time.h"
#include "support/LogCapture.h"
#include "vision/localization/labelledFrames.h"

namespace vopa::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using TreeType = KDTreeLocalizingMap::TreeType;

TEST(LocalizingMap, AFrameNeedsTheWeightOfThreeCornersAndMustFitTheStore) {
  const auto map = labelMap();
  // Two of its four corners are devalued below, which leaves too little weight until a fifth
  // keypoint is added.
  const FramePtr light = labelled(0, 4);
  light->keypoints[2].kind = 6;
  light->keypoints[3].kind = Keypoint::kUndescribed;
  const FramePtr crowded = labelled(0, 101);
  EXPECT_EQ(map->insertFrame(light.get()), -1);
  EXPECT_EQ(map->insertFrame(crowded.get()), -1);
  // A refused frame must not even bring a database into being.
  EXPECT_FALSE(map->frameDB() || map->hasFrames());

  addLabels(*light, 4, 1);
  EXPECT_EQ(map->insertFrame(light.get()), 0);
  // The same frame object is refused with a code of its own, unlike the -1 for unsuitable frames.
  EXPECT_EQ(map->insertFrame(light.get()), -2);
  // Keypoints that cannot be described take no room.
  EXPECT_EQ(map->insertFrame(labelled(-5, 105).get()), 1);
  EXPECT_EQ(map->frameCount(), 2);
}

TEST(LocalizingMap, AStoredFrameGetsTheNextIdAndOnlyDescribedKeypointsEachDescribedOnce) {
  const auto map = labelMap();
  ASSERT_EQ(map->insertFrame(labelled(50, 3).get()), 0);
  const FramePtr frame = labelled(-2, 6);
  frame->id = 40;
  map->computeDescriptors(frame.get());
  // Added after the others were described, so the insertion has to describe this one alone and
  // leave labels 0 to 3 as they are.
  addLabels(*frame, 4, 1);
  ASSERT_EQ(map->insertFrame(frame.get()), 1);

  ASSERT_EQ(frame->keypoints.size(), 5);
  for (int i = 0; i < 5; ++i) {
    const Keypoint& k = frame->keypoints[i];
    EXPECT_THAT((std::array<int, 4>{k.score, k.value, k.id, k.layer}), ElementsAre(i, i + 1, 1, 1));
  }
  EXPECT_EQ(map->matchFrame(labelled(0, 9).get()), 5);
  EXPECT_THAT(liveByFrame(*map), ElementsAre(0, 5));
  EXPECT_EQ(map->frameDB()->descriptorLengths(), std::vector<uint8_t>(11, 16));

  const FramePtr removed = labelled(60, 3);
  // It gets the next id like any other frame, but no query may find it.
  removed->id = FrameDB::kUnnumberedRemoved;
  EXPECT_EQ(map->insertFrame(removed.get()), 2);
  EXPECT_EQ(map->matchFrame(labelled(60, 3).get()), 0);
}

TEST(LocalizingMap, TheCurrentFrameStandsInForUnknownIds) {
  const auto map = labelMap();
  const FramePtr loose = labelled(0, 3), stored = labelled(3, 3);
  EXPECT_EQ(map->frameById(0), nullptr);
  map->setCurrentFrame(loose.get());
  EXPECT_EQ(loose->keypoints[2].value, 3);
  EXPECT_TRUE(map->hasFrames());

  ASSERT_EQ(map->insertFrame(stored.get()), 0);
  // Storing a frame also makes it the current one, so `loose` has to be set again below.
  EXPECT_EQ(map->currentFrame(), stored.get());
  map->setCurrentFrame(loose.get());
  EXPECT_EQ(map->frameById(0), stored.get());
  EXPECT_EQ(map->frameById(1), loose.get());
}

TEST(LocalizingMap, NothingIsStoredOrMatchedWithoutAFrameADescriptorOrAnImage) {
  const auto map = labelMap();
  map->setDescriptor(nullptr);
  map->setFrameDB(makeRef<FrameDB>());
  const FramePtr frame = labelled(0, 5);
  EXPECT_EQ(map->insertFrame(frame.get()), -1);
  EXPECT_EQ(map->matchFrame(frame.get()), 0);
  EXPECT_EQ(map->description(), "Matching not initialized (KDTreeLocalizingMap)");

  map->setDescriptor(std::make_unique<LabelDescriptor>());
  EXPECT_EQ(map->description(), "Matching by kd-tree");
  EXPECT_EQ(map->insertFrame(nullptr), -1);
  EXPECT_EQ(map->matchFrame(nullptr), 0);
  EXPECT_FALSE(map->addFrameDescriptors(0));
  frame->setImage(nullptr);
  // The frame gets its record and id 0, but without an image nothing is described, so the query
  // below finds nothing.
  EXPECT_EQ(map->insertFrame(frame.get()), 0);
  EXPECT_EQ(map->matchFrame(labelled(0, 5).get()), 0);
}

TEST(LocalizingMap, ReportsTheTimeSpentDescribingAndMatching) {
  struct SlowDescriptor : LabelDescriptor {
    // Makes the time spent describing long enough to show up in the report.
    void setImage(ImagePtr) override { msleep(2); }
  };
  LogCapture log;
  auto map = labelMap();
  map->setDescriptor(std::make_unique<SlowDescriptor>());
  ASSERT_EQ(map->insertFrame(labelled(0, 5).get()), 0);
  ASSERT_EQ(map->matchFrame(labelled(0, 5).get()), 5);
  // The report is written by the destructor, so the map has to go before the log is read.
  map.reset();
  // The expected texts contain the position of the log call in its source, so moving that call
  // breaks this test.
  EXPECT_TRUE(log.contains("(77): ~LocalizingMap: Match with the most similar db image time = "));
  EXPECT_TRUE(
      log.contains("INFO LocalizingMap.cpp(75): ~LocalizingMap: Descriptor calculation time = "));
}

/// Bytes for kind 0, floats for kind 1, and nothing for the others.
class CompositeDescriptor : public LabelDescriptor {
 public:
  const Descriptor* component(uint32_t index) const override {
    return index == 0 ? this : index == 1 ? &mFloats : nullptr;
  }

 private:
  LabelDescriptor mFloats{ElementType::kFloat};
};

TEST(KDTreeLocalizingMap, TheForestSuitsTheNameAndTheDescriptor) {
  struct Case {
    const char* name;
    std::unique_ptr<Descriptor> descriptor;
    TreeType type;
    const char* description;
    // Null where no error may be logged.
    const char* error;
  };
  const auto of = [](auto... arguments) { return std::make_unique<LabelDescriptor>(arguments...); };
  const char* kBadName = "(84): KDTreeLocalizingMap: KDTreeLoclizingMap - bad tree type";
  const char* kUnknown = "(341): createForest: KDTreeLoclizingMap - bad tree type configuration, u";
  // A wrong name, even in its case alone, falls back to kPointerless with an error. A descriptor
  // that the chosen tree cannot hold gets another forest, and only some of these changes are
  // logged.
  Case cases[] = {
      {"PlainKDForest", of(), TreeType::kPlain, "by PlainKDForestByte", nullptr},
      {"PointerlessKDForest", of(), TreeType::kPointerless, "by PointerlessKDForestB", nullptr},
      {"PackedKDForest", of(), TreeType::kPacked, "by PackedKDForestB", nullptr},
      {"ClusteringForest", of(), TreeType::kClustering, "by Clustering Forest", nullptr},
      {"Linear", of(), TreeType::kLinear, "by Linear Forest", nullptr},
      {"linear", of(), TreeType::kPointerless, "by PointerlessKDForestB", kBadName},
      {nullptr, of(), TreeType::kPointerless, "by PointerlessKDForestB", kBadName},
      {"PackedKDForest", of(ElementType::kFloat), TreeType::kPacked, "by PlainKDForestFloat",
       nullptr},
      {"PlainKDForest", of(ElementType::kAny), TreeType::kPlain, "by Clustering Forest", kUnknown},
      {"PlainKDForest", of(ElementType::kByte, 2u), TreeType::kPlain, "hashing (LSH)", kUnknown},
      {"PlainKDForest", std::make_unique<CompositeDescriptor>(), TreeType::kClustering,
       "by Clustering Forest", "can't be used with composit descriptors, default value is used\n"},
      {"Linear", std::make_unique<CompositeDescriptor>(), TreeType::kLinear, "by Linear", nullptr}};
  for (Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    LogCapture log;
    const auto map = labelMap(c.name);
    map->setDescriptor(std::move(c.descriptor));
    ASSERT_EQ(map->insertFrame(labelled(0, 40).get()), 0);
    // Labels 20 to 39 are all stored, so every forest has to find the full 20.
    EXPECT_EQ(map->matchFrame(labelled(20, 20).get()), 20);
    // This is the type settled on by name, not always the forest built: the packed map with floats
    // reports kPacked but runs a PlainKDForestFloat.
    EXPECT_EQ(map->treeType(), c.type);
    EXPECT_THAT(map->description(), HasSubstr(c.description));
    EXPECT_EQ(log.errorCount(), c.error ? 1 : 0);
    EXPECT_TRUE(!c.error || log.contains(c.error));
  }
}

TEST(KDTreeLocalizingMap, MatchesComeInQueryOrderAndNameKeypointsOfTheSameKind) {
  const auto map = labelMap();
  const FramePtr stored = labelled(0, 10);
  stored->keypoints[1].kind = 11;  // Has no slot, which must not shift those behind it.
  ASSERT_EQ(map->insertFrame(stored.get()), 0);

  const FramePtr query = labelled(-1, 12);
  query->keypoints[2].kind = 11;
  query->keypoints[5].kind = 2;
  std::reverse(query->keypoints.begin(), query->keypoints.end());
  // Of the query's labels 10 down to -1, 10 and -1 are not stored, 1 has kind 11 on both sides,
  // and 4 differs in kind from its stored twin. That leaves eight.
  EXPECT_EQ(map->matchFrame(query.get()), 8);
  std::vector<int> labels;
  for (const KeypointMatch& match : map->matches()) {
    const Keypoint& keypoint = query->keypoints[match.queryIndex];
    labels.push_back(keypoint.score);
    EXPECT_EQ(stored->keypoints[match.storedNumber - 1].score, keypoint.score);
    // A matched query keypoint takes the id of the stored frame; the unmatched one below keeps -1.
    EXPECT_EQ(keypoint.id, 0);
  }
  EXPECT_THAT(labels, ElementsAre(9, 8, 7, 6, 5, 3, 2, 0));
  EXPECT_EQ(query->keypoints[0].id, -1);
}

TEST(KDTreeLocalizingMap, MatchingAStoredFrameLeavesItAlone) {
  const auto map = labelMap();
  const FramePtr twin = labelled(0, 90);
  ASSERT_EQ(map->insertFrame(labelled(0, 90).get()), 0);
  ASSERT_EQ(map->insertFrame(twin.get()), 1);
  map->matchFrame(twin.get());
  // All 90 labels exist in both frames, yet a stored query must match the other frame and not
  // itself.
  EXPECT_THAT(liveByFrame(*map), ElementsAre(90, 0));
  for (const Keypoint& keypoint : twin->keypoints) EXPECT_EQ(keypoint.id, 1);
}

TEST(KDTreeLocalizingMap, TheFlagsChooseTheFiltersAndTooFewMatchesEndThem) {
  // Of 20 matches one repeats another, four are well out of turn, and eight have grown fourfold.
  // Five turn a little to either side, which only the geometric filter forgives them all.
  const FramePtr query = labelled(0, 19);
  // Repeats label 0, so two query keypoints compete for one stored keypoint.
  addLabels(*query, 0, 1);
  for (int i : {1, 2}) query->keypoints[i].orientation = -3000;
  for (int i : {3, 4, 5, 6}) query->keypoints[i].orientation = 20000;
  for (int i : {7, 8, 9}) query->keypoints[i].orientation = 2700;
  // Indices 11 to 18 are the eight that have grown; the repeat at index 19 is not among them.
  for (int i = 0; i < 20; ++i) query->keypoints[i].scaleCode += i >= 11 && i < 19 ? 2048 : -1;

  // Flag 1 applies whatever the minimum, as {1, 99} shows. A later filter runs only while enough
  // matches remain: with {12, 16}, flag 4 leaves 16 of 20 and flag 8 then drops eight more, but
  // with {12, 17} the 16 are too few and stay.
  const std::array<int, 3> kFlagsMinimumResult[] = {
      {0, 0, 20},  {1, 99, 19}, {2, 0, 14},  {4, 0, 16},   {6, 0, 16},  {8, 0, 12},
      {5, 19, 16}, {5, 20, 19}, {12, 16, 8}, {12, 17, 16}, {10, 15, 14}};
  for (const auto& [flags, minMatches, expected] : kFlagsMinimumResult) {
    const auto map = labelMap("Linear", flags, minMatches);
    ASSERT_EQ(map->insertFrame(labelled(0, 19).get()), 0);
    EXPECT_EQ(map->matchFrame(query.get()), expected) << flags << ", " << minMatches;
    EXPECT_THAT(liveByFrame(*map), ElementsAre(expected));
  }
}

/// Four stored frames of 20, 21, 22 and 23 keypoints, which only the database holds.
class EveryTreeTest : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    for (int i = 0; i < 4; ++i) {
      ASSERT_EQ(mMap->insertFrame(labelled(100 * i, 20 + i).get()), i);
      // The query collects the labels of all four frames, so each count tells how many keypoints
      // of that frame are still found.
      addLabels(*mQuery, 100 * i, 20 + i);
    }
    mDb = mMap->frameDB();
    ASSERT_THAT(matchAgain(), ElementsAre(20, 21, 22, 23));
  }

  // Runs the query again and checks that each match names the frame its database holds under that
  // id and a keypoint with the same label. The stored number counts from 1, hence the - 1.
  std::vector<int> matchAgain() {
    mMap->matchFrame(mQuery.get());
    for (const KeypointMatch& match : mMap->matches()) {
      EXPECT_EQ(match.storedFrame, mDb->acquireFrame(match.storedId).get());
      EXPECT_EQ(match.storedFrame->keypoints.at(match.storedNumber - 1).score,
                mQuery->keypoints[match.queryIndex].score);
    }
    return liveByFrame(*mMap);
  }

  RefPtr<KDTreeLocalizingMap> mMap = labelMap(GetParam());
  FramePtr mQuery = labelled(0, 0);
  FrameDBPtr mDb;
};

TEST_P(EveryTreeTest, RemovedAndUnloadedFramesLoseTheirMatchesAndGetNoMore) {
  mDb->removeFrame(1);
  mDb->unloadFrame(2);
  // Read before any new query, so existing matches must vanish with the events themselves.
  EXPECT_THAT(liveByFrame(*mMap), ElementsAre(20, 0, 0, 23));
  EXPECT_THAT(matchAgain(), ElementsAre(20, 0, 0, 23));

  // Reuses labels 200 to 208 of the unloaded frame, whose old entries must not take the matches
  // away from the new one.
  ASSERT_EQ(mMap->insertFrame(labelled(200, 9).get()), 4);
  EXPECT_THAT(matchAgain(), ElementsAre(20, 0, 0, 23, 9));
}

TEST_P(EveryTreeTest, AFrameUnloadedWhileMemoryIsShortLosesItsMatchesAndNoOtherDoes) {
  {
    // With 0 successes allowed the first allocation fails, so forgetting a frame must work without
    // new memory.
    const FailingAllocation failure(0);
    mDb->unloadFrame(2);
  }
  ASSERT_THAT(liveByFrame(*mMap), ElementsAre(20, 21, 0, 23));
  EXPECT_THAT(matchAgain(), ElementsAre(20, 21, 0, 23));
}

TEST_P(EveryTreeTest, RunningOutOfMemoryWhileIndexingCostsNoOtherFrame) {
  // Lets one more allocation succeed in each round, so the failure strikes every step in turn
  // until an insertion gets through without one.
  for (int successes = 0;; ++successes) {
    mDb->compact();  // So that the next insertion indexes all of them again.
    const FramePtr frame = labelled(400, 5);
    // Describing beforehand leaves less than the whole insertion to fail.
    mMap->computeDescriptors(frame.get());
    try {
      const FailingAllocation failure(successes);
      std::ignore = mMap->insertFrame(frame.get());
      if (!failure.happened()) break;
    } catch (const std::bad_alloc&) {
      EXPECT_LE(mMap->frameCount(), 5);
    }
    // The frame may or may not have been stored before the failure; an unknown id merely returns
    // false.
    mDb->removeFrame(4);
    // A removed fifth record may add a 0, so only the four original counts are required.
    ASSERT_THAT(matchAgain(), testing::IsSupersetOf({20, 21, 22, 23})) << successes;
  }
}

TEST_P(EveryTreeTest, CompactingKeepsTheSurvivorsUnderTheirNewIds) {
  mDb->removeFrame(0);
  mDb->compact();
  // Old matches carry ids from before the compaction, so they are dropped rather than left to name
  // the wrong frame.
  EXPECT_TRUE(mMap->matches().empty());
  EXPECT_EQ(mMap->estimatePose(mQuery.get(), mMap->poseEstimator(), 1, nullptr, nullptr), 0);
  EXPECT_THAT(matchAgain(), ElementsAre(21, 22, 23));

  // The map first learns of these two compactions from an event and from an insertion.
  mDb->removeFrame(0);
  mDb->compact();
  // After the compaction 0 is the frame with 22 keypoints. The map must take in the new numbering
  // before it handles this event, or it would drop the wrong frame.
  mDb->unloadFrame(0);
  EXPECT_THAT(matchAgain(), ElementsAre(0, 23));
  mDb->removeFrame(0);
  mDb->compact();
  // Only the frame with 23 keypoints is left, now as 0, so the new one becomes 1.
  ASSERT_EQ(mMap->insertFrame(labelled(0, 7).get()), 1);
  EXPECT_THAT(matchAgain(), ElementsAre(23, 7));
}

TEST_P(EveryTreeTest, AClearedDatabaseStartsAfresh) {
  mDb->clear();
  EXPECT_TRUE(mMap->matches().empty());
  ASSERT_EQ(mMap->insertFrame(labelled(300, 5).get()), 0);
  EXPECT_THAT(matchAgain(), ElementsAre(5));
}

TEST_P(EveryTreeTest, AFrameStoredAgainGoesWhenItsOldRecordIsUnloaded) {
  const FramePtr frame = mDb->acquireFrame(1);
  mDb->removeFrame(1);
  ASSERT_EQ(mMap->insertFrame(frame.get()), 4);
  EXPECT_THAT(matchAgain(), ElementsAre(20, 0, 22, 23, 21));
  // Records 1 and 4 share one frame object, so unloading the old record empties the frame for the
  // new one too.
  mDb->unloadFrame(1);
  EXPECT_THAT(matchAgain(), ElementsAre(20, 0, 22, 23, 0));
}

TEST_P(EveryTreeTest, AFrameThatKeptAnIdOfItsOwnIsMatchedAndDroppedUnderThatOfItsRecord) {
  const FramePtr frame = labelled(400, 6);
  frame->id = 1;
  // The frame goes into the database without passing through the map, so it has to be described
  // and indexed by hand.
  mMap->computeDescriptors(frame.get());
  mDb->addFrame(frame);
  ASSERT_TRUE(mMap->addFrameDescriptors(4));
  addLabels(*mQuery, 400, 6);
  EXPECT_THAT(matchAgain(), ElementsAre(20, 21, 22, 23, 6));
  // Must drop the entries of record 4 and not those of record 1, whose number the frame bears.
  mDb->unloadFrame(4);
  EXPECT_THAT(liveByFrame(*mMap), ElementsAre(20, 21, 22, 23, 0));
}

TEST_P(EveryTreeTest, ResetForgetsTheIndexAndADetachedDatabaseIsNoLongerHeard) {
  mMap->reset();
  mDb->compact();
  // The frames are still in the database, but the compaction must not bring them back into the
  // forgotten index.
  EXPECT_THAT(matchAgain(), ElementsAre(0, 0, 0, 0));
  EXPECT_TRUE(mMap->addFrameDescriptors(2));
  EXPECT_THAT(matchAgain(), ElementsAre(0, 0, 22, 0));

  mMap->setFrameDB(nullptr);
  // With no database attached, the insertion creates a new one and numbering starts at 0 again.
  ASSERT_EQ(mMap->insertFrame(labelled(0, 5).get()), 0);
  // Puts the new database into mDb and removes frame 0 from the old one, which must not cost the
  // map its own frame 0.
  std::exchange(mDb, mMap->frameDB())->removeFrame(0);
  EXPECT_THAT(matchAgain(), ElementsAre(5));
  mMap.reset();
  // The destroyed map must have left the list of listeners, or this event would reach a dead
  // object.
  EXPECT_TRUE(mDb->removeFrame(0));
}

// The tree type becomes part of the test name, so it may contain only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(, EveryTreeTest, testing::ValuesIn(kTreeTypes),
                         [](const auto& tree) { return tree.param; });

}  // namespace
}  // namespace vopa::test
