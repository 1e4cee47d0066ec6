#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "vision/descriptors/DescriptorBuffer.h"

namespace vopa {

/// Stands for "none" where a descriptor id, a frame id or a node index is expected.
inline constexpr uint32_t kNoId = 0xFFFFFFFF;

struct DescriptorRun {
  uint32_t frameId = kNoId;
  /// How many of the run's ids are in use, from its first.
  uint32_t count = 0;
};

/// Gives the descriptors of the stored frames their ids, and the forests the bytes behind an id.
/// Every frame takes one run of `slotsPerFrame` consecutive ids. The bytes stay the frames' own.
///
/// The const operations may run on several threads at once. The addresses that descriptorAt(),
/// begin() and end() give are valid until the next add().
class DescriptorStore {
 public:
  /// The address of a descriptor's bytes, or null.
  using Slot = const uint8_t*;

  /// Starts with room for `capacity` frames. A `slotsPerFrame` of 0 counts as 1.
  DescriptorStore(uint32_t slotsPerFrame, uint32_t capacity);

  /// The sum of the stored frames' descriptor counts.
  uint32_t size() const { return mTotal; }
  uint32_t slotsPerFrame() const { return mSlotsPerFrame; }
  /// How many frames there is room for. It only grows.
  uint32_t capacity() const { return static_cast<uint32_t>(mRuns.size()); }

  /// Takes a run for a frame and returns its first id; the caller fills the slots from begin() to
  /// end(). The run given back last is taken first, and a new store starts with its last run.
  /// Logs, changes nothing and returns kNoId when the frame is already stored, `count` exceeds
  /// slotsPerFrame() or the ids have run out.
  [[nodiscard]] uint32_t add(uint32_t frameId, uint32_t count);
  /// Empties the frame's slots and gives its run back. Ignores a frame that is not stored.
  void remove(uint32_t frameId);
  /// Removes every frame.
  void clear();

  bool contains(uint32_t frameId) const { return mIndexOf.contains(frameId); }
  /// The slots that a frame uses; both null for a frame that is not stored.
  Slot* begin(uint32_t frameId);
  Slot* end(uint32_t frameId);

  /// Never null: any id without a descriptor gives a reference to a null slot.
  DescriptorRef descriptorAt(uint32_t id) const {
    return id < mSlots.size() ? &mSlots[id] : &kNullSlot;
  }
  /// Whether every one of the ids has a descriptor.
  bool hasDescriptors(std::span<const uint32_t> ids) const;
  /// The frame that took the id's run last, even if it has since been removed; kNoId for none.
  uint32_t frameIdOf(uint32_t id) const;
  /// The position of the id within its run.
  uint32_t keypointIndexOf(uint32_t id) const { return id % mSlotsPerFrame; }

 private:
  static constexpr Slot kNullSlot = nullptr;

  uint32_t maxCapacity() const { return kNoId / mSlotsPerFrame; }
  void growTo(uint32_t runCount);
  Slot* firstSlot(uint32_t run) { return &mSlots[run * mSlotsPerFrame]; }

  uint32_t mTotal = 0;
  uint32_t mSlotsPerFrame;
  std::vector<Slot> mSlots;
  std::vector<DescriptorRun> mRuns;
  /// A stack of the runs not in use.
  std::vector<uint32_t> mFreeIndices;
  /// The run of each stored frame.
  std::map<uint32_t, uint32_t> mIndexOf;
};

}  // namespace vopa
