#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/math/Matrix4x4.h"
#include "vision/pose/Correspondence.h"
#include "vision/pose/RobustModel.h"
#include "vision/pose/minimalPoseSolvers.h"

namespace vopa {

/// Robustly estimates the pose of a calibrated camera from model points and their rays, and is the
/// root of the other estimators, which all hand their result on as a pose.
///
/// A pose takes model points to camera coordinates. Estimators never log. They borrow their
/// records; an index beyond them is a programming error and throws std::out_of_range.
class CameraPoseCalculator : public RobustModel {
 public:
  /// The residual of a point that the model cannot explain at all.
  static constexpr float kWorstResidual = std::numeric_limits<float>::max();

  /// Borrows the records until the next call; pass `{}` before they go away.
  void setCorrespondences(std::span<const Correspondence> records) { mCorrespondences = records; }

  /// Borrows one record for each correspondence, by which the affine and similarity estimators
  /// reject keypoints that contradict a model. estimate() drops a list of another length.
  void setScaleAngleRecords(std::span<const ScaleAngleRecord> records) {
    mScaleAngleRecords = records;
  }

  /// One direction known in both frames, such as gravity, for the samples of two points.
  /// `camera` must have length 1. Both start as the z axis.
  void setPriorDirections(const Vector3f& model, const Vector3f& camera) {
    mPriorDirections = {model, camera};
  }

  /// Keeps three-point poses whose camera is nearer than this to the prior's; 0 keeps all.
  void setMaxTranslation(float distance) { mMaxTranslation2 = distance * distance; }

  /// Whether minimal samples are two points and the prior directions rather than three points.
  virtual void setFlag(bool twoPointMode) { mTwoPointMode = twoPointMode; }
  virtual bool flag() const { return mTwoPointMode; }

  /// Makes `pose` the prior, which every estimate scores first and refines from, and the current
  /// and the best model. The prior starts as the identity.
  virtual void setModel(const Matrix4x4& pose) { setPrior(pose); }

  /// Fits a model to the correspondences, refits it to its inliers and checks it with
  /// acceptModel(). `qualities` is empty or holds a value for each record, smaller being better.
  /// Returns the number of inliers, or 0 on failure. Once there is a model, `inlierMask` is resized
  /// and says which records agree with it.
  [[nodiscard]] virtual uint32_t estimate(std::vector<bool>& inlierMask,
                                          std::span<const int32_t> qualities, RobustMethod method) {
    return estimateFromPrior(inlierMask, qualities, method);
  }

  /// estimate() on records that are borrowed for this call only.
  [[nodiscard]] uint32_t estimateFrom(std::span<const Correspondence> records,
                                      std::vector<bool>& inlierMask,
                                      std::span<const int32_t> qualities, RobustMethod method);

  /// The result of a successful estimate; the prior while no candidate is current.
  const Matrix4x4& pose() const { return mCurrent ? mCandidates[*mCurrent] : mPriorPose; }

  /// The last word on an estimate. Here: there is a candidate, and it neither mirrors nor shrinks.
  [[nodiscard]] virtual bool acceptModel(const std::vector<bool>& inlierMask);

  virtual std::string description() const { return describeSettings(); }

  uint32_t sampleSize() const override { return mTwoPointMode ? 2 : 3; }

  /// A squared error, 0.0002 at first.
  float threshold() const override { return mMaxReprojectionError2; }
  void setThreshold(float threshold) override { mMaxReprojectionError2 = threshold; }

  /// Two and three points are solved in closed form; more refine the prior.
  [[nodiscard]] bool fitSample(std::span<const uint32_t> indices) override;
  [[nodiscard]] bool nextSolution() override;

  /// The squared reprojection error at depth 1 for a point at least that far away. For a nearer
  /// one, the squared distance at which its ray passes it within the model's plane of constant z.
  float residual(uint32_t index) const override;

  void saveBestModel() override;
  void restoreBestModel() override;

 protected:
  /// Lends an estimator other records for the length of a scope.
  class ScopedCorrespondences {
   public:
    ScopedCorrespondences(CameraPoseCalculator& estimator, std::span<const Correspondence> records)
        : mSlot(estimator.mCorrespondences), mPrevious(std::exchange(mSlot, records)) {}
    ~ScopedCorrespondences() { mSlot = mPrevious; }
    ScopedCorrespondences(const ScopedCorrespondences&) = delete;
    ScopedCorrespondences& operator=(const ScopedCorrespondences&) = delete;

   private:
    std::span<const Correspondence>& mSlot;
    std::span<const Correspondence> mPrevious;
  };

  std::span<const Correspondence> correspondences() const { return mCorrespondences; }
  const Correspondence& correspondence(uint32_t index) const {
    return checkedAt(mCorrespondences, index);
  }

  bool hasScaleAngleRecords() const { return !mScaleAngleRecords.empty(); }
  const ScaleAngleRecord& scaleAngleRecord(uint32_t index) const {
    return checkedAt(mScaleAngleRecords, index);
  }

  /// False when there are keypoint records and this one contradicts the scale or the rotation.
  bool keypointsAgree(uint32_t index, float scale, float angle) const {
    return !hasScaleAngleRecords() || scaleAngleRecord(index).agreesWith(scale, angle);
  }

  /// This class's setModel(), estimate() and description(), for all its descendants to build on.
  void setPrior(const Matrix4x4& pose);
  uint32_t estimateFromPrior(std::vector<bool>& inlierMask, std::span<const int32_t> qualities,
                             RobustMethod method);
  std::string describeSettings() const;

  bool hasCandidate() const { return mCurrent.has_value(); }
  void dropCandidate() { mCurrent.reset(); }

  /// Makes this motion the one candidate, and so what pose() returns.
  void setCandidate(const Matrix3x3& rotation, const Vector3f& translation);

  /// Runs the strategy and marks its model's inliers. Returns their number, or 0 when the strategy
  /// fails or they do not fill a sample.
  uint32_t findConsensus(std::vector<bool>& inlierMask, std::span<const int32_t> qualities,
                         RobustMethod method);

  /// Refits the current model to about 50 of its `count` inliers, and undoes that if it loses any.
  /// Returns the count that goes with the updated mask.
  uint32_t refitToInliers(std::vector<bool>& inlierMask, uint32_t count);

 private:
  template <class Record>
  static const Record& checkedAt(std::span<const Record> records, uint32_t index) {
    if (index >= records.size()) throwOutOfRange();
    return records[index];
  }
  [[noreturn]] static void throwOutOfRange();

  std::optional<size_t> solve(std::span<const uint32_t> indices);
  uint32_t markInliers(std::vector<bool>& inlierMask) const;

  Matrix4x4 mPriorPose = Matrix4x4::identity;
  Matrix4x4 mBestPose = Matrix4x4::identity;
  PoseCandidates mCandidates;
  std::optional<size_t> mCurrent;
  PriorDirections mPriorDirections;
  bool mTwoPointMode = false;
  float mMaxTranslation2 = 0;
  float mMaxReprojectionError2 = 0.0002f;
  std::span<const Correspondence> mCorrespondences;
  std::span<const ScaleAngleRecord> mScaleAngleRecords;
};

}  // namespace vopa
