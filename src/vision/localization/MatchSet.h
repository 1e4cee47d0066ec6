#pragma once

#include <algorithm>
#include <tuple>

#include "base/math/Vector.h"
#include "vision/features/KeypointMatch.h"

namespace vopa {

/// The matches of one query frame. A match is live while its `storedNumber` is positive, set aside
/// while that is negative, and dropped for good at 0. The storage only grows.
class MatchSet : public Vector<KeypointMatch> {
 public:
  KeypointMatch* begin() { return data(); }
  KeypointMatch* end() { return data() + size(); }
  const KeypointMatch* begin() const { return data(); }
  const KeypointMatch* end() const { return data() + size(); }

  void clear() { truncate(begin()); }

  /// The other records keep their order.
  template <class Predicate>
  void eraseIf(const Predicate& predicate) {
    truncate(std::remove_if(begin(), end(), predicate));
  }

 private:
  /// Shrinking cannot fail.
  void truncate(const KeypointMatch* newEnd) {
    std::ignore = resize(static_cast<int>(newEnd - begin()));
  }
};

inline bool isLive(const KeypointMatch& match) { return match.storedNumber > 0; }

}  // namespace vopa
