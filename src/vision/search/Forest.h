#pragma once

#include <cstdint>
#include <iosfwd>
#include <span>
#include <utility>
#include <vector>

#include "vision/descriptors/DescriptorBuffer.h"
#include "vision/search/DescriptorStore.h"
#include "vision/search/KnnHeap.h"

namespace vopa {

/// The slots `first`, `first + step`, ... below `end`.
struct SlotRange {
  size_t first = 0;
  size_t end = 0;
  size_t step = 1;

  bool empty() const { return first >= end; }
};

/// A nearest-neighbour index over the ids of a DescriptorStore, its owner.
///
/// Ids are filed by group (the frame they come from) and component (the kind of their keypoint; a
/// query meets only its own kind). Each pair has a slot, `component + group * componentCount()`.
/// A forest copies no descriptor: it reads them through the owner whenever it needs them, and
/// passes over an id that has none.
///
/// The const operations may run on several threads at once; any other runs alone. A search finds
/// nothing for a null query, an unknown component, or a radius that is negative or NaN.
class Forest {
 public:
  static constexpr uint32_t kMaxComponents = 100;
  /// As `buildDepth`: split as far as the forest can.
  static constexpr uint8_t kFullDepth = 255;

  Forest(const Forest&) = delete;
  Forest& operator=(const Forest&) = delete;
  virtual ~Forest() = default;

  virtual const char* name() const = 0;
  virtual ElementType elementType() const = 0;

  uint32_t componentCount() const { return static_cast<uint32_t>(mComponentLengths.size()); }
  /// How many elements are read of each descriptor and query; 0 when unset or for no component.
  uint8_t componentLength(uint32_t component) const {
    return component < componentCount() ? mComponentLengths[component] : 0;
  }

  /// One more than the highest slot added to, even with no ids, since construction or clear().
  virtual uint32_t size() const = 0;
  /// A hint that `count` ids are to be held in all. No forest depends on it.
  virtual void reserve(uint32_t /*count*/) {}
  virtual uint32_t capacity() const { return 0xFFFFFFFF; }

  /// Files `ids` under one pair, and may reorder them. `buildDepth` limits the levels of splits in
  /// the plain and the pointerless kd-forests. A `length` other than 0 sets componentLength(), also
  /// for the descriptors that the component already holds.
  ///
  /// Logs and returns false when ids are left out: all of them for an unknown component, a slot
  /// beyond 32 bits, an id too large for the forest, a pool that is full or a `length` that would
  /// cut off an element by which the component's kd-trees split; and one without a descriptor when
  /// it would have to be sorted into a built kd-tree.
  [[nodiscard]] virtual bool add(std::span<uint32_t> ids, uint32_t component, uint32_t group,
                                 uint8_t buildDepth, uint8_t length) = 0;
  /// Removes the group's ids from `firstId` up to, not including, `endId`.
  virtual void removeIds(uint32_t group, uint32_t firstId, uint32_t endId) = 0;
  /// Removes the group's ids. size() stays.
  virtual void clearGroup(uint32_t group) = 0;
  virtual void clear() = 0;
  /// Reorganises what many additions have left untidy, in the forests that can.
  virtual void optimize() {}

  /// Looks for the nearest id below `radius` in `groupCount` groups, of which those not held are
  /// skipped. When there is one, `bestId` receives it and `radius` its distance; otherwise `bestId`
  /// stays. Each forest says how it rounds or scales the radius.
  ///
  /// A kd-forest examines at most `maxChecks` leaves (at least 1), and starts from only the first
  /// `maxChecks` trees: with 10 checks and ten or more groups, some groups are never searched.
  virtual void nearest(DescriptorRef query, uint32_t component, uint32_t firstGroup,
                       uint32_t groupCount, int32_t maxChecks, uint32_t& bestId,
                       float& radius) const = 0;

  /// The same search, which offers every id that it meets to `heap`. The plain kd-forests reset the
  /// heap first; in the others, what it already holds competes.
  virtual void nearestK(DescriptorRef query, uint32_t component, uint32_t firstGroup,
                        uint32_t groupCount, int32_t maxChecks, KnnHeap& heap) const = 0;

  /// Checks the ids of up to `maxChecks` leaves of one kd-tree, reached through branches nearer
  /// than `pruneRadius`, and returns how many had a descriptor; `candidates` receives the others.
  /// The nearest below `radius` becomes `bestId` and `radius`. Both radii are plain squared
  /// distances. A forest without kd-trees touches nothing.
  virtual uint32_t searchCandidates(DescriptorRef /*query*/, uint32_t /*component*/,
                                    uint32_t /*group*/, int32_t /*maxChecks*/,
                                    std::vector<uint32_t>& /*candidates*/, uint32_t& /*bestId*/,
                                    float& /*radius*/, float /*pruneRadius*/) const {
    return 0;
  }

  /// The kd-forest's own code for the leaf that the query falls into.
  virtual uint32_t findLeaf(DescriptorRef /*query*/, uint32_t /*component*/,
                            uint32_t /*group*/) const {
    return 0;
  }

  /// Writes the forest to a binary stream, whose state tells of a failure.
  virtual void save(std::ostream& out) const = 0;

  /// Reads what save() of the same class wrote. The stream's components replace the forest's, so
  /// check componentLength() against the descriptors before using what another party wrote. A
  /// damaged stream is logged and gets its failbit; the forest is then empty and has its earlier
  /// components. No forest maps its nodes: `mapFile` and `mapOffset` are ignored.
  [[nodiscard]] virtual bool load(std::istream& in, const char* mapFile = nullptr,
                                  uint64_t mapOffset = 0) = 0;

 protected:
  /// One component for each length: at least one, and no more than kMaxComponents. The owner
  /// outlives the forest.
  Forest(const DescriptorStore& owner, std::span<const uint8_t> componentLengths);

  const DescriptorStore& owner() const { return mOwner; }
  std::span<const uint8_t> componentLengths() const { return mComponentLengths; }
  void setComponentLengths(std::vector<uint8_t> lengths) { mComponentLengths = std::move(lengths); }
  /// A length of 0 changes nothing.
  void setComponentLength(uint32_t component, uint8_t length) {
    if (length != 0) mComponentLengths[component] = length;
  }

  /// Whether the pair can have a slot and every id is below `idLimit`. Logs when not.
  [[nodiscard]] bool canAdd(std::span<const uint32_t> ids, uint32_t component, uint64_t group,
                            uint64_t idLimit) const;

  size_t slotOf(uint32_t component, size_t group) const {
    return component + group * componentCount();
  }
  /// Among the first `slotCount` slots: those of whole groups, and those of one known component.
  SlotRange groupSlots(uint64_t firstGroup, uint64_t groupCount, size_t slotCount) const;
  SlotRange componentSlots(uint32_t component, uint64_t firstGroup, uint64_t groupCount,
                           size_t slotCount) const;

 private:
  const DescriptorStore& mOwner;
  std::vector<uint8_t> mComponentLengths;
};

}  // namespace vopa
