#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "vision/search/Forest.h"

namespace vopa {

class StreamReader;
class StreamWriter;

/// The ids from `first` up to, not including, `end`.
struct IdRange {
  uint32_t first;
  uint32_t end;

  bool contains(uint32_t id) const { return first <= id && id < end; }
};

/// One search, checked: if there are `slots`, there are also `length` elements at `elements`.
struct KdQuery {
  const DescriptorStore& store;
  const uint8_t* elements;
  uint8_t length;
  SlotRange slots;
};

/// Base of the forests with one kd-tree in each slot. Their distance is the sum of the squared
/// differences of the component's elements; a component of length 0 finds nothing.
///
/// Their streams start with the component lengths as a counted array (see ForestStream.h). A change
/// that runs out of memory leaves the forest empty.
class KdForest : public Forest {
 public:
  [[nodiscard]] bool add(std::span<uint32_t> ids, uint32_t component, uint32_t group,
                         uint8_t buildDepth, uint8_t length) final;
  void removeIds(uint32_t group, uint32_t firstId, uint32_t endId) final;
  void clearGroup(uint32_t group) final;
  void optimize() final;

  void save(std::ostream& out) const final;
  [[nodiscard]] bool load(std::istream& in, const char* mapFile = nullptr,
                          uint64_t mapOffset = 0) final;

 protected:
  /// The forest takes the ids below `idLimit`.
  KdForest(const DescriptorStore& owner, std::span<const uint8_t> componentLengths,
           uint32_t idLimit)
      : Forest(owner, componentLengths), mIdLimit(idLimit) {}

  uint32_t componentOf(size_t slot) const { return static_cast<uint32_t>(slot % componentCount()); }
  uint8_t lengthOf(size_t slot) const { return componentLength(componentOf(slot)); }

  /// The slots of all groups that belong to the same component as `slot`.
  SlotRange siblingSlots(size_t slot) const {
    return componentSlots(componentOf(slot), 0, size(), size());
  }

  KdQuery prepare(DescriptorRef query, uint32_t component, uint32_t firstGroup,
                  uint32_t groupCount = 1) const;

 private:
  /// The slot may lie beyond size(). False, after logging, when ids were left out.
  virtual bool addToTree(size_t slot, std::span<uint32_t> ids, uint8_t buildDepth,
                         uint8_t length) = 0;
  virtual void removeFromTree(size_t slot, IdRange range) = 0;
  virtual void resetTree(size_t slot) = 0;
  virtual void optimizeTree(size_t /*slot*/) {}

  virtual void writeTrees(StreamWriter& writer) const = 0;
  /// Changes the forest only when all has been read and found sound for components of `lengths`.
  virtual bool readTrees(StreamReader& reader, std::span<const uint8_t> lengths) = 0;

  uint32_t mIdLimit;
};

}  // namespace vopa
