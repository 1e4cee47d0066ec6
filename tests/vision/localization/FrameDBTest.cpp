/*
 * Exercises the frame database: how it numbers records, groups frames into objects by their info
 * text, removes, unloads and compacts them, and edits the texts. The fixture's add() stores
 * frames, a Recorder turns the listener events into short texts, and allTexts() takes a snapshot
 * to compare before and after a change. Ids are positions in the order of insertion, so the order
 * of the add() calls fixes the numbers that each test expects.
 */
#include "vision/localization/FrameDB.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace vopa {
namespace {

using Ids = std::vector<uint32_t>;
using Texts = std::vector<std::string>;

constexpr uint32_t kNone = FrameDB::kNone;
constexpr const char* kCup = "objectInfo:?name=cup";
constexpr const char* kPot = "objectInfo:?name=pot";

class Recorder final : public FrameDBListener {
 public:
  Texts events;
  // Does nothing by default, so that record() can call it unchecked. Tests replace it to inspect
  // or change the database in the middle of an event.
  std::function<void()> onEvent = [] {};

  void frameUnloaded(uint32_t id) override { record("unloaded ", id); }
  void frameRemoved(uint32_t id) override { record("removed ", id); }
  void objectRemoved(uint32_t id) override { record("object ", id); }

 private:
  void record(const char* event, uint32_t id) {
    // Noted before the hook runs, so a listener that removes itself there still shows the event
    // that made it do so.
    events.push_back(event + std::to_string(id));
    onEvent();
  }
};

class FrameDBTest : public testing::Test {
 protected:
  FrameDBTest() { db->addListener(&listener); }

  FramePtr add(const char* info, int32_t id = FrameDB::kUnnumbered, size_t keypoints = 3) {
    FramePtr frame = makeRef<Frame>();
    frame->setInfo(info);
    frame->id = id;
    frame->keypoints.resize(keypoints);
    const uint32_t returned = db->addFrame(frame);
    // A frame that comes with a number of its own gets that number back, not the position of its
    // record; one without gets the position.
    EXPECT_EQ(returned, static_cast<uint32_t>(frame->id));
    return frame;
  }

  /// Every frame's info text, then every object's key.
  Texts allTexts() const {
    Texts texts;
    // Goes through the records, since acquireFrame() would give nothing for removed frames.
    for (uint32_t id = 0; id < db->frameCount(); ++id) {
      texts.push_back(db->recordAt(id)->frame->info());
    }
    for (uint32_t id = 0; id < db->objectCount(); ++id) texts.emplace_back(db->objectKey(id));
    return texts;
  }

