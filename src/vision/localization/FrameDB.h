#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "vision/localization/FrameDBBase.h"

namespace vopa {

/// The frame database that holds everything in memory. It has no storage and ranks no frames.
class FrameDB final : public FrameDBBase {
 public:
  std::string name() const override { return "Frame DB"; }

  /// The record is `changed` if the frame has keypoints.
  uint32_t addFrame(const FramePtr& frame) override;
  bool removeFrame(uint32_t frameId) override;
  bool restoreFrame(uint32_t) override { return false; }
  void compact() override;
  void clear() override;
  uint64_t generation() const override { return mGeneration; }

  /// Frees the keypoints, descriptors and image of a frame, removed or not. An active one can still
  /// be acquired afterwards. False for an unknown id.
  bool unloadFrame(uint32_t frameId);
  /// Nothing to do: what is not in memory was unloaded, and cannot come back.
  void loadAll() {}

  uint32_t frameCount() const override { return static_cast<uint32_t>(mRecords.size()); }
  FramePtr acquireFrame(uint32_t frameId) const override;
  const FrameHandle* recordAt(uint32_t frameId) const override;

  /// Sets and returns the frame's `objectId`, that of the object whose key is objectKeyOf() its
  /// info text, new if need be. A frame without a text first gets captureInfo(). kNone for null.
  uint32_t assignObject(Frame* frame);

  uint32_t objectCount() const override { return static_cast<uint32_t>(mRegistry.size()); }
  const char* objectKey(uint32_t objectId) const override;
  uint32_t objectOfFrame(uint32_t frameId) const override;
  std::vector<uint32_t> objectFrames(uint32_t objectId) const override;
  uint32_t objectFrameCount(uint32_t objectId) const override;
  uint32_t parseObjectInfo(const char* info) const override;
  /// The object keeps its id and takes the key of its edited texts. True without any change when
  /// its key already has that value, or lacks the pair and `value` is empty. False for a null
  /// text, an unknown object, an info text that withInfoValue() cannot edit, and a new key that is
  /// another object's.
  [[nodiscard]] bool setInfo(uint32_t objectId, const char* key, const char* value) override;
  bool removeObject(uint32_t objectId) override;

  void collectCandidates(const Frame*, CandidateHeap&, uint32_t) const override {}
  /// Always the first frame.
  uint32_t bestCandidate(const Frame*, uint32_t) const override { return 0; }

  bool anyChanged() const override;
  void clearChanged() override;

  bool flagA() const { return mFlagA; }
  bool flagB() const { return mFlagB; }
  void setFlagA(bool on) override { mFlagA = on; }
  void setFlagB(bool on) override { mFlagB = on; }
  uint32_t residentLimit() const override { return mResidentLimit; }
  void raiseResidentLimit(uint32_t frames) override {
    mResidentLimit = std::max(mResidentLimit, frames);
  }

 private:
  /// kNone when no object has that key.
  uint32_t findObject(const std::string& key) const;
  bool rekeyObject(uint32_t objectId, const std::string& oldKey, const std::string& newKey);

  /// Each has a frame.
  std::vector<FrameHandle> mRecords;
  /// Object ids by key.
  std::map<std::string, uint32_t> mRegistry;
  uint64_t mGeneration = 0;
  bool mFlagA = true;
  bool mFlagB = true;
  uint32_t mResidentLimit = 10;
};

using FrameDBPtr = RefPtr<FrameDB>;

}  // namespace vopa
