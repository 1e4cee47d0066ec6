/*
 * Indexes the descriptors of inserted frames and matches a query's keypoints against them. A new
 * frame enters the database through the base class, then addFrameDescriptors() gives its keypoints
 * slots in mStore and enters their ids in mForest, grouped by frame id. matchFrame() has workers
 * look up the nearest ids, turns these back into frame and keypoint, and filters the result.
 * mStore, mForest and mIndexedFrames must agree on frame ids; when mIsIndexStale says they may
 * not, refreshIndex() has to rebuild them before a search or an addition.
 */
#include "vision/localization/KDTreeLocalizingMap.h"

#include <algorithm>
#include <array>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "base/core/Logger.h"
#include "base/core/Time.h"
#include "base/math/saturate.h"
#include "vision/localization/matchFilters.h"
#include "vision/search/ClusteringForest.h"
#include "vision/search/LinearForest.h"
#include "vision/search/PackedKDForestB.h"
#include "vision/search/PlainKDForestByte.h"
#include "vision/search/PlainKDForestFloat.h"
#include "vision/search/PointerlessKDForestB.h"

namespace vopa {
namespace {

using TreeType = KDTreeLocalizingMap::TreeType;

constexpr uint32_t kInitialFrameCapacity = 10;
constexpr uint32_t kClusterBranching = 4;
constexpr uint32_t kClusterLeafSize = 8;
constexpr uint32_t kClusterTrees = 1;
constexpr uint8_t kRotationBins = 24;
constexpr uint8_t kScaleBins = 6;

void logBadConfiguration(int line, const char* function, const char* remedy) {
  VOPA_LOG_ERROR_AT("KDTreeLocalizingMap.cpp", line, function,
                    "KDTreeLoclizingMap - bad tree type configuration, %s\n", remedy);
}

TreeType treeTypeNamed(const char* name) {
  constexpr std::pair<std::string_view, TreeType> kNames[] = {
      {"PlainKDForest", TreeType::kPlain},   {"PointerlessKDForest", TreeType::kPointerless},
      {"PackedKDForest", TreeType::kPacked}, {"ClusteringForest", TreeType::kClustering},
      {"Linear", TreeType::kLinear},
  };
  for (const auto& [known, type] : kNames) {
    if (name && name == known) return type;
  }
  logBadConfiguration(84, "KDTreeLocalizingMap", "used default value");
  return TreeType::kPointerless;
}

// Defined by exclusion, so an enumerator added to TreeType counts as a kd type until it is named
// here.
bool isKdType(TreeType type) { return type != TreeType::kClustering && type != TreeType::kLinear; }

}  // namespace

KDTreeLocalizingMap::KDTreeLocalizingMap(const char* treeTypeName, uint32_t filterFlags,
                                         int32_t minMatches, int32_t maxChecks,
                                         uint32_t slotsPerFrame)
    : mStore(slotsPerFrame, kInitialFrameCapacity),
      mTreeType(treeTypeNamed(treeTypeName)),
      mFilterFlags(filterFlags),
      mMinMatches(minMatches),
      mMaxChecks(maxChecks) {}

KDTreeLocalizingMap::~KDTreeLocalizingMap() {
  // The database is shared and may outlive the map, so it must not keep a pointer to it.
  if (frameDB()) frameDB()->removeListener(this);
}

std::string KDTreeLocalizingMap::description() const {
  if (!descriptor()) return "Matching not initialized (KDTreeLocalizingMap)";
  if (descriptor()->kind() != Descriptor::kEuclideanKind) {
    return "Matching by locality-sensitive hashing (LSH)";
  }
  return std::string("Matching by ") + (mForest ? mForest->name() : "kd-tree");
}

void KDTreeLocalizingMap::createForest() {
  // Also called from addFrameDescriptors(), since the descriptor may arrive after the database. An
  // existing forest is kept, whatever descriptor is set later.
  if (mForest || !descriptor()) return;

  std::array<DistanceFunction, kComponentCount> distanceFunctions{};
  std::array<uint32_t, kComponentCount> earlyAcceptDistances{};
  const Descriptor* first = nullptr;
  bool isComposite = false;
  for (int kind = 0; kind < std::ssize(distanceFunctions); ++kind) {
    const Descriptor* part = component(kind);
    if (!part) continue;
    distanceFunctions[kind] = part->distanceFunction();
    earlyAcceptDistances[kind] = part->earlyAcceptDistance();
    if (!first) first = part;
    // Compared with the first component present: bytes in kind 0 and floats in kind 3 make a
    // composite, and later kinds cannot unset the flag.
    isComposite |= part->kind() != first->kind() || part->elementType() != first->elementType();
  }

  if (isComposite && isKdType(mTreeType)) {
    mTreeType = TreeType::kClustering;
    logBadConfiguration(
        298, "createForest",
        "KD forests can't be used with composit descriptors, default value is used");
  }
  if (mTreeType == TreeType::kLinear) {
    mForest = std::make_unique<LinearForest>(mStore, distanceFunctions, earlyAcceptDistances);
  } else if (isKdType(mTreeType)) {
    mForest = makeKdForest();
    if (!mForest) {
      logBadConfiguration(341, "createForest", "using default value for unknown descriptors");
    }
  }
  if (!mForest) {
    mForest = std::make_unique<ClusteringForest>(mStore, distanceFunctions, kClusterBranching,
                                                 kClusterLeafSize, kClusterTrees);
  }
}

/// Null when no kd-forest can index the descriptor's values.
std::unique_ptr<Forest> KDTreeLocalizingMap::makeKdForest() const {
  if (descriptor()->kind() != Descriptor::kEuclideanKind) return nullptr;
  const std::vector<uint8_t> lengths = componentLengths();
  const ElementType elements = descriptor()->elementType();
  // Float values have one kd forest here, so a packed or pointerless request also gets the plain
  // one.
  if (elements == ElementType::kFloat) return std::make_unique<PlainKDForestFloat>(mStore, lengths);
  if (elements != ElementType::kByte) return nullptr;
  if (mTreeType == TreeType::kPlain) return std::make_unique<PlainKDForestByte>(mStore, lengths);
  if (mTreeType == TreeType::kPacked) return std::make_unique<PackedKDForestB>(mStore, lengths);
  return std::make_unique<PointerlessKDForestB>(mStore, lengths);
}

void KDTreeLocalizingMap::setFrameDB(FrameDBPtr db) {
  createForest();
  // Done while frameDB() is still the old database. The base call below replaces it, after
  // emptying the index through the virtual reset().
  if (frameDB()) frameDB()->removeListener(this);
  try {
    LocalizingMap::setFrameDB(std::move(db));
    if (frameDB()) frameDB()->addListener(this);
  } catch (...) {
    LocalizingMap::setFrameDB(nullptr);  // Unheard, a database could free what the map has indexed.
    throw;
  }
}

void KDTreeLocalizingMap::reset() {
  LocalizingMap::reset();
  clearIndex();
}

void KDTreeLocalizingMap::clearIndex() {
  if (mForest) mForest->clear();
  mStore.clear();
  mIndexedFrames.clear();
  mIsIndexStale = false;
}

int32_t KDTreeLocalizingMap::insertFrame(Frame* frame) {
  // fitsStore() has to precede the base call, which would otherwise put a frame into the database
  // that the store cannot take.
  if (!frame || !descriptor() || !fitsStore(*frame)) return kRejected;
  const int32_t id = LocalizingMap::insertFrame(frame);
  if (id >= 0) addFrameDescriptors(id);
  return id;
}

bool KDTreeLocalizingMap::fitsStore(Frame& frame) {
  // The raw count is an upper bound. With 500 slots, 600 keypoints of which 480 can be described
  // still fit, because the base class erases the other 120 on insertion.
  if (frame.keypoints.size() <= mStore.slotsPerFrame()) return true;
  computeDescriptors(&frame);
  const auto described = std::count_if(frame.keypoints.begin(), frame.keypoints.end(), isDescribed);
  return std::cmp_less_equal(described, mStore.slotsPerFrame());
}

bool KDTreeLocalizingMap::addFrameDescriptors(uint32_t frameId) {
  const FramePtr frame = frameDB() ? frameDB()->acquireFrame(frameId) : nullptr;
  if (!frame) return false;
  // Must come before contains(): after a renumbering the store still lists frames under their
  // former ids and could take this one for another.
  refreshIndex();
  createForest();
  mCurrentFrame = frame;
  if (mStore.contains(frameId)) return true;
  if (!mForest) return false;

  // Entered before indexing, so that a frame whose indexing throws is among those that
  // refreshIndex() goes through next time.
  mIndexedFrames[frameId] = frame;
  mIsIndexStale = true;  // And stays so if memory runs out.
  const bool isIndexed = indexFrame(frameId, *frame);
  mIsIndexStale = false;
  return isIndexed;
}

bool KDTreeLocalizingMap::indexFrame(uint32_t frameId, const Frame& frame) {
  const auto count = saturateCast<uint32_t>(frame.keypoints.size());
  if (count == 0) return false;
  const uint32_t firstId = mStore.add(frameId, count);
  if (firstId == kNoId) return false;

  std::array<std::vector<uint32_t>, kComponentCount> idsByKind;
  DescriptorStore::Slot* slots = mStore.begin(frameId);
  for (uint32_t i = 0; i < count; ++i) {
    const Keypoint& keypoint = frame.keypoints[i];
    // component() gives null for a kind outside 0 to 10, which also guards the subscript of
    // idsByKind. A skipped keypoint still uses up its id, so that id minus firstId stays the
    // keypoint's index: with firstId 200, keypoint 3 is 203 regardless.
    if (!keypoint.descriptor || !component(keypoint.kind)) continue;
    slots[i] = keypoint.descriptor->bytes;
    idsByKind[keypoint.kind].push_back(firstId + i);
  }

  mForest->reserve(mForest->capacity() + count);
  bool addedAll = true;
  for (uint32_t kind = 0; kind < kComponentCount; ++kind) {
    // The &= does not short-circuit, so the remaining kinds are still added after one has failed.
    addedAll &= mForest->add(idsByKind[kind], kind, frameId, Forest::kFullDepth, /*length=*/0);
  }
  return addedAll;
}

void KDTreeLocalizingMap::dropFrame(uint32_t frameId) {
  mMatches.eraseIf(
      [frameId](const KeypointMatch& match) { return std::cmp_equal(match.storedId, frameId); });
  // A stale index is left alone: its ids may belong to other frames by now, and refreshIndex()
  // will leave out a frame that is no longer active.
  if (mIsIndexStale || !mForest) return;
  try {
    mForest->clearGroup(frameId);
  } catch (const std::bad_alloc&) {
    mIsIndexStale = true;  // Not thrown on, since other listeners are still to be told.
  }
  mStore.remove(frameId);
  mIndexedFrames.erase(frameId);
}

void KDTreeLocalizingMap::frameUnloaded(uint32_t frameId) {
  followDatabase();
  // A removed record still holds its frame, which may since have been inserted under a new id.
  const Frame& frame = *frameDB()->recordAt(frameId)->frame;
  // A frame stored as 2, removed and inserted again as 7 carries the id 7, so an event for record
  // 2 drops 7. The event's id serves when the frame's own does not lead back to it.
  dropFrame(isStored(frame) ? frame.id : frameId);
}

void KDTreeLocalizingMap::refreshIndex() {
  followDatabase();
  if (!mIsIndexStale) return;

  std::map<uint32_t, FramePtr> survivors;
  for (const auto& [formerId, frame] : mIndexedFrames) {
    // A frame still found under its former id keeps it; otherwise its own id is tried. One that
    // moved from 5 to 3 is kept under 3, and one active under neither is left out.
    const uint32_t id = frameDB()->acquireFrame(formerId) == frame ? formerId : frame->id;
    if (frameDB()->acquireFrame(id) == frame) survivors.emplace(id, frame);
  }
  if (mForest) mForest->clear();
  mStore.clear();
  // Replaced while the stale mark is still set, so if indexFrame() throws, the next call starts
  // over from the same survivors.
  mIndexedFrames = std::move(survivors);
  for (const auto& [id, frame] : mIndexedFrames) indexFrame(id, *frame);
  mIsIndexStale = false;
}

int32_t KDTreeLocalizingMap::matchFrame(Frame* frame) {
  mMatches.clear();
  if (!frame || !descriptor()) return 0;
  refreshIndex();
  if (!mMatches.resize(saturateCast<int>(frame->keypoints.size()))) return 0;

  const Stopwatch stopwatch;
  runWorkers(&KDTreeLocalizingMap::matchWorker, *frame);
  mMatches.eraseIf([](const KeypointMatch& match) { return !isLive(match); });
  // The keypoints of a stored frame carry the id of that frame, which must not be overwritten. The
  // ids are set before filtering, so a keypoint keeps its id even if its match is then filtered
  // out.
  if (!isStored(*frame)) {
    for (const KeypointMatch& match : mMatches) {
      frame->keypoints[match.queryIndex].id = match.storedId;
    }
  }
  const int32_t live = filterMatches(*frame);
  mMatchTimeMs += stopwatch.elapsedMs();
  return live;
}

/// Each keypoint has a record of its own, so their order owes nothing to that of the threads.
void KDTreeLocalizingMap::matchWorker(Frame& frame) {
  while (const std::optional<uint32_t> index = claimKeypoint(frame)) {
    KeypointMatch& record = mMatches[*index];
    if (matchKeypoint(frame.keypoints[*index], record)) {
      record.queryIndex = static_cast<int32_t>(*index);
    }
  }
}

bool KDTreeLocalizingMap::matchKeypoint(const Keypoint& keypoint, KeypointMatch& record) const {
  const Descriptor* describer = component(keypoint.kind);
  // Frames enter mIndexedFrames only once there is a forest, so the emptiness test also covers a
  // null mForest.
  if (!describer || !keypoint.descriptor || mIndexedFrames.empty()) return false;

  uint32_t nearestId = kNoId;
  auto distance = static_cast<float>(describer->maxMatchDistance());
  mForest->nearest(keypoint.descriptor->ref(), keypoint.kind, /*firstGroup=*/0, frameCount(),
                   mMaxChecks, nearestId, distance);
  if (nearestId == kNoId) return false;

  const uint32_t frameId = mStore.frameIdOf(nearestId);
  const uint32_t index = mStore.keypointIndexOf(nearestId);
  // Stored keypoints are numbered from 1 in their `value`, so index 0 becomes number 1.
  record.setStoredKeypoint(saturateCast<int32_t>(distance), static_cast<int32_t>(index + 1),
                           mIndexedFrames.at(frameId).get());
  // Not the frame's own id, which need not be that of its record.
  record.storedId = static_cast<int32_t>(frameId);
  return true;
}

int32_t KDTreeLocalizingMap::filterMatches(const Frame& query) {
  const uint32_t groups = std::max(frameCount(), 1u);
  uint32_t live = mMatches.size();
  const auto isWanted = [&](MatchFilterFlags filter) {
    // Sees the count left by the filter before: with a minimum of 8, a geometric filter that
    // leaves 7 causes the scale filter to be skipped. The cmp function keeps a negative minimum
    // from turning into a huge unsigned one.
    return (mFilterFlags & filter) != 0 && std::cmp_greater_equal(live, mMinMatches);
  };

  if ((mFilterFlags & kOneToOneFilter) != 0) {
    live = oneToOneFilter(mMatches, query.keypoints, /*hardReject=*/false);
  }
  if (isWanted(kGeometricFilter)) {
    live = geometricFilter(mMatches, query.keypoints);
  } else if (isWanted(kRotationHistogramFilter)) {
    live = rotationHistogramFilter(mMatches, query.keypoints, groups, kRotationBins);
  }
  if (isWanted(kScaleHistogramFilter)) {
    live = scaleHistogramFilter(mMatches, query.keypoints, groups, kScaleBins);
  }
  return static_cast<int32_t>(live);
}

}  // namespace vopa
