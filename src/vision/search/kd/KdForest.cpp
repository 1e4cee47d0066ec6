/*
 * Holds the steps that the kd-forests share and leaves the work on a single tree to virtual
 * methods. Adding, removing, clearing and optimizing find the slots concerned and call the
 * matching method for them, under a guard that empties the forest if an exception escapes. Streams
 * carry the component lengths before the trees, because reading checks the trees against them.
 */
#include "vision/search/kd/KdForest.h"

#include <exception>
#include <istream>
#include <utility>
#include <vector>

#include "base/core/Logger.h"
#include "vision/search/kd/ForestStream.h"

namespace vopa {
namespace {

/// Half-changed trees are not safe to search, so an exception takes them all.
class ClearOnException {
 public:
  explicit ClearOnException(Forest& forest) : mForest(forest) {}
  ~ClearOnException() {
    if (std::uncaught_exceptions() > mExceptionsBefore) mForest.clear();
  }

 private:
  Forest& mForest;
  // Counted at construction, so that a guard made while another exception is already unwinding
  // reacts only to a further one. A plain return, even of false, leaves the count as it was and
  // clears nothing.
  int mExceptionsBefore = std::uncaught_exceptions();
};

bool readComponentLengths(StreamReader& reader, std::vector<uint8_t>& lengths) {
  uint32_t count = 0;
  // At least one component is needed because slots are mapped to components by a remainder.
  return reader.value(count) && count >= 1 && count <= Forest::kMaxComponents &&
         reader.array(lengths, count);
}

}  // namespace

bool KdForest::add(std::span<uint32_t> ids, uint32_t component, uint32_t group, uint8_t buildDepth,
                   uint8_t length) {
  // A refused request returns before the guard exists and changes nothing.
  if (!canAdd(ids, component, group, mIdLimit)) return false;
  const ClearOnException guard(*this);
  return addToTree(slotOf(component, group), ids, buildDepth, length);
}

void KdForest::removeIds(uint32_t group, uint32_t firstId, uint32_t endId) {
  const ClearOnException guard(*this);
  const SlotRange slots = groupSlots(group, 1, size());
  for (size_t slot = slots.first; slot < slots.end; ++slot) removeFromTree(slot, {firstId, endId});
}

void KdForest::clearGroup(uint32_t group) {
  const ClearOnException guard(*this);
  const SlotRange slots = groupSlots(group, 1, size());
  for (size_t slot = slots.first; slot < slots.end; ++slot) resetTree(slot);
}

void KdForest::optimize() {
  const ClearOnException guard(*this);
  for (size_t slot = 0; slot < size(); ++slot) optimizeTree(slot);
}

void KdForest::save(std::ostream& out) const {
  StreamWriter writer(out);
  writer.value(componentCount());
  writer.array(componentLengths());
  writeTrees(writer);
}

bool KdForest::load(std::istream& in, const char*, uint64_t) {
  // The old trees go first, so a failed load leaves the forest empty.
  clear();
  StreamReader reader(in);
  std::vector<uint8_t> lengths;
  if (!readComponentLengths(reader, lengths) || !readTrees(reader, lengths)) {
    VOPA_LOG_ERROR("The stream does not hold a sound %s\n", name());
    // Unsound contents may have been read without a stream error, so the failure is also made
    // visible on the stream.
    in.setstate(std::ios::failbit);
    return false;
  }
  // Set only once the trees have been accepted; until then readTrees() gets the new lengths as an
  // argument.
  setComponentLengths(std::move(lengths));
  return true;
}

KdQuery KdForest::prepare(DescriptorRef query, uint32_t component, uint32_t firstGroup,
                          uint32_t groupCount) const {
  const uint8_t length = componentLength(component);
  if (!query || !*query || length == 0) return {owner(), nullptr, 0, {}};
  return {owner(), *query, length, componentSlots(component, firstGroup, groupCount, size())};
}

}  // namespace vopa
