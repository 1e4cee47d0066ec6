/*
 * Hands out runs of ids to frames and takes them back. A run is either on the free stack or
 * assigned to a frame in `mIndexOf`, and add(), remove() and clear() move it between the two while
 * keeping `mTotal` in step.
 */
#include "vision/search/DescriptorStore.h"

#include <algorithm>
#include <numeric>

#include "base/core/Logger.h"

namespace vopa {

DescriptorStore::DescriptorStore(uint32_t slotsPerFrame, uint32_t capacity)
    : mSlotsPerFrame(std::max(slotsPerFrame, 1u)) {
  // The cap keeps each id below kNoId and the slot count within 32 bits: 1000 slots per frame
  // allow 4294967 runs.
  growTo(std::min(capacity, maxCapacity()));
}

uint32_t DescriptorStore::add(uint32_t frameId, uint32_t count) {
  if (contains(frameId)) {
    VOPA_LOG_ERROR("Frame %u is already stored\n", frameId);
    return kNoId;
  }
  if (count > mSlotsPerFrame || mIndexOf.size() == maxCapacity()) {
    VOPA_LOG_ERROR("No room for the %u descriptors of frame %u\n", count, frameId);
    return kNoId;
  }
  if (mFreeIndices.empty()) growTo(capacity() + 1);

  const uint32_t run = mFreeIndices.back();
  // The run leaves the stack only after the map has taken it, so a failed insertion does not lose
  // it.
  mIndexOf.emplace(frameId, run);
  mFreeIndices.pop_back();
  mRuns[run] = {frameId, count};
  mTotal += count;
  return run * mSlotsPerFrame;
}

void DescriptorStore::remove(uint32_t frameId) {
  const auto found = mIndexOf.find(frameId);
  if (found == mIndexOf.end()) return;
  const uint32_t run = found->second;
  std::fill_n(firstSlot(run), mRuns[run].count, nullptr);
  mFreeIndices.push_back(run);
  mTotal -= mRuns[run].count;
  mIndexOf.erase(found);
}

void DescriptorStore::clear() {
  while (!mIndexOf.empty()) remove(mIndexOf.begin()->first);
  // By now the stack holds every run, in order of removal. Renumbering it makes the next add()
  // take the last run, as in a new store.
  std::iota(mFreeIndices.begin(), mFreeIndices.end(), 0u);
}

DescriptorStore::Slot* DescriptorStore::begin(uint32_t frameId) {
  const auto found = mIndexOf.find(frameId);
  return found == mIndexOf.end() ? nullptr : firstSlot(found->second);
}

DescriptorStore::Slot* DescriptorStore::end(uint32_t frameId) {
  const auto found = mIndexOf.find(frameId);
  return found == mIndexOf.end() ? nullptr : firstSlot(found->second) + mRuns[found->second].count;
}

// True for no ids; an id beyond the store counts as lacking a descriptor.
bool DescriptorStore::hasDescriptors(std::span<const uint32_t> ids) const {
  return std::all_of(ids.begin(), ids.end(), [&](uint32_t id) { return *descriptorAt(id); });
}

uint32_t DescriptorStore::frameIdOf(uint32_t id) const {
  const uint32_t run = id / mSlotsPerFrame;
  return run < capacity() ? mRuns[run].frameId : kNoId;
}

void DescriptorStore::growTo(uint32_t runCount) {
  const uint32_t firstNew = capacity();
  // The stack can hold every run, so that giving one back cannot fail.
  mFreeIndices.reserve(runCount);
  mSlots.resize(runCount * mSlotsPerFrame);
  mRuns.resize(runCount);
  for (uint32_t run = firstNew; run < runCount; ++run) mFreeIndices.push_back(run);
}

}  // namespace vopa
