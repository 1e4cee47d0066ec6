// The operations of LocalizingMap that turn matches into a pose.

#include <algorithm>
#include <functional>

#include "vision/localization/LocalizingMap.h"
#include "vision/localization/objects/TrackedObjectList.h"

namespace vopa {

struct LocalizingMap::PoseProblem {
  /// Whether the live matches of that stored frame take part.
  std::function<bool(uint32_t frameId)> includes;
  /// Where a stored point of that frame is taken to lie, if not where it is.
  std::function<Vector3f(const Vector3f& point, uint32_t frameId)> move = nullptr;
  Rect* dbBounds = nullptr;
  Rect* queryBounds = nullptr;
};

namespace {

/// A detector may make any number of correspondences of one match.
struct Contribution {
  KeypointMatch* match;
  size_t first;
  size_t end;

  bool hasInlier(const std::vector<bool>& inlierMask) const {
    for (size_t i = first; i < end; ++i) {
      if (inlierMask[i]) return true;
    }
    return false;
  }
};

auto onlyFrame(uint32_t wanted) {
  return [wanted](uint32_t frameId) { return frameId == wanted; };
}

}  // namespace

int32_t LocalizingMap::solve(const Frame* query, CameraPoseCalculator* estimator,
                             const PoseProblem& problem) {
  mLastCorrespondences = mLastInliers = 0;
  if (!query || !estimator || !mDetector) return 0;
  followDatabase();

  std::vector<Correspondence> correspondences;
  std::vector<int32_t> distances;
  std::vector<Contribution> contributions;
  correspondences.reserve(mMatches.size());
  for (KeypointMatch& match : mMatches) {
    if (!isLive(match) || !problem.includes(match.storedId)) continue;
    const size_t first = correspondences.size();
    mDetector->addCorrespondence(match, *query, correspondences, distances);
    contributions.push_back({&match, first, correspondences.size()});
    if (!problem.move) continue;
    for (Correspondence& added : std::span(correspondences).subspan(first)) {
      added.from = problem.move(added.from, match.storedId);
    }
  }

  std::vector<bool> inlierMask(correspondences.size());
  mLastCorrespondences = correspondences.size();
  mLastInliers =
      estimator->estimateFrom(correspondences, inlierMask, distances, RobustMethod::kAutomatic);

  for (const Contribution& contribution : contributions) {
    KeypointMatch& match = *contribution.match;
    if (mLastInliers == 0 || !contribution.hasInlier(inlierMask)) {
      match.storedNumber = -match.storedNumber;
      continue;
    }
    if (problem.dbBounds) {
      problem.dbBounds->extend(match.storedFrame->keypoints[match.storedNumber - 1].position());
    }
    if (problem.queryBounds) {
      problem.queryBounds->extend(query->keypoints[match.queryIndex].position());
    }
  }
  return static_cast<int32_t>(mLastInliers);
}

int32_t LocalizingMap::estimatePose(const Frame* query, CameraPoseCalculator* estimator,
                                    uint32_t frameId, Rect* dbBounds, Rect* queryBounds) {
  return solve(query, estimator,
               {.includes = onlyFrame(frameId), .dbBounds = dbBounds, .queryBounds = queryBounds});
}

int32_t LocalizingMap::estimatePoseWithPrior(const Frame* query, CameraPoseCalculator* estimator,
                                             uint32_t frameId, const RigidTransform& prior) {
  const auto applyPrior = [&prior](const Vector3f& point, uint32_t) { return prior.apply(point); };
  const int32_t inliers =
      solve(query, estimator, {.includes = onlyFrame(frameId), .move = applyPrior});
  if (inliers > 0) estimator->setModel(prior.toPose4x4() * estimator->pose());
  return inliers;
}

int32_t LocalizingMap::estimatePoseMultiFrame(const Frame* query, CameraPoseCalculator* estimator,
                                              uint32_t reference,
                                              const TrackedObjectList* objects) {
  const auto hasPose = [objects](uint32_t frameId) { return objects && frameId < objects->size(); };
  if (!hasPose(reference)) {
    mLastCorrespondences = mLastInliers = 0;
    return 0;
  }

  const RigidTransform& referenceToWorld = (*objects)[reference].pose();
  const Matrix3x3 worldToReference = referenceToWorld.rotation().transposed();
  const auto toReference = [&](const Vector3f& point, uint32_t frameId) {
    if (frameId == reference) return point;
    const Vector3f inWorld = (*objects)[frameId].pose().apply(point);
    return (inWorld - referenceToWorld.translation()) * worldToReference;
  };
  return solve(query, estimator, {.includes = hasPose, .move = toReference});
}

}  // namespace vopa
