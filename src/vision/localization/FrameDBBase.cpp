/*
 * Supplies what databases share: choosing the best candidate from a ranking, and telling listeners
 * of events. An event goes to a copy of the listener list, so listeners may come and go while it
 * is being delivered.
 */
#include "vision/localization/FrameDBBase.h"

#include <algorithm>

namespace vopa {

uint32_t FrameDBBase::bestCandidate(const Frame* query, uint32_t option) const {
  // With one slot, a later candidate of equal score does not replace the earlier one.
  CandidateHeap heap(1);
  collectCandidates(query, heap, option);
  const auto best = heap.takeBest();
  return best ? best->id : kNone;
}

void FrameDBBase::addListener(FrameDBListener* listener) {
  if (!listener || isListening(listener)) return;
  mAudience.reserve(mListeners.size() + 1);
  mListeners.push_back(listener);
}

void FrameDBBase::removeListener(FrameDBListener* listener) { std::erase(mListeners, listener); }

void FrameDBBase::notify(void (FrameDBListener::*event)(uint32_t), uint32_t id) {
  mAudience.assign(mListeners.begin(), mListeners.end());
  // By index, because a listener that adds another makes the storage move.
  for (size_t i = 0; i < mAudience.size(); ++i) {
    // Checked again because an earlier listener may have removed this one during the same event.
    if (isListening(mAudience[i])) (mAudience[i]->*event)(id);
  }
}

bool FrameDBBase::isListening(const FrameDBListener* listener) const {
  return std::find(mListeners.begin(), mListeners.end(), listener) != mListeners.end();
}

}  // namespace vopa
