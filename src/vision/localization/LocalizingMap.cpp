/*
 * Provides what localizing maps share: describing keypoints on several threads, storing frames,
 * and noticing when the database has renumbered them. insertFrame() attaches a database if there
 * is none, describes the frame, drops the keypoints that cannot be described and hands the frame
 * over. Describing goes through runWorkers(), whose DescribingScope prepares the buffers before
 * workers share out the keypoints by claimKeypoint(). followDatabase() compares generations, so it
 * has to run before ids noted earlier are used.
 */
#include "vision/localization/LocalizingMap.h"

#include <algorithm>
#include <cinttypes>

#include "base/core/Logger.h"
#include "base/core/Time.h"

namespace vopa {
namespace {

constexpr uint32_t kDefaultMaxTrials = 500;
constexpr uint32_t kWeightPerInlier = 6;

void numberKeypoints(Frame& frame) {
  // The counter has 16 bits, so the numbers are distinct for up to 65535 keypoints.
  uint16_t number = 0;
  for (Keypoint& keypoint : frame.keypoints) keypoint.value = ++number;
}

}  // namespace

LocalizingMap::LocalizingMap() : mPoseEstimator(std::make_unique<CameraPoseCalculator>()) {
  mPoseEstimator->setMaxTrials(kDefaultMaxTrials);
  mPoseEstimator->setMaxTranslation(0);
}

LocalizingMap::~LocalizingMap() {
  if (mDescriptorTimeMs > 0) {
    VOPA_LOG_INFO_AT("LocalizingMap.cpp", 75, "~LocalizingMap",
                     "Descriptor calculation time = %" PRId64 "\n", mDescriptorTimeMs);
  }
  if (mMatchTimeMs > 0) {
    VOPA_LOG_INFO_AT("LocalizingMap.cpp", 77, "~LocalizingMap",
                     "Match with the most similar db image time = %" PRId64 "\n", mMatchTimeMs);
  }
  if (mInsertTimeMs > 0) {
    VOPA_LOG_INFO_AT("LocalizingMap.cpp", 79, "~LocalizingMap", "Insert in DB time = %" PRId64 "\n",
                     mInsertTimeMs);
  }
}

void LocalizingMap::setPoseEstimator(std::unique_ptr<CameraPoseCalculator> estimator) {
  if (estimator) mPoseEstimator = std::move(estimator);
}

void LocalizingMap::setFrameDB(FrameDBPtr db) {
  if (db) db->setDescriptorLengths(componentLengths());
  reset();
  // Noted together with the attachment, so that followDatabase() does not take the new database
  // for a renumbered one. Read before `db` is moved from.
  mGeneration = db ? db->generation() : 0;
  mFrameDB = std::move(db);
}

void LocalizingMap::reset() {
  mCurrentFrame.reset();
  mMatches.clear();
}

const Descriptor* LocalizingMap::component(int kind) const {
  const bool isKnown = kind >= 0 && std::cmp_less(kind, kComponentCount);
  return mDescriptor && isKnown ? mDescriptor->component(kind) : nullptr;
}

std::vector<uint8_t> LocalizingMap::componentLengths() const {
  std::vector<uint8_t> lengths(kComponentCount);
  for (int kind = 0; kind < std::ssize(lengths); ++kind) {
    if (const Descriptor* part = component(kind)) lengths[kind] = part->length();
  }
  return lengths;
}

bool LocalizingMap::isStored(const Frame& frame) const {
  const FrameHandle* record = mFrameDB ? mFrameDB->recordAt(frame.id) : nullptr;
  // The id alone proves nothing, since a frame that was not stored may carry the number of
  // another's record.
  return record && record->frame.get() == &frame;
}

bool LocalizingMap::isBehindDatabase() const {
  return mFrameDB && mFrameDB->generation() != mGeneration;
}

void LocalizingMap::followDatabase() {
  if (!isBehindDatabase()) return;
  mMatches.clear();
  mGeneration = mFrameDB->generation();
  onDatabaseRenumbered();
}

std::span<const KeypointMatch> LocalizingMap::matches() const {
  // Being const, this cannot clear outdated matches as followDatabase() does, so it hides them
  // until then.
  return isBehindDatabase() ? std::span<const KeypointMatch>() : mMatches.span();
}

LocalizingMap::DescribingScope::DescribingScope(LocalizingMap& map, Frame& frame)
    : mDescriptor(*map.mDescriptor) {
  const size_t count = frame.keypoints.size();
  // The previous run left the counter at or past its end, where workers would stop at once.
  map.mNextKeypoint = 0;
  map.mBuffers.assign(count, nullptr);
  mDescriptor.setImage(frame.image());
  mDescriptor.setFrame(FramePtr(&frame));
  mDescriptor.reserveBuffers(count);
  // Here rather than in the workers, which would queue up for the arena's lock.
  for (size_t i = 0; i < count; ++i) {
    if (!frame.keypoints[i].descriptor) map.mBuffers[i] = mDescriptor.allocateBuffer();
  }
}

LocalizingMap::DescribingScope::~DescribingScope() {
  mDescriptor.setImage(nullptr);
  mDescriptor.setFrame(nullptr);
}

std::optional<uint32_t> LocalizingMap::claimKeypoint(Frame& frame) {
  // The atomic increment alone makes an index unique, and no other data is published through it,
  // so relaxed order is enough. With 3 keypoints and 2 workers, the values 0 to 2 are handed out,
  // and 3 and 4 tell the workers to stop.
  const uint32_t index = mNextKeypoint.fetch_add(1, std::memory_order_relaxed);
  if (index >= frame.keypoints.size()) return std::nullopt;
  if (Keypoint& keypoint = frame.keypoints[index]; !keypoint.descriptor) {
    mDescriptor->compute(mBuffers[index], keypoint);
    keypoint.setDescriptor(mBuffers[index]);
  }
  return index;
}

void LocalizingMap::descriptorWorker(Frame& frame) {
  while (claimKeypoint(frame)) continue;
}

void LocalizingMap::computeDescriptors(Frame* frame) {
  if (!frame || !frame->image() || !mDescriptor) return;
  // Also true for a frame without keypoints, which thus starts no workers.
  const bool isDone = std::all_of(frame->keypoints.begin(), frame->keypoints.end(),
                                  [](const Keypoint& keypoint) { return keypoint.descriptor; });
  if (!isDone) runWorkers(&LocalizingMap::descriptorWorker, *frame);
}

bool LocalizingMap::hasEnoughKeypoints(const Frame* frame) const {
  if (!frame) return false;
  uint64_t weight = 0;
  for (const Keypoint& keypoint : frame->keypoints) weight += keypoint.weight();
  // The threshold is 6 * 1 = 6, so weights of 2, 2 and 2 pass, while 2, 2 and 1 do not.
  return weight >= kWeightPerInlier * kMinInliers;
}

int32_t LocalizingMap::insertFrame(Frame* frame) {
  if (!frame || !hasEnoughKeypoints(frame)) return kRejected;
  if (!mFrameDB) setFrameDB(makeRef<FrameDB>());
  followDatabase();
  if (mFrameDB->acquireFrame(frame->id)) return kAlreadyStored;

  Stopwatch stopwatch;
  computeDescriptors(frame);
  mDescriptorTimeMs += stopwatch.elapsedMs();

  // An id is the index of a record, so the frame cannot keep one of its own.
  const auto id = static_cast<int32_t>(mFrameDB->frameCount());
  if (frame->id != FrameDB::kUnnumberedRemoved) frame->id = id;
  // Comes after describing, which decides what stays, and before numbering, so that a keypoint's
  // number is its index plus 1. If the second of five goes, the rest become 1 to 4.
  std::erase_if(frame->keypoints, [](const Keypoint& keypoint) { return !isDescribed(keypoint); });
  for (Keypoint& keypoint : frame->keypoints) keypoint.id = id;
  numberKeypoints(*frame);

  stopwatch.start();
  mFrameDB->addFrame(FramePtr(frame));
  mInsertTimeMs += stopwatch.elapsedMs();
  return id;
}

void LocalizingMap::setCurrentFrame(Frame* frame) {
  if (frame == mCurrentFrame.get()) return;
  mCurrentFrame = FramePtr(frame);
  if (frame) numberKeypoints(*frame);
}

Frame* LocalizingMap::frameById(uint32_t id) const {
  const FramePtr stored = mFrameDB ? mFrameDB->acquireFrame(id) : nullptr;
  return stored ? stored.get() : mCurrentFrame.get();
}

float LocalizingMap::matchWeight() const {
  constexpr uint32_t kFewestCorrespondences = 10;
  constexpr uint32_t kFewestInliers = 8;
  constexpr uint32_t kConclusiveInliers = 21;
  constexpr float kShareGain = 1.5f;
  // Also keeps the division below from a zero divisor. Past both limits, 12 inliers of 30
  // correspondences give 1.5 * 12 / 30 = 0.6, and 10 of 12 would give 1.25, which is capped at 1.
  if (mLastCorrespondences < kFewestCorrespondences || mLastInliers < kFewestInliers) return 0;
  if (mLastInliers >= kConclusiveInliers) return 1;
  return std::min(1.0f, kShareGain * static_cast<float>(mLastInliers) /
                            static_cast<float>(mLastCorrespondences));
}

}  // namespace vopa
