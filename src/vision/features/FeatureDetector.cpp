#include "vision/features/FeatureDetector.h"

namespace vopa {

void FeatureDetector::addCorrespondence(const KeypointMatch& match, const Frame& queryFrame,
                                        std::vector<Correspondence>& correspondences,
                                        std::vector<int32_t>& distances) const {
  const Keypoint& keypoint = queryFrame.keypoints.at(static_cast<size_t>(match.queryIndex));
  correspondences.push_back({match.point, queryFrame.camera().rayFromPixel(keypoint.position())});
  distances.push_back(match.distance);
}

}  // namespace vopa
