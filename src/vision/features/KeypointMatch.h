#pragma once

#include <cstdint>

#include "base/math/smallVectors.h"

namespace vopa {

class Frame;

/// A match between a keypoint of the frame being localised (the query) and one of a stored frame.
struct KeypointMatch {
  /// Borrowed: the match must not outlive it.
  const Frame* storedFrame = nullptr;
  /// The stored keypoint's index plus 1, negated while the match is set aside; 0 for no match.
  int32_t storedNumber = 0;
  /// The query keypoint's index.
  int32_t queryIndex = -1;
  /// Between the two descriptors.
  int32_t distance = -1;
  /// The stored keypoint's ray in its own camera, at depth 1.
  Vector3f point;
  /// The stored keypoint's id, or else its frame's.
  int32_t storedId = -1;
  /// Keeps the stored keypoint's id from replacing `storedId`.
  bool idFixed = false;

  void reset() { *this = {}; }
  void assign(const KeypointMatch& other) { *this = other; }

  /// Fills in the stored side from keypoint `number` - 1 of `frame`, which must exist. Only reads
  /// the frame. If the frame has no transform record under that keypoint's id, the match goes to
  /// the frame's own id, with a quarter of the distance.
  void setStoredKeypoint(int32_t matchDistance, int32_t number, const Frame* frame);
};

}  // namespace vopa
