/*
 * Finds corners in the gray form of an image and appends the strongest as keypoints. detect()
 * leads to detectInImage(), which cuts out a region, runs the kernel at the current threshold and
 * picks a score cut, either from a histogram or from a selector that works per cell. The number of
 * corners found then moves the threshold for the next detection, so results depend on the images
 * that came before. With Shi-Tomasi scoring, the cut only steers the threshold, and new scores
 * decide what is kept.
 */
#include "vision/features/FastDetector.h"

#include <algorithm>
#include <array>
#include <new>

#include "base/math/saturate.h"
#include "vision/features/HistogramGridSelector.h"
#include "vision/features/shiTomasiScore.h"

namespace vopa {
namespace {

constexpr int kScoreBins = 256;
constexpr int kLowestScoreCut = 2;
constexpr uint32_t kDefaultWanted = 1000;
// The highest threshold that is still raised, not a ceiling: from 199 with a cut of 255 it goes to
// 227.
constexpr int kHighestRaisedThreshold = 199;
constexpr int kLowestLoweredThreshold = 6;

}  // namespace

// The threshold starts at its initial value, not at 0, so unless that value is 0 or a frame of
// status 0 comes first, even the first detection adapts it through updateThreshold().
FastDetector::FastDetector(const FastSettings& settings)
    : mSettings(settings), mKernel(settings.type), mThreshold(settings.initialThreshold) {}

int32_t FastDetector::detect(Frame* frame, uint32_t maxKeypoints) {
  if (!frame || !frame->image()) return 0;
  const size_t present = frame->keypoints.size();
  try {
    detectInFrame(*frame, maxKeypoints);
  } catch (const std::bad_alloc&) {
    frame->keypoints.resize(present);
    mSelector.reset();  // It may have been left half resized.
  }
  return 0;
}

void FastDetector::detectInFrame(Frame& frame, uint32_t maxKeypoints) {
  if (frame.status() == 0) mThreshold = 0;
  detectInImage(frame.image().get(), frame.keypoints, maxKeypoints);
}

int32_t FastDetector::detectInImage(const Image* image, std::vector<Keypoint>& keypoints,
                                    uint32_t maxKeypoints) {
  // The region borrows the pixels of `gray`, which therefore has to live until the keypoints are
  // collected.
  const ImagePtr gray = detectable(image);
  if (!gray) return saturateCast<int32_t>(keypoints.size());

  const DetectionRegion region = prepareRegion(*gray);
  mScoreCut = mThreshold != 0 ? mThreshold : mSettings.initialThreshold;
  FastCandidates candidates = findCorners(region, mScoreCut);

  if (mSettings.gridCells <= 1) {
    chooseScoreCut(candidates, maxKeypoints);
  } else if (!selectPerCell(candidates, region.size(), maxKeypoints)) {
    return 0;
  }

  // After a fresh start the cut is adopted as it is. Without a grid, and with no more corners than
  // wanted, that cut is 0, so the next detection begins from the initial threshold again.
  // Otherwise the adaptation counts all corners found, including those below the cut.
  if (mThreshold == 0) {
    mThreshold = mScoreCut;
  } else {
    updateThreshold(candidates.size(), maxKeypoints);
  }

  if (usesShiTomasi()) {
    collectShiTomasiKeypoints(*gray, candidates, region, maxKeypoints, keypoints);
  } else {
    collectKeypoints(candidates, region, mScoreCut, keypoints);
  }
  return saturateCast<int32_t>(keypoints.size());
}

std::string FastDetector::description() const {
  std::string text = "FAST-" + std::to_string(mKernel.type());
  text += usesShiTomasi() ? ", Shi-Tomasi score"
                          : " with adaptive threshold " + std::to_string(mThreshold);
  if (mSettings.gridCells > 1) text += ", grid cells = " + std::to_string(mSettings.gridCells);
  return text;
}

ImagePtr FastDetector::detectable(const Image* image) {
  return image && image->size().longerSide() <= kMaxDetectionSide ? image->withLuma() : nullptr;
}

DetectionRegion FastDetector::prepareRegion(const Image& image) {
  const int width = image.width();
  // The kernel itself leaves a rim of kFastRadius pixels, so the margin is smaller by that much:
  // with a radius of 3, a border of 10 gives a margin of 7. An enabled region of interest replaces
  // the margin altogether.
  const int margin = std::max(mSettings.border - kFastRadius, 0);
  if (mRoi.enabled) mRoi.clamp(width, image.height());
  const Rect area =
      mRoi.enabled ? Rect(mRoi) : Rect(margin, margin, width - margin, image.height() - margin);

  DetectionRegion region;
  region.origin = area.topLeft();
  region.circle = fastCircleOffsets(width);
  if (area.left < area.right && area.top < area.bottom) {
    const uint8_t* first = image.data() + ptrdiff_t{area.top} * width + area.left;
    region.pixels = {first, area.width(), area.height(), width};
  }
  return region;
}

FastCandidates FastDetector::findCorners(const DetectionRegion& region, uint8_t threshold) const {
  return mKernel.findCorners(region.pixels, threshold, mSettings.mode);
}

void FastDetector::chooseScoreCut(std::span<const FastCandidate> candidates, uint32_t wanted) {
  if (wanted < candidates.size()) {
    scoreCutFromHistogram(candidates, wanted);
  } else {
    mScoreCut = mThreshold;
  }
}

void FastDetector::scoreCutFromHistogram(std::span<const FastCandidate> candidates,
                                         uint32_t wanted) {
  std::array<uint32_t, kScoreBins> histogram = {};
  for (const FastCandidate& candidate : candidates) ++histogram[candidate.score];

  // Walks down from the highest score until enough candidates pass. If two score 40 and two score
  // 30, a `wanted` of 3 stops at 30 with 4 passing; that is too many, so the cut becomes 31 and
  // two remain.
  int cut = kScoreBins - 1;
  uint32_t passing = histogram[cut];
  while (passing < wanted && cut > kLowestScoreCut) passing += histogram[--cut];
  mScoreCut = saturateCast<uint8_t>(passing > wanted ? cut + 1 : cut);
}

bool FastDetector::selectPerCell(std::span<FastCandidate> candidates, Size size, uint32_t wanted) {
  if (!mSelector) {
    mSelector =
        std::make_unique<HistogramGridSelector>(mSettings.gridCells, size, kScoreBins, wanted);
  } else if (!mSelector->fitsSize(size)) {
    return false;
  }
  applySelector(candidates, wanted);
  return true;
}

void FastDetector::applySelector(std::span<FastCandidate> candidates, uint32_t wanted) {
  mSelector->setLimit(wanted);
  mSelector->prepare(candidates);
  mSelector->select(candidates);
  // A cut of 0 would let the rejected candidates through.
  mScoreCut = saturateCast<uint8_t>(std::max(mSelector->scoreCut(), 1));
}

void FastDetector::updateThreshold(size_t found, uint32_t wanted) {
  // Signed, so that a shortfall is negative and does not wrap. With a threshold of 20, a cut of 41
  // and a tolerance of 50, finding 1200 for 1000 wanted is a surplus of 200 and raises the
  // threshold to 30.
  const int64_t surplus = static_cast<int64_t>(found) - (wanted != 0 ? wanted : kDefaultWanted);
  if (surplus > mSettings.tolerance && mThreshold <= kHighestRaisedThreshold) {
    mThreshold = static_cast<uint8_t>((mThreshold + mScoreCut) / 2);
  } else if (-surplus > mSettings.tolerance) {
    lowerThreshold();
  }
}

void FastDetector::lowerThreshold() {
  // From 15 this runs through 12, 9 and 7 to 5 and stays there. It cannot bring the threshold to
  // 0, which would mean a fresh start.
  if (mThreshold >= kLowestLoweredThreshold) mThreshold = static_cast<uint8_t>(mThreshold * 4 / 5);
}

size_t FastDetector::rescoreShiTomasi(const Image& image, std::span<FastCandidate> candidates,
                                      const DetectionRegion& region) const {
  size_t scoring = 0;
  for (FastCandidate& candidate : candidates) {
    const int32_t score = shiTomasiScore(image, region.positionOf(candidate));
    // Division by 8 fits scores up to 2047 into the byte; higher ones saturate and tie. A score
    // below 8 ends as 0 even when it meets the threshold.
    candidate.score = score >= mSettings.shiTomasiThreshold ? saturateCast<uint8_t>(score / 8) : 0;
    if (candidate.score != 0) ++scoring;
  }
  return scoring;
}

std::span<FastCandidate> FastDetector::bestByShiTomasi(const Image& image,
                                                       std::span<FastCandidate> candidates,
                                                       const DetectionRegion& region,
                                                       uint32_t wanted) const {
  // Candidates that score 0 rank last, so capping the count at those above 0 keeps them out of the
  // selection. A count of 0 returns the whole list, zeros included, and leaves it to the caller to
  // drop them.
  const size_t count = std::min<size_t>(rescoreShiTomasi(image, candidates, region), wanted);
  return count > 0 ? selectStrongest(candidates, count) : candidates;
}

Keypoint FastDetector::makeKeypoint(const FastCandidate& candidate, Point position, float scale) {
  Keypoint keypoint(position, 0);
  keypoint.score = candidate.score;
  keypoint.kind = candidate.side != 0 ? Keypoint::kBrighterArc : Keypoint::kDarkerArc;
  keypoint.scaleCode = keypointScaleCode(scale);
  return keypoint;
}

void FastDetector::collectKeypoints(std::span<const FastCandidate> candidates,
                                    const DetectionRegion& region, uint8_t minScore,
                                    std::vector<Keypoint>& keypoints) const {
  for (const FastCandidate& candidate : candidates) {
    if (candidate.score < minScore) continue;
    Keypoint keypoint = makeKeypoint(candidate, region.positionOf(candidate), mScale);
    if (mSettings.orientationEnabled) {
      keypoint.orientation = orientationCode(region.orientationOf(candidate));
    }
    keypoints.push_back(keypoint);
  }
}

/// Deliberately rescores the candidates that a selector has rejected too: with Shi-Tomasi scores
/// the grid only steers the threshold.
void FastDetector::collectShiTomasiKeypoints(const Image& image,
                                             std::span<FastCandidate> candidates,
                                             const DetectionRegion& region, uint32_t wanted,
                                             std::vector<Keypoint>& keypoints) const {
  // The minimum is 1 and not the score cut, because the cut was chosen from the kernel's scores,
  // which have just been overwritten.
  collectKeypoints(bestByShiTomasi(image, candidates, region, wanted), region, 1, keypoints);
}

}  // namespace vopa
