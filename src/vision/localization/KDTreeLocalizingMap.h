#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "vision/localization/LocalizingMap.h"
#include "vision/search/DescriptorStore.h"
#include "vision/search/Forest.h"

namespace vopa {

/// The bits that choose among the filters of matchFilters.h, in the order in which those run.
enum MatchFilterFlags : uint32_t {
  kOneToOneFilter = 1,
  kGeometricFilter = 4,
  kRotationHistogramFilter = 2,  ///< Only without the geometric filter.
  kScaleHistogramFilter = 8,
};

/// Matches each keypoint with the nearest stored one that a Forest finds. It finds the frames that
/// were inserted through this map since its last reset(), for as long as they stay in the database.
/// Without a descriptor it stores and matches nothing.
class KDTreeLocalizingMap final : public LocalizingMap, private FrameDBListener {
 public:
  enum class TreeType { kPlain, kPointerless, kPacked, kClustering, kLinear };

  /// `treeTypeName` is "PlainKDForest", "PointerlessKDForest", "PackedKDForest", "ClusteringForest"
  /// or "Linear"; anything else is logged and counts as the second. Filtering stops once fewer than
  /// `minMatches` are left. See Forest::nearest() for `maxChecks`.
  KDTreeLocalizingMap(const char* treeTypeName, uint32_t filterFlags, int32_t minMatches,
                      int32_t maxChecks, uint32_t slotsPerFrame);
  ~KDTreeLocalizingMap() override;

  std::string description() const override;
  TreeType treeType() const { return mTreeType; }

  void setFrameDB(FrameDBPtr db) override;
  void reset() override;

  /// Also kRejected for more than `slotsPerFrame` describable keypoints. The frame becomes the
  /// current one.
  [[nodiscard]] int32_t insertFrame(Frame* frame) override;
  int32_t matchFrame(Frame* frame) override;

  /// Makes a frame that insertFrame() once stored the current one and, if reset() has forgotten it,
  /// matchable again. False when it is not active, has no keypoints or too many.
  bool addFrameDescriptors(uint32_t frameId);

 private:
  void createForest();
  std::unique_ptr<Forest> makeKdForest() const;
  bool fitsStore(Frame& frame);
  bool indexFrame(uint32_t frameId, const Frame& frame);
  void dropFrame(uint32_t frameId);
  void clearIndex();
  void refreshIndex();

  void matchWorker(Frame& frame);
  bool matchKeypoint(const Keypoint& keypoint, KeypointMatch& record) const;
  int32_t filterMatches(const Frame& query);

  void onDatabaseRenumbered() override { mIsIndexStale = true; }
  void frameUnloaded(uint32_t frameId) override;
  void frameRemoved(uint32_t frameId) override { frameUnloaded(frameId); }
  void objectRemoved(uint32_t /*objectId*/) override {}

  DescriptorStore mStore;
  /// Null until the map has had a descriptor and a database.
  std::unique_ptr<Forest> mForest;
  /// The frames in the store by the ids that they have there. Held, so that they can be recognised
  /// under their new ids once the database has been compacted.
  std::map<uint32_t, FramePtr> mIndexedFrames;
  /// The store and the forest must be filled anew from those frames before they are used: the ids
  /// have changed, or the forest ran out of memory, which empties it.
  bool mIsIndexStale = false;
  TreeType mTreeType;
  uint32_t mFilterFlags;
  int32_t mMinMatches;
  int32_t mMaxChecks;
};

}  // namespace vopa
