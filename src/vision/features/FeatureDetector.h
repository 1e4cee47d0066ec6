#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vision/features/Frame.h"
#include "vision/features/KeypointMatch.h"
#include "vision/pose/Correspondence.h"

namespace vopa {

struct RegionOfInterest;

/// Finds the keypoints of frames. A detector adapts as it works, so only one thread may use it.
class FeatureDetector {
 public:
  virtual ~FeatureDetector() = default;

  /// Appends about `maxKeypoints` keypoints of the frame's image to the frame, in the way that its
  /// status asks for. A negative result reports a failure; finding nothing is none.
  virtual int32_t detect(Frame* frame, uint32_t maxKeypoints) = 0;

  /// The algorithm and its settings, for people to read.
  virtual std::string description() const = 0;

  /// The detector's own record, for the caller to change; null if it has none.
  virtual RegionOfInterest* regionOfInterest() { return nullptr; }

  /// Whatever else a kind of detector shares with those who know it.
  virtual void* auxiliary() { return nullptr; }

  /// Appends the match's stored point and its query keypoint's ray to `correspondences`, and its
  /// distance to `distances`. Throws std::out_of_range, having appended nothing, when the match
  /// names no keypoint of `queryFrame`.
  virtual void addCorrespondence(const KeypointMatch& match, const Frame& queryFrame,
                                 std::vector<Correspondence>& correspondences,
                                 std::vector<int32_t>& distances) const;
};

}  // namespace vopa
