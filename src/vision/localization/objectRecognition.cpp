// The operations of LocalizingMap that keep a list of tracked objects up to date.

#include <algorithm>
#include <map>

#include "vision/features/RegionOfInterest.h"
#include "vision/localization/LocalizingMap.h"
#include "vision/localization/objects/ImageFigure.h"
#include "vision/localization/objects/TrackedObjectList.h"
#include "vision/localization/objects/createFigure.h"

namespace vopa {
namespace {

constexpr float kLeastRecognitionWeight = 0.5f;

constexpr int kFewestRegionMatches = 6;
constexpr uint32_t kFewestRegionInliers = 4;
constexpr int kShortestRegionSide = 30;

/// A later object takes the lead with more inliers and no less weight.
struct BestObject {
  int32_t index = -1;
  float weight = 0;
  int32_t inliers = 0;

  void consider(const BestObject& rival) {
    if (rival.weight >= weight && rival.inliers > inliers) *this = rival;
  }
};

/// The one with the lowest id among equals. Nothing unless it has enough for a region.
std::optional<int32_t> mostMatchedFrame(std::span<const KeypointMatch> matches) {
  std::map<int32_t, int> counts;
  for (const KeypointMatch& match : matches) counts[match.storedId] += isLive(match) ? 1 : 0;
  const auto most =
      std::max_element(counts.begin(), counts.end(),
                       [](const auto& a, const auto& b) { return a.second < b.second; });
  if (most == counts.end() || most->second < kFewestRegionMatches) return std::nullopt;
  return most->first;
}

/// The box of the stored frame's corners in the query's pixels; empty if one is behind the camera.
Rect boxInQuery(const Frame& stored, const RigidTransform& storedToQuery, const Frame& query) {
  // So that the box's sides fit 16 bits too.
  constexpr float kFarthestPixel = INT16_MAX / 2.0f;
  Polygon corners;
  for (const Vector3f& corner : stored.outline().points()) {
    const Vector3f seen = storedToQuery.apply(corner) * query.camera().k();
    if (!(seen.z > 0)) return {};
    const Vector2f pixel = seen.dehomogenized();
    corners.addPoint(Vector3f{std::clamp(pixel.x, -kFarthestPixel, kFarthestPixel),
                              std::clamp(pixel.y, -kFarthestPixel, kFarthestPixel), 1});
  }
  return boundingBox(corners);
}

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
  mLastCorrespondences = matchFrame(query);
  if (query && objects && !moveDetectionRegion(*query)) {
    mLastInliers = 0;
    nameBestObject(*query, -1);
    objects->clearWeights();
    return 0;
  }
  mLastInliers = recogniseObjects(query, objects);
  return matchWeight();
}

/// False when there is a region to move and nowhere to move it to.
bool LocalizingMap::moveDetectionRegion(const Frame& query) {
  RegionOfInterest* region = mDetector ? mDetector->regionOfInterest() : nullptr;
  if (!region || !region->owned) return true;

  const std::optional<Rect> box = locateMostMatchedFrame(query, *region->owned);
  if (box) region->set(box->left, box->top, box->right, box->bottom);
  // A region left where its object once was would keep the detector from finding it elsewhere.
  region->enabled = box && box->size().longerSide() >= kShortestRegionSide;
  return box.has_value();
}

/// Unlike estimatePose() it sets no match aside, since recognition is still to judge them.
std::optional<Rect> LocalizingMap::locateMostMatchedFrame(const Frame& query,
                                                          CameraPoseCalculator& estimator) const {
  const std::optional<int32_t> frameId = mostMatchedFrame(matches());
  if (!frameId) return std::nullopt;

  std::vector<Correspondence> correspondences;
  std::vector<int32_t> distances;
  for (const KeypointMatch& match : matches()) {
    if (!isLive(match) || match.storedId != *frameId) continue;
    mDetector->addCorrespondence(match, query, correspondences, distances);
  }
  std::vector<bool> inlierMask(correspondences.size());
  const uint32_t inliers =
      estimator.estimateFrom(correspondences, inlierMask, distances, RobustMethod::kAutomatic);
  if (inliers < kFewestRegionInliers) return std::nullopt;
  return boxInQuery(*frameById(*frameId), RigidTransform::fromPose4x4(estimator.pose()), query);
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
