#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/core/Arena.h"
#include "base/core/RefPtr.h"
#include "vision/features/Frame.h"
#include "vision/localization/CandidateHeap.h"

namespace vopa {

/// Hears of the frames that leave a database, from inside the call that makes them leave. It may
/// read the database and add or remove listeners, but not change the frames.
class FrameDBListener {
 public:
  /// No database raises this.
  virtual void reserved() {}
  /// The frame's keypoints, descriptors and image are already gone.
  virtual void frameUnloaded(uint32_t frameId) = 0;
  /// The frame can no longer be acquired.
  virtual void frameRemoved(uint32_t frameId) = 0;
  /// Follows the frameRemoved() of each of the object's frames.
  virtual void objectRemoved(uint32_t objectId) = 0;

 protected:
  ~FrameDBListener() = default;
};

/// Frames in the order of their arrival, grouped into objects by their info texts. A frame's id is
/// the index of its record; a record is active until its frame is removed.
///
/// Make a database with makeRef(). It takes no lock: the const operations may run on several
/// threads at once, any other only alone. A failure is not logged and changes nothing.
class FrameDBBase : public ArenaOwner, public RefCounted {
 public:
  /// The id of no frame and no object.
  static constexpr uint32_t kNone = 0xFFFFFFFF;
  /// As a frame's `id`: it is to be given one, and to be stored as active or as removed.
  static constexpr int32_t kUnnumbered = -1;
  static constexpr int32_t kUnnumberedRemoved = -2;

  virtual std::string name() const = 0;

  /// Appends a record, gives the frame its `objectId`, and returns its `id`; kNone for null. A
  /// frame that has an id keeps it, which addresses its record only if it is frameCount().
  virtual uint32_t addFrame(const FramePtr& frame) = 0;
  /// Marks the record removed; it holds on to its frame. False for an unknown or removed frame.
  virtual bool removeFrame(uint32_t frameId) = 0;
  /// Makes a removed frame active again, where the database can.
  virtual bool restoreFrame(uint32_t frameId) = 0;
  /// Writes a frame to the database's storage, where it has one.
  virtual bool saveFrame(uint32_t /*frameId*/) { return false; }
  /// Drops the removed records and numbers the remaining frames, their keypoints' `id` and the
  /// objects anew from 0. Listeners are not told: see generation().
  virtual void compact() = 0;
  /// Drops all records and objects. Listeners are not told: see generation().
  virtual void clear() {}
  /// Changes with every compact() and clear(). Frame ids, object ids and borrowed pointers into
  /// frames hold only within the generation in which they were taken.
  virtual uint64_t generation() const = 0;

  /// The number of records, removed ones included.
  virtual uint32_t frameCount() const = 0;
  /// Null for an unknown or removed frame.
  virtual FramePtr acquireFrame(uint32_t frameId) const = 0;
  /// Also a removed record; null for an unknown id. Valid until records are added or dropped.
  virtual const FrameHandle* recordAt(uint32_t frameId) const = 0;

  /// Objects are numbered from 0 in the order of their first frames.
  virtual uint32_t objectCount() const { return frameCount(); }
  /// The text that identifies the object, valid until the objects change; null for an unknown one.
  virtual const char* objectKey(uint32_t /*objectId*/) const { return nullptr; }
  /// Also of a removed frame; kNone for an unknown one.
  virtual uint32_t objectOfFrame(uint32_t frameId) const = 0;
  /// The ids of the object's active frames, in record order.
  virtual std::vector<uint32_t> objectFrames(uint32_t objectId) const = 0;
  virtual uint32_t objectFrameCount(uint32_t objectId) const = 0;
  /// The object with the "name", "type" and "object" values of `info`. kNone when there is none,
  /// and always for a text without a name.
  virtual uint32_t parseObjectInfo(const char* info) const = 0;
  /// Gives `key` the value `value` in the info text of every active frame of the object.
  [[nodiscard]] virtual bool setInfo(uint32_t objectId, const char* key, const char* value) = 0;
  /// Removes the object's frames; true if it had any. The object keeps its id and its key.
  virtual bool removeObject(uint32_t objectId) = 0;

  /// Offers `heap` the frames that may show what `query` does, in a database that can rank them.
  /// What `option` means is up to that database.
  virtual void collectCandidates(const Frame* query, CandidateHeap& heap,
                                 uint32_t option) const = 0;
  /// The highest-scoring of those; kNone when there is none.
  virtual uint32_t bestCandidate(const Frame* query, uint32_t option) const;

  /// Whether any record is marked `changed`.
  virtual bool anyChanged() const { return false; }
  virtual void clearChanged() {}

  /// Options of a database with a storage behind it. The limit is a number of frames in memory.
  virtual void setFlagA(bool on) = 0;
  virtual void setFlagB(bool on) = 0;
  virtual uint32_t residentLimit() const { return 0; }
  virtual void raiseResidentLimit(uint32_t /*frames*/) {}

  /// The length of the descriptors of each keypoint kind; empty until set.
  const std::vector<uint8_t>& descriptorLengths() const { return mDescriptorLengths; }
  virtual void setDescriptorLengths(std::vector<uint8_t> lengths) {
    mDescriptorLengths = std::move(lengths);
  }

  /// Listeners are borrowed, and called in the order in which they were added. Adding null or one
  /// that is there, or removing one that is not, does nothing.
  void addListener(FrameDBListener* listener);
  void removeListener(FrameDBListener* listener);

 protected:
  void notify(void (FrameDBListener::*event)(uint32_t), uint32_t id);

 private:
  bool isListening(const FrameDBListener* listener) const;

  std::vector<FrameDBListener*> mListeners;
  /// The listeners as they were when the last event began. It always has room for all of them: a
  /// listener that missed an event for want of memory would be left with freed descriptors.
  std::vector<FrameDBListener*> mAudience;
  std::vector<uint8_t> mDescriptorLengths;
};

}  // namespace vopa
