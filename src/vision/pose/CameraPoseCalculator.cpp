/*
 * Estimates a camera pose from correspondences, starting from a prior pose. estimateFromPrior()
 * runs the stages in order: a robust search for a consensus, one refit to its inliers, and a last
 * check of the rotation. A sample can have several solutions, so the poses sit in mCandidates and
 * mCurrent selects the one that pose() and residual() use; without a selection there is no model.
 * The best pose is kept apart from the candidates, because each new fit overwrites them.
 */
#include "vision/pose/CameraPoseCalculator.h"

#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "vision/pose/poseRefinement.h"

namespace vopa {
namespace {

constexpr uint32_t kRefitPoints = 50;
constexpr float kMinRotationDeterminant = 0.999f;
constexpr float kMinRayLength = 1e-6f;

/// All the inliers, or a random choice of about kRefitPoints when there are more.
std::vector<uint32_t> chooseRefitPoints(const std::vector<bool>& inlierMask, uint32_t count) {
  const bool takesAll = count <= kRefitPoints;
  // With 200 inliers the odds are a quarter of RAND_MAX, so each inlier is taken with a chance of
  // about 1 in 4, which makes about 50. The number varies from call to call. Working in double
  // keeps the product from overflowing.
  const int odds = takesAll ? 0 : static_cast<int>(double{kRefitPoints} * RAND_MAX / count);
  std::vector<uint32_t> chosen;
  for (uint32_t i = 0; i < inlierMask.size(); ++i) {
    if (inlierMask[i] && (takesAll || std::rand() < odds)) chosen.push_back(i);
  }
  return chosen;
}

/// Carries the ray back to the plane of constant model z through the point.
float squaredDistanceInModelPlane(const Matrix4x4& pose, const Correspondence& record) {
  const Matrix3x3 cameraToModel = pose.rotation().transposed();
  const Vector3f direction = record.to * cameraToModel;
  const Vector3f offset = pose.translation() * cameraToModel;
  // A camera point c lies at c * cameraToModel - offset in the model, and this factor brings its z
  // to that of the record. Without rotation, a translation of (0, 0, 2), a ray (0.1, 0, 1) and a
  // model point at the origin give 2, so the ray meets the plane at x = 0.2 and the result is
  // 0.04.
  const float rayLength = (record.from.z + offset.z) / direction.z;
  if (rayLength < kMinRayLength) return CameraPoseCalculator::kWorstResidual;
  return (rayLength * direction - offset - record.from).xy().squaredNorm();
}

}  // namespace

void CameraPoseCalculator::setPrior(const Matrix4x4& pose) {
  mCandidates[0] = mPriorPose = pose;
  // Has to come before saveBestModel(), which saves nothing without a current candidate.
  mCurrent = 0;
  saveBestModel();
}

uint32_t CameraPoseCalculator::estimateFromPrior(std::vector<bool>& inlierMask,
                                                 std::span<const int32_t> qualities,
                                                 RobustMethod method) {
  // Comes first so that an early return leaves no pose from the last call. A later return of 0 can
  // come with a filled inlierMask, so the count is what tells of success.
  dropCandidate();
  if (mScaleAngleRecords.size() != mCorrespondences.size()) mScaleAngleRecords = {};
  if (mCorrespondences.size() < sampleSize()) return 0;

  setModel(mPriorPose);
  const uint32_t consensus = findConsensus(inlierMask, qualities, method);
  if (consensus == 0) return 0;
  const uint32_t count = refitToInliers(inlierMask, consensus);
  return acceptModel(inlierMask) ? count : 0;
}

uint32_t CameraPoseCalculator::estimateFrom(std::span<const Correspondence> records,
                                            std::vector<bool>& inlierMask,
                                            std::span<const int32_t> qualities,
                                            RobustMethod method) {
  const ScopedCorrespondences borrowed(*this, records);
  return estimate(inlierMask, qualities, method);
}

bool CameraPoseCalculator::acceptModel(const std::vector<bool>& /*inlierMask*/) {
  // A proper rotation has determinant 1 and a mirroring one -1; the margin below 1 allows for
  // rounding.
  return hasCandidate() && pose().rotation().determinant() >= kMinRotationDeterminant;
}

std::string CameraPoseCalculator::describeSettings() const {
  std::ostringstream text;
  text << "CameraPoseCalculator, maxReprojectionError2 = " << mMaxReprojectionError2
       << ", maxTranslation2 = " << mMaxTranslation2 << ", maxTrials = " << getMaxTrials();
  return text.str();
}

bool CameraPoseCalculator::fitSample(std::span<const uint32_t> indices) {
  // solve() passes this slot to the solvers for two points and for larger samples, so they find
  // the prior there and not a leftover of the last sample.
  mCandidates[0] = mPriorPose;
  mCurrent = solve(indices);
  return hasCandidate();
}

bool CameraPoseCalculator::nextSolution() {
  // Solutions are visited from the highest slot down. With three of them solve() selects slot 2,
  // two calls here lead to slots 1 and 0, and the third drops the candidate. In two-point mode
  // solve() selects slot 0, so there is no second one.
  if (mCurrent && *mCurrent > 0) {
    --*mCurrent;
  } else {
    dropCandidate();
  }
  return hasCandidate();
}

float CameraPoseCalculator::residual(uint32_t index) const {
  const Correspondence& record = correspondence(index);
  if (!hasCandidate()) return kWorstResidual;
  const Vector3f inCamera = record.from * pose().rotation() + pose().translation();
  // Dividing by a depth near 0 or below it gives no meaningful image point, so such points are
  // compared in the model plane instead.
  return inCamera.z >= kNearDepth ? (inCamera.dehomogenized() - record.to.xy()).squaredNorm()
                                  : squaredDistanceInModelPlane(pose(), record);
}

void CameraPoseCalculator::saveBestModel() {
  if (hasCandidate()) mBestPose = pose();
}

void CameraPoseCalculator::restoreBestModel() {
  // Without a current candidate slot 0 is used, so there is a model again after a failed fit.
  const size_t slot = mCurrent.value_or(0);
  mCandidates[slot] = mBestPose;
  mCurrent = slot;
}

void CameraPoseCalculator::setCandidate(const Matrix3x3& rotation, const Vector3f& translation) {
  mCandidates[0] = Matrix4x4::fromRotationTranslation(rotation, translation);
  mCurrent = 0;
}

uint32_t CameraPoseCalculator::findConsensus(std::vector<bool>& inlierMask,
                                             std::span<const int32_t> qualities,
                                             RobustMethod method) {
  if (!fitRobustly(static_cast<uint32_t>(mCorrespondences.size()), qualities, method)) return 0;
  const uint32_t count = markInliers(inlierMask);
  return count < sampleSize() ? 0 : count;
}

uint32_t CameraPoseCalculator::refitToInliers(std::vector<bool>& inlierMask, uint32_t count) {
  // The fit below overwrites the candidates, so the pose is saved first. The refit also marks a
  // mask of its own, which leaves the old one intact in case it loses: with 40 inliers before, a
  // refit with 40 is kept and one with 39 is discarded.
  saveBestModel();
  if (fitSample(chooseRefitPoints(inlierMask, count))) {
    std::vector<bool> refittedMask;
    if (const uint32_t refittedCount = markInliers(refittedMask); refittedCount >= count) {
      inlierMask = std::move(refittedMask);
      return refittedCount;
    }
  }
  restoreBestModel();
  return count;
}

void CameraPoseCalculator::throwOutOfRange() { throw std::out_of_range("vector"); }

/// Fills the candidates and returns the one to visit first.
std::optional<size_t> CameraPoseCalculator::solve(std::span<const uint32_t> indices) {
  if (indices.size() == 3) {
    const size_t count =
        solvePoseMinimal(correspondence(indices[0]), correspondence(indices[1]),
                         correspondence(indices[2]), mCandidates, mMaxTranslation2);
    if (count == 0) return std::nullopt;
    return mTwoPointMode ? 0 : count - 1;
  }

  std::vector<Correspondence> records;
  records.reserve(indices.size());
  for (const uint32_t index : indices) records.push_back(correspondence(index));
  const bool solved = records.size() == 2 ? solvePoseTwoPoints(records[0], records[1],
                                                               mPriorDirections, mCandidates[0])
                                          : refinePoseLM(records, mCandidates[0]);
  return solved ? std::optional<size_t>(0) : std::nullopt;
}

uint32_t CameraPoseCalculator::markInliers(std::vector<bool>& inlierMask) const {
  const float limit = threshold();
  std::vector<float> errors(mCorrespondences.size());
  // Passing the limit lets an override skip the exact error of an outlier, as long as the value it
  // stores is not below the limit.
  residuals(limit, errors);

  inlierMask.resize(errors.size());
  uint32_t count = 0;
  for (size_t i = 0; i < errors.size(); ++i) {
    inlierMask[i] = errors[i] < limit;
    count += errors[i] < limit;
  }
  return count;
}

}  // namespace vopa
