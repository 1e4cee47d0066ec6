/*
 * Stores frames as a growing list of records and groups them into objects through a registry that
 * maps a key, taken from the info text, to an object id. Removal only marks a record, so the other
 * ids stay put until compaction drops the marked ones and rebuilds the registry. Operations that
 * make a frame leave alter the records first and tell the listeners afterwards. Changing an
 * object's info is planned in full before anything is written.
 */
#include "vision/localization/FrameDB.h"

#include <optional>
#include <utility>

#include "vision/localization/infoTexts.h"

namespace vopa {
namespace {

// The id is held by the frame, its transform and its keypoints, which have to change together.
void renumber(Frame& frame, int32_t id) {
  frame.id = id;
  frame.setTransform(id, id);
  for (Keypoint& keypoint : frame.keypoints) keypoint.id = id;
}

struct InfoEdit {
  FramePtr frame;
  std::string text;
};

/// The new info text of each of the object's frames; nothing unless all of them can be edited.
std::optional<std::vector<InfoEdit>> planInfoEdits(const FrameDB& db, uint32_t objectId,
                                                   const char* key, const char* value) {
  std::vector<InfoEdit> edits;
  for (const uint32_t frameId : db.objectFrames(objectId)) {
    FramePtr frame = db.acquireFrame(frameId);
    // A frame added with an id of its own may not sit at that index. The lookup can then yield
    // nothing or another object's frame, and the whole edit is given up.
    if (!frame || db.objectOfFrame(frameId) != objectId) return std::nullopt;
    std::optional<std::string> text = withInfoValue(frame->info(), key, value);
    if (!text) return std::nullopt;
    edits.push_back({std::move(frame), std::move(*text)});
  }
  return edits;
}

}  // namespace

uint32_t FrameDB::addFrame(const FramePtr& frame) {
  if (!frame) return kNone;

  FrameHandle record(frame);
  // Has to be read before the id is assigned below, which overwrites the marker. With three
  // records present, a frame marked kUnnumberedRemoved is stored as removed and gets id 3.
  record.removed = frame->id == kUnnumberedRemoved;
  record.changed = record.hasKeypoints();
  if (record.hasKeypoints()) frame->keypointCount = static_cast<uint32_t>(frame->keypoints.size());
  if (record.removed || frame->id == kUnnumbered) frame->id = static_cast<int32_t>(frameCount());
  frame->setTransform(frame->id, frame->id);

  mRecords.push_back(std::move(record));
  assignObject(frame.get());
  return static_cast<uint32_t>(frame->id);
}

bool FrameDB::removeFrame(uint32_t frameId) {
  if (!acquireFrame(frameId)) return false;
  // Set before the listeners are called, so that they can no longer acquire the frame.
  mRecords[frameId].removed = true;
  notify(&FrameDBListener::frameRemoved, frameId);
  // Deliberately a toggle: adding a frame and removing it again leaves nothing to be saved.
  mRecords[frameId].changed = !mRecords[frameId].changed;
  return true;
}

void FrameDB::compact() {
  ++mGeneration;
  int32_t kept = 0;
  bool moved = false;
  for (FrameHandle& record : mRecords) {
    if (record.removed) {
      moved = true;
      continue;
    }
    // Frames ahead of the first gap keep their ids and their `changed` marks. If record 1 of three
    // is removed, frame 0 is untouched and frame 2 becomes 1.
    if (moved) {
      renumber(*record.frame, kept);
      record.changed = true;
    }
    ++kept;
  }
  std::erase_if(mRecords, [](const FrameHandle& record) { return record.removed; });

  // Built anew from the remaining frames, so an object that has none left disappears and the ids
  // have no gaps.
  mRegistry.clear();
  for (const FrameHandle& record : mRecords) assignObject(record.frame.get());
}

void FrameDB::clear() {
  ++mGeneration;
  mRecords.clear();
  mRegistry.clear();
}

bool FrameDB::unloadFrame(uint32_t frameId) {
  if (frameId >= frameCount()) return false;
  Frame& frame = *mRecords[frameId].frame;
  frame.selectKeypoints(0);
  arenaRelease(frame.arenaKey());
  // Assigning a new vector gives up the storage, which clear() would keep as capacity.
  frame.keypoints = std::vector<Keypoint>();
  frame.setImage(nullptr);
  notify(&FrameDBListener::frameUnloaded, frameId);
  return true;
}

FramePtr FrameDB::acquireFrame(uint32_t frameId) const {
  const FrameHandle* record = recordAt(frameId);
  return record && !record->removed ? record->frame : nullptr;
}

const FrameHandle* FrameDB::recordAt(uint32_t frameId) const {
  return frameId < frameCount() ? &mRecords[frameId] : nullptr;
}

uint32_t FrameDB::assignObject(Frame* frame) {
  if (!frame) return kNone;
  if (frame->info().empty()) frame->setInfo(captureInfo().c_str());
  // A known key keeps its id. A new one gets the count from before the insertion, so after objects
  // 0 and 1 comes 2.
  const uint32_t objectId =
      mRegistry.try_emplace(objectKeyOf(frame->info()), objectCount()).first->second;
  frame->objectId = static_cast<int32_t>(objectId);
  return objectId;
}

const char* FrameDB::objectKey(uint32_t objectId) const {
  for (const auto& [key, id] : mRegistry) {
    if (id == objectId) return key.c_str();
  }
  return nullptr;
}

uint32_t FrameDB::objectOfFrame(uint32_t frameId) const {
  const FrameHandle* record = recordAt(frameId);
  return record ? static_cast<uint32_t>(record->frame->objectId) : kNone;
}

std::vector<uint32_t> FrameDB::objectFrames(uint32_t objectId) const {
  std::vector<uint32_t> frameIds;
  if (objectId >= frameCount()) return frameIds;
  for (const FrameHandle& record : mRecords) {
    if (!record.removed && static_cast<uint32_t>(record.frame->objectId) == objectId) {
      frameIds.push_back(static_cast<uint32_t>(record.frame->id));
    }
  }
  return frameIds;
}

uint32_t FrameDB::objectFrameCount(uint32_t objectId) const {
  return static_cast<uint32_t>(objectFrames(objectId).size());
}

uint32_t FrameDB::parseObjectInfo(const char* info) const {
  const std::optional<std::string> description = objectDescription(info);
  return description ? findObject(*description) : kNone;
}

bool FrameDB::setInfo(uint32_t objectId, const char* key, const char* value) {
  const char* registered = objectKey(objectId);
  if (!registered || !key || !value) return false;
  const std::string oldKey = registered;
  if (infoValue(oldKey, key) == value) return true;

  const std::optional<std::string> editedKey = withInfoValue(oldKey, key, value);
  // Every text is worked out before the first is written, so one that cannot be edited leaves all
  // frames as they were.
  const auto edits = planInfoEdits(*this, objectId, key, value);
  if (!editedKey || !edits) return false;
  // An object without active frames has no texts to take a key from, so its own key is edited
  // instead.
  const std::string newKey = objectKeyOf(edits->empty() ? *editedKey : edits->back().text);
  // The last step that can refuse, and therefore ahead of the writes.
  if (!rekeyObject(objectId, oldKey, newKey)) return false;

  for (const InfoEdit& edit : *edits) edit.frame->setInfo(edit.text.c_str());
  return true;
}

bool FrameDB::removeObject(uint32_t objectId) {
  if (mRecords.empty()) return false;
  bool anyRemoved = false;
  // The ids are a copy, so removing frames does not disturb the loop. `|=` calls removeFrame() for
  // each of them, where a short-circuiting `||` could stop after the first success.
  for (const uint32_t frameId : objectFrames(objectId)) anyRemoved |= removeFrame(frameId);
  notify(&FrameDBListener::objectRemoved, objectId);
  return anyRemoved;
}

bool FrameDB::anyChanged() const {
  return std::any_of(mRecords.begin(), mRecords.end(),
                     [](const FrameHandle& record) { return record.changed; });
}

void FrameDB::clearChanged() {
  for (FrameHandle& record : mRecords) record.changed = false;
}

uint32_t FrameDB::findObject(const std::string& key) const {
  const auto entry = mRegistry.find(key);
  return entry != mRegistry.end() ? entry->second : kNone;
}

bool FrameDB::rekeyObject(uint32_t objectId, const std::string& oldKey, const std::string& newKey) {
  if (newKey == oldKey) return true;
  // Inserting before erasing means that a key owned by another object leaves both entries intact.
  // The number of entries ends up the same, so objectCount() is still the next free id.
  if (!mRegistry.try_emplace(newKey, objectId).second) return false;
  mRegistry.erase(oldKey);
  return true;
}

}  // namespace vopa
