#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/core/Arena.h"
#include "base/core/RefPtr.h"
#include "base/core/ThreadPool.h"
#include "base/geometry/Rect.h"
#include "base/geometry/RigidTransform.h"
#include "vision/descriptors/Descriptor.h"
#include "vision/features/FeatureDetector.h"
#include "vision/localization/BoundMethodTask.h"
#include "vision/localization/FrameDB.h"
#include "vision/localization/MatchSet.h"
#include "vision/pose/CameraPoseCalculator.h"

namespace vopa {

class TrackedObject;
class TrackedObjectList;

/// Recognises frames: it stores some, matches the keypoints of others (queries) against them, and
/// estimates poses from the matches of the last matchFrame(), which must have been given the same
/// query with the same keypoints. Every estimate sets aside the matches that contradict it.
///
/// Maps and the frames given to them come from makeRef(). A null argument gives the failure value.
/// One thread at a time may use a map and its database. The map shares the work on keypoints with
/// the ThreadPool, and its results do not depend on the number of workers.
class LocalizingMap : public ArenaOwner, public RefCounted {
 public:
  /// The failures of insertFrame().
  static constexpr int32_t kRejected = -1;
  static constexpr int32_t kAlreadyStored = -2;

  /// Logs the time that insertFrame() and matchFrame() have taken.
  ~LocalizingMap() override;

  virtual std::string description() const = 0;
  /// 0 for a map in working order, as one in memory always is.
  virtual uint32_t status() const { return 0; }
  /// No map has a use for it, and nothing calls it.
  virtual void reservedHook() {}

  /// The map only asks its detector for correspondences, so estimates fail without one; detecting
  /// keypoints is left to the caller.
  FeatureDetector* detector() const { return mDetector.get(); }
  void setDetector(std::unique_ptr<FeatureDetector> detector) { mDetector = std::move(detector); }

  /// Once the map has had a database, a new descriptor must give values of the same size and type.
  const Descriptor* descriptor() const { return mDescriptor.get(); }
  void setDescriptor(std::unique_ptr<Descriptor> descriptor) {
    mDescriptor = std::move(descriptor);
  }

  /// Never null: at first a CameraPoseCalculator with 500 trials, and setting null is ignored.
  CameraPoseCalculator* poseEstimator() const { return mPoseEstimator.get(); }
  void setPoseEstimator(std::unique_ptr<CameraPoseCalculator> estimator);

  /// Null until one is attached, at the latest by the first insertFrame().
  const FrameDBPtr& frameDB() const { return mFrameDB; }
  /// Resets the map and attaches `db`, or none. The frames already in it are not matched.
  virtual void setFrameDB(FrameDBPtr db);
  /// Forgets the current frame and the matches. The database deliberately stays as it is, since
  /// others may share it.
  virtual void reset();

  /// Describes those of the frame's keypoints that have no descriptor yet. Does nothing without an
  /// image or a descriptor.
  void computeDescriptors(Frame* frame);

  /// Whether the weights of the keypoints add up to that of three corners.
  virtual bool hasEnoughKeypoints(const Frame* frame) const;

  /// Describes the frame, erases the keypoints that cannot be described, numbers the others from 1
  /// in their `value`, and stores it under the next id, which it returns. kRejected unless it
  /// hasEnoughKeypoints(), and kAlreadyStored if its `id` is that of an active frame. The frame
  /// must not be in another database, which could unload it behind this map's back.
  [[nodiscard]] virtual int32_t insertFrame(Frame* frame);

  /// Replaces the matches by those of this frame, describing it if need be, and returns how many
  /// are live. Unless the frame is a stored one, each matched keypoint's `id` becomes that of the
  /// frame in which it was found.
  virtual int32_t matchFrame(Frame* frame) = 0;

  /// In the order of the query's keypoints. A match goes when its frame is removed or unloaded, and
  /// all go when the database is compacted or cleared.
  std::span<const KeypointMatch> matches() const;

  /// Null at first. Setting another one numbers its keypoints from 1 in their `value`.
  virtual Frame* currentFrame() const { return mCurrentFrame.get(); }
  virtual void setCurrentFrame(Frame* frame);
  /// The active frame with that id, or else deliberately the current one, which need not be stored.
  virtual Frame* frameById(uint32_t id) const;
  /// Removed frames included.
  virtual uint32_t frameCount() const { return mFrameDB ? mFrameDB->frameCount() : 0; }
  virtual bool hasFrames() const { return mCurrentFrame || frameCount() != 0; }

  /// Fits `estimator` to the live matches of one stored frame, whose keypoints lie on the plane at
  /// depth 1 of its camera, and returns the number of inliers; 0 on failure. Each rectangle that is
  /// given is extended by the inliers' positions in its frame.
  [[nodiscard]] virtual int32_t estimatePose(const Frame* query, CameraPoseCalculator* estimator,
                                             uint32_t frameId, Rect* dbBounds, Rect* queryBounds);

  /// The same from the matches of all frames, in the coordinates of frame `reference`. Object
  /// number f holds the pose of frame f; frames without an object are passed over.
  [[nodiscard]] virtual int32_t estimatePoseMultiFrame(const Frame* query,
                                                       CameraPoseCalculator* estimator,
                                                       uint32_t reference,
                                                       const TrackedObjectList* objects);

  /// Estimates only what remains of the pose after `prior`. On success the estimator's model is the
  /// whole pose.
  [[nodiscard]] virtual int32_t estimatePoseWithPrior(const Frame* query,
                                                      CameraPoseCalculator* estimator,
                                                      uint32_t frameId,
                                                      const RigidTransform& prior);