  // Declared before `db` and so destroyed after it, because the database is given a plain pointer
  // to it.
  Recorder listener;
  FrameDBPtr db = makeRef<FrameDB>();
};

TEST_F(FrameDBTest, NumbersFramesByTheirRecords) {
  const FramePtr first = add(kCup);
  const FramePtr removed = add(kPot, FrameDB::kUnnumberedRemoved);
  const FramePtr foreign = add(kCup, 7);
  EXPECT_EQ(db->addFrame(nullptr), kNone);

  EXPECT_EQ(db->frameCount(), 3u);
  EXPECT_EQ(db->acquireFrame(0), first);
  EXPECT_EQ(first->keypointCount, 3u);
  EXPECT_NE(first->findTransform(0), nullptr);

  EXPECT_EQ(removed->id, 1);
  EXPECT_FALSE(db->acquireFrame(1));
  EXPECT_EQ(db->recordAt(1)->frame, removed);
  // A frame added as removed still founds an object, which then counts no frames.
  EXPECT_EQ(db->objectOfFrame(1), 1u);
  EXPECT_EQ(db->objectFrameCount(1), 0u);

  EXPECT_EQ(foreign->id, 7);
  // Lookup goes by record: the frame that calls itself 7 is found under 2.
  EXPECT_EQ(db->acquireFrame(2), foreign);
  EXPECT_EQ(listener.events, Texts{});
}

TEST_F(FrameDBTest, UnknownIdsFail) {
  add(kCup);
  // With one frame and one object stored, 1 is the first id past the end of both.
  for (const uint32_t id : {1u, kNone}) {
    EXPECT_FALSE(db->acquireFrame(id));
    EXPECT_EQ(db->recordAt(id), nullptr);
    EXPECT_EQ(db->objectOfFrame(id), kNone);
    EXPECT_EQ(db->objectFrames(id), Ids{});
    EXPECT_EQ(db->objectKey(id), nullptr);
    EXPECT_FALSE(db->removeFrame(id));
    EXPECT_FALSE(db->unloadFrame(id));
    EXPECT_FALSE(db->setInfo(id, "type", "mug"));
  }
  EXPECT_EQ(listener.events, Texts{});
}

TEST_F(FrameDBTest, RanksNoCandidates) {
  const FramePtr frame = add(kCup);
  // The qualified name calls the base version without virtual dispatch.
  EXPECT_EQ(db->FrameDBBase::bestCandidate(frame.get(), 0), kNone);
}

TEST_F(FrameDBTest, KeypointsMarkARecordChangedAndRemovalToggles) {
  add(kCup, FrameDB::kUnnumbered, 0);
  EXPECT_FALSE(db->anyChanged());
  add(kCup);
  EXPECT_TRUE(db->anyChanged());
  // Removal flips the mark instead of setting it: record 1, changed by its keypoints, becomes
  // unchanged, and record 0 below, unchanged so far, becomes changed.
  db->removeFrame(1);
  EXPECT_FALSE(db->anyChanged());
  db->removeFrame(0);
  EXPECT_TRUE(db->anyChanged());
  db->clearChanged();
  EXPECT_FALSE(db->anyChanged());
}

TEST_F(FrameDBTest, RemovesEachFrameOnceAndTellsListeners) {
  EXPECT_FALSE(db->removeObject(0));
  for (const char* info : {kCup, kPot, kCup, kCup}) add(info);
  // By the time listeners hear of a removal, the frame can no longer be acquired.
  listener.onEvent = [&] { EXPECT_FALSE(db->acquireFrame(2)); };

  EXPECT_TRUE(db->removeFrame(2));
  EXPECT_FALSE(db->removeFrame(2));
  EXPECT_FALSE(db->restoreFrame(2));
  EXPECT_EQ(db->objectFrames(0), (Ids{0, 3}));
  EXPECT_TRUE(db->removeObject(0));
  // With no frames left the call returns false, yet it still reports the object, hence the second
  // "object 0" below.
  EXPECT_FALSE(db->removeObject(0));

  EXPECT_EQ(listener.events,
            (Texts{"removed 2", "removed 0", "removed 3", "object 0", "object 0"}));
  EXPECT_EQ(db->objectFrames(1), Ids{1});
  // An object without frames keeps its key and can still be found.
  EXPECT_EQ(db->parseObjectInfo(kCup), 0u);
}

TEST_F(FrameDBTest, ListenersCountOnceAndMayLeaveDuringAnEvent) {
  Recorder dismissed;
  Recorder last;
  for (Recorder* added : {&listener, &dismissed, &last, &last}) db->addListener(added);
  db->addListener(nullptr);
  // The first event removes both listeners. The running one hears nothing further, and the
  // dismissed one, though next in turn, misses even the current event, while `last` must not be
  // skipped.
  listener.onEvent = [&] {
    db->removeListener(&listener);
    db->removeListener(&dismissed);
  };

  add(kCup);
  db->removeObject(0);
  EXPECT_EQ(listener.events, Texts{"removed 0"});
  EXPECT_EQ(dismissed.events, Texts{});
  EXPECT_EQ(last.events, (Texts{"removed 0", "object 0"}));
}

TEST_F(FrameDBTest, UnloadingFreesAFrameButKeepsItsRecord) {
  const FramePtr frame = add(kCup);
  add(kCup, FrameDB::kUnnumberedRemoved);
  // Gives the frame an image, a keypoint index and an arena, so that unloading has each of them to
  // release.
  frame->setImage(blankImage(8, 8, media::FORMAT_GRAY8));
  frame->selectKeypoints(4);
  arenaReserve(frame->arenaKey(), 64);
  ASSERT_NE(arenaAllocate(frame->arenaKey(), 4), nullptr);

  EXPECT_TRUE(db->unloadFrame(0));
  EXPECT_TRUE(db->unloadFrame(1));
  EXPECT_EQ(listener.events, (Texts{"unloaded 0", "unloaded 1"}));
  EXPECT_EQ(db->acquireFrame(0), frame);
  // The capacity shows that the memory is gone, where an empty size would not. The separate
  // keypointCount keeps the old number.
  EXPECT_EQ(frame->keypoints.capacity(), 0u);
  EXPECT_EQ(frame->keypointCount, 3u);
  EXPECT_EQ(frame->keypointIndex(), nullptr);
  EXPECT_FALSE(frame->image());
  EXPECT_EQ(arenaAllocate(frame->arenaKey(), 4), nullptr);
}

TEST_F(FrameDBTest, CompactionRenumbersFramesKeypointsAndObjects) {
  const FramePtr first = add(kCup);
  // Takes record 1 and object 1, so compaction must move the pot from 2 to 1 in both.
  const FramePtr dropped = add("a lid", FrameDB::kUnnumberedRemoved);
  const FramePtr moved = add(kPot);
  db->clearChanged();
  const uint64_t generation = db->generation();

  db->compact();
  // The new generation tells holders of ids that the old numbers no longer apply.
  EXPECT_NE(db->generation(), generation);
  ASSERT_EQ(db->frameCount(), 2u);
  // Only the test's own pointer is left.
  EXPECT_EQ(dropped->refCount(), 1u);
  EXPECT_EQ(db->acquireFrame(0), first);
  EXPECT_FALSE(db->recordAt(0)->changed);

  EXPECT_EQ(db->acquireFrame(1), moved);
  // Marked changed because its number moved from 2 to 1; record 0 kept its number and stays
  // unmarked.
  EXPECT_TRUE(db->recordAt(1)->changed);
  EXPECT_EQ(moved->id, 1);
  EXPECT_EQ(moved->keypoints.back().id, 1);
  EXPECT_NE(moved->findTransform(1), nullptr);
  EXPECT_EQ(moved->objectId, 1);
  EXPECT_EQ(db->objectCount(), 2u);
  EXPECT_EQ(listener.events, Texts{});
}

TEST_F(FrameDBTest, ClearingKeepsListenersAndSettings) {
  const FramePtr frame = add(kCup);
  db->raiseResidentLimit(25);
  // A lower value has no effect, so 25 remains, even after clear().
  db->raiseResidentLimit(4);
  const uint64_t generation = db->generation();

  db->clear();
  EXPECT_NE(db->generation(), generation);
  EXPECT_EQ(frame->refCount(), 1u);
  EXPECT_EQ(allTexts(), Texts{});
  EXPECT_EQ(db->residentLimit(), 25u);
  add(kPot);
  db->removeFrame(0);
  EXPECT_EQ(listener.events, Texts{"removed 0"});
}

TEST_F(FrameDBTest, GroupsFramesByNameTypeAndObjectOrElseByTheirWholeText) {
  const struct {
    const char* info;
    uint32_t object;
    const char* key;
    // Whether parseObjectInfo() leads from the text to the object, which takes a name that is not
    // empty. Without one the whole text is the key.
    bool findable;
  } cases[] = {
      {kCup, 0, "objectInfo:?name=cup&type=&object=", true},
      {"other:side?colour=red&name=cup", 0, "objectInfo:?name=cup&type=&object=", true},
      {"x:?object=2&type=tea%20cup&name=cup", 1, "objectInfo:?name=cup&type=tea%20cup&object=2",
       true},
      {"objectInfo:?name=&type=mug", 2, "objectInfo:?name=&type=mug", false},
      {"a lid", 3, "a lid", false},
      {"a lid", 3, "a lid", false},
  };
  for (const auto& [info, object, key, findable] : cases) {
    SCOPED_TRACE(info);
    const FramePtr frame = add(info);
    EXPECT_EQ(frame->info(), info);
    EXPECT_EQ(db->objectOfFrame(frame->id), object);
    EXPECT_STREQ(db->objectKey(object), key);
    EXPECT_EQ(db->parseObjectInfo(info), findable ? object : kNone);
  }
  // Looking up an unknown text must not create an object, as the count below confirms.
  for (const char* info : {kPot, "", static_cast<const char*>(nullptr)}) {
    EXPECT_EQ(db->parseObjectInfo(info), kNone);
  }
  EXPECT_EQ(db->objectCount(), 4u);
}

TEST_F(FrameDBTest, AFrameWithoutATextIsNamedAfterTheClock) {
  const FramePtr frame = add(nullptr);
  std::string form = frame->info();
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  // Masks the digits, so that the form can be compared whatever the time.
  std::replace_if(form.begin(), form.end(), isDigit, '#');
  EXPECT_EQ(form, "Capture ##.##.#### ##:##:## #############");
  EXPECT_EQ(db->objectKey(0), frame->info());
}

TEST_F(FrameDBTest, SetInfoEditsActiveFramesAndKeepsTheObjectFindable) {
  add("objectInfo:front?name=cup&type=");
  add(kCup, FrameDB::kUnnumberedRemoved);
  add("objectInfo:back?name=cup");

  // The first argument is an object, not a frame. Both active frames are edited, one by filling
  // its empty type and one by appending it, while the removed frame keeps its text.
  EXPECT_TRUE(db->setInfo(0, "type", "mug"));
  EXPECT_EQ(allTexts(),
            (Texts{"objectInfo:front?name=cup&type=mug", kCup, "objectInfo:back?name=cup&type=mug",
                   "objectInfo:?name=cup&type=mug&object="}));
  EXPECT_EQ(db->parseObjectInfo("objectInfo:?name=cup&type=mug"), 0u);
  EXPECT_EQ(db->parseObjectInfo(kCup), kNone);
}

TEST_F(FrameDBTest, SetInfoReplacesAValueThatIsNoPartOfTheKey) {
  add(kCup);
  EXPECT_TRUE(db->setInfo(0, "colour", "red"));
  // Replaces "red" instead of adding a second colour, and encodes the space as %20.
  EXPECT_TRUE(db->setInfo(0, "colour", "sky blue"));
  EXPECT_EQ(allTexts(), (Texts{"objectInfo:?name=cup&colour=sky%20blue",
                               "objectInfo:?name=cup&type=&object="}));
}

TEST_F(FrameDBTest, SetInfoRekeysObjectsWithoutANameOrWithoutFrames) {
  add("thing:?size=2");
  add(kCup, FrameDB::kUnnumberedRemoved);
  // Without a name the whole text is the key, so any edit changes the key as well.
  EXPECT_TRUE(db->setInfo(0, "size", "3"));
  EXPECT_STREQ(db->objectKey(0), "thing:?size=3");
  EXPECT_TRUE(db->setInfo(0, "name", "lid"));
  EXPECT_EQ(db->parseObjectInfo("objectInfo:?name=lid"), 0u);
  EXPECT_TRUE(db->setInfo(1, "name", "pot"));
  EXPECT_EQ(db->parseObjectInfo(kPot), 1u);
  EXPECT_EQ(db->objectCount(), 2u);
}

TEST_F(FrameDBTest, SetInfoChangesNothingWhenItNeedNotOrCannot) {
  // Six texts make five objects, because "name:pot" joins the pot as its second frame. The empty
  // text is replaced by a generated one.
  for (const char* info : {kCup, kPot, "name:pot", "", "a lid", "objectInfo:?name=jug"}) add(info);
  // Keeps 99 as its own id although its record is 6, which puts it out of reach of setInfo().
  add("objectInfo:?name=jug", 99);
  const Texts before = allTexts();
  const uint32_t cup = 0, pot = 1, capture = 2, lid = 3, jug = 4;

  const struct {
    const char* why;
    uint32_t object;
    const char* key;
    const char* value;
    bool result;
  } cases[] = {
      {"same value", cup, "name", "cup", true},
      {"nothing for a missing key", cup, "colour", "", true},
      {"no key", cup, nullptr, "mug", false},
      {"no value", cup, "type", nullptr, false},
      {"another object's key", cup, "name", "pot", false},
      {"a scheme of another kind", cup, "scheme", "tel", false},
      {"second frame without a scheme", pot, "type", "tin", false},
      {"generated text", capture, "name", "hat", false},
      {"plain text", lid, "name", "hat", false},
      {"second frame out of reach", jug, "type", "tin", false},
  };
  for (const auto& [why, object, key, value, result] : cases) {
    EXPECT_EQ(db->setInfo(object, key, value), result) << why;
    // Where a second frame cannot be edited, the first must not have been edited either.
    EXPECT_EQ(allTexts(), before) << why;
  }
}

}  // namespace
}  // namespace vopa
