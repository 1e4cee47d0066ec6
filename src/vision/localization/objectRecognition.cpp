// The operations of LocalizingMap that keep a list of tracked objects up to date.

#include <map>

#include "vision/localization/LocalizingMap.h"
#include "vision/localization/objects/ImageFigure.h"
#include "vision/localization/objects/TrackedObjectList.h"
#include "vision/localization/objects/createFigure.h"

namespace vopa {
namespace {

constexpr float kLeastRecognitionWeight = 0.5f;

/// A later object takes the lead with more inliers and no less weight.
struct BestObject {
  int32_t index = -1;
  float weight = 0;
  int32_t inliers = 0;

  void consider(const BestObject& rival) {
    if (rival.weight >= weight && rival.inliers > inliers) *this = rival;
  }
};

}  // namespace

int32_t LocalizingMap::locateObjects(Frame* query, TrackedObjectList* objects) {
  if (!query || !objects) return 0;
  BestObject best;
  int32_t total = 0;
  for (uint32_t i = 0; i < objects->size(); ++i) {
    TrackedObject& object = (*objects)[i];
    if (!object.active) continue;

    mPoseEstimator->setModel(object.pose().toPose4x4());
    mPoseEstimator->setPriorDirections(object.direction(), objects->direction());
    const int32_t inliers = estimatePose(query, poseEstimator(), i, nullptr, nullptr);
    if (inliers < kMinInliers) {
      object.setWeight(0);
      continue;
    }
    object.setPose(RigidTransform::fromPose4x4(mPoseEstimator->pose()), matchWeight());
    best.consider({static_cast<int32_t>(i), object.weight(), inliers});
    total += inliers;
  }
  nameBestObject(*query, best.index);
  return total;
}

int32_t LocalizingMap::recogniseObjects(Frame* query, TrackedObjectList* objects) {
  mLastCorrespondences = mLastInliers = 0;
  if (!query || !objects) return 0;
  mPoseEstimator->setPriorDirections({0, 0, 1}, objects->direction());
  BestObject best;
  int32_t total = 0;
  for (const uint32_t frameId : candidateFrames()) {
    mPoseEstimator->setModel(Matrix4x4::identity);
    const int32_t inliers = estimatePose(query, poseEstimator(), frameId, nullptr, nullptr);
    total += inliers;
    const float weight = matchWeight();
    if (weight < kLeastRecognitionWeight) {
      mLastInliers = 0;
      continue;
    }

    const uint32_t index = objects->findOrCreate(mFrameDB->objectOfFrame(frameId));
    TrackedObject& object = (*objects)[index];
    attachFigure(&object, frameId, ImageFigure::typeName);
    object.setPose(RigidTransform::fromPose4x4(mPoseEstimator->pose()), weight);
    object.correspondenceCount = mLastCorrespondences;
    object.idleCount = 0;
    best.consider({static_cast<int32_t>(index), weight, inliers});
  }
  nameBestObject(*query, best.index);
  return total;
}

float LocalizingMap::trackObjects(Frame* query, TrackedObjectList* objects) {
  matchFrame(query);
  mLastInliers = recogniseObjects(query, objects);
  return matchWeight();
}

bool LocalizingMap::attachFigure(TrackedObject* object, uint32_t frameId, const char* typeName) {
  if (!object) return false;
  Figure* figure = object->findFigure(typeName);
  if (!figure) figure = object->addFigure(createFigure(typeName));
  if (!figure) return false;
  if (Figure::buildChainFromFrame(figure, frameId, mFrameDB)) return true;
  object->removeFigure(figure);
  return false;
}

/// The stored frames in the order in which their live matches become enough for an estimate.
std::vector<uint32_t> LocalizingMap::candidateFrames() const {
  std::vector<uint32_t> candidates;
  std::map<uint32_t, int32_t> counts;
  for (const KeypointMatch& match : matches()) {
    const auto frameId = static_cast<uint32_t>(match.storedId);
    if (!isLive(match) || frameId >= frameCount()) continue;
    if (++counts[frameId] == kMinInliers) candidates.push_back(frameId);
  }
  return candidates;
}

/// A stored frame needs its `id` to be found by.
void LocalizingMap::nameBestObject(Frame& query, int32_t index) const {
  if (!isStored(query)) query.id = index;
}

}  // namespace vopa