  /// Of the last estimate.
  uint32_t lastCorrespondences() const { return mLastCorrespondences; }
  uint32_t lastInliers() const { return mLastInliers; }
  /// How far to trust the last estimate, from 0 (fewer than 8 inliers or 10 correspondences) to 1.
  virtual float matchWeight() const;

  // The next three use poseEstimator() and leave the index of the best object, or -1, in the `id`
  // of a query that is not itself stored.

  /// Refines the pose and the weight of every active object, and returns the sum of the inliers.
  /// Deliberately pairs object number i with stored frame i, as estimatePoseMultiFrame() does. An
  /// object that is not found keeps its pose and gets the weight 0.
  virtual int32_t locateObjects(Frame* query, TrackedObjectList* objects);

  /// Gives every stored frame that is found with a weight of 0.5 or more an object in the list,
  /// with its pose and an "Image" figure. Returns the inliers of all frames, found or not.
  virtual int32_t recogniseObjects(Frame* query, TrackedObjectList* objects);

  /// matchFrame() and recogniseObjects(). Returns the matchWeight() of all the inliers against the
  /// correspondences of the last frame that was tried.
  ///
  /// If the detector's RegionOfInterest owns an estimator, the region first moves to where the
  /// stored frame with the most matches appears, enabled if that is 30 pixels or more across. When
  /// no frame appears it is disabled, nothing is recognised and the active objects' weights are 0.
  virtual float trackObjects(Frame* query, TrackedObjectList* objects);

  /// Builds the object's figure of class `typeName` from a stored frame, adding one if it has none.
  /// False for a name that createFigure() does not know; false, and the object loses that figure,
  /// when neither it nor one behind it can be built. A Polyhedron takes `frameId` for an object's
  /// id.
  virtual bool attachFigure(TrackedObject* object, uint32_t frameId, const char* typeName);

 protected:
  /// Keypoints of kind k are described by component k of the descriptor, and match only their own.
  static constexpr uint32_t kComponentCount = 11;

  LocalizingMap();

  /// Null where the descriptor has none, for an unknown kind, and without a descriptor.
  const Descriptor* component(int kind) const;
  /// 0 for a missing component.
  std::vector<uint8_t> componentLengths() const;

  static bool isDescribed(const Keypoint& keypoint) {
    return keypoint.kind >= 0 && keypoint.descriptor;
  }
  /// Whether the database has a record of this very frame, removed or not.
  bool isStored(const Frame& frame) const;

  /// Catches up with a compact() or clear() of the database, which raise no event. Comes before
  /// any use of a frame id that was noted earlier.
  void followDatabase();
  virtual void onDatabaseRenumbered() {}

  /// Runs `worker` on every idle thread of the pool, or on this one, and waits. There must be a
  /// descriptor. Workers must not touch a transform or an image's cache, which reading changes.
  template <class Map>
  void runWorkers(void (Map::*worker)(Frame&), Frame& frame) {
    const DescribingScope describing(*this, frame);
    BoundMethodTask<Map, Frame> task(static_cast<Map&>(*this), worker, frame);
    ThreadPool& pool = ThreadPool::instance();
    pool.threadCount() >= 2 ? pool.run(task) : task.run();
  }

  /// For a worker: the index of a keypoint, by now described, that is its alone. Nothing at the
  /// end.
  std::optional<uint32_t> claimKeypoint(Frame& frame);
  virtual void descriptorWorker(Frame& frame);

  MatchSet mMatches;
  FramePtr mCurrentFrame;
  int64_t mMatchTimeMs = 0;

 private:
  /// Readies the descriptor and the buffers for the workers, and lets go of the frame afterwards.
  class DescribingScope {
   public:
    DescribingScope(LocalizingMap& map, Frame& frame);
    ~DescribingScope();
    DescribingScope(const DescribingScope&) = delete;
    DescribingScope& operator=(const DescribingScope&) = delete;

   private:
    Descriptor& mDescriptor;
  };

  /// Which matches go into an estimate, and what is done to them; see poseFromMatches.cpp.
  struct PoseProblem;

  bool isBehindDatabase() const;
  int32_t solve(const Frame* query, CameraPoseCalculator* estimator, const PoseProblem& problem);
  std::vector<uint32_t> candidateFrames() const;
  std::optional<Rect> locateMostMatchedFrame(const Frame& query,
                                             CameraPoseCalculator& estimator) const;
  bool moveDetectionRegion(const Frame& query);
  void nameBestObject(Frame& query, int32_t index) const;

  std::unique_ptr<Descriptor> mDescriptor;
  std::unique_ptr<FeatureDetector> mDetector;
  std::unique_ptr<CameraPoseCalculator> mPoseEstimator;
  FrameDBPtr mFrameDB;
  /// The database's, when the map last looked.
  uint64_t mGeneration = 0;

  std::atomic<uint32_t> mNextKeypoint = 0;
  /// While workers run: the buffer of each keypoint that is still to be described.
  std::vector<DescriptorBuffer*> mBuffers;

  /// The fewest that an object is located from, and a sixth of the least weight of a frame.
  static constexpr int32_t kMinInliers = 1;
  uint32_t mLastCorrespondences = 0;
  uint32_t mLastInliers = 0;

  int64_t mDescriptorTimeMs = 0;
  int64_t mInsertTimeMs = 0;
};

}  // namespace vopa
