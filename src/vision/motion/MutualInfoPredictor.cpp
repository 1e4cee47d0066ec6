/*
 * Estimates a shift in two passes over reduced images. After checking the inputs, predict()
 * searches a coarse level around zero shift, gives up if the best score is too low, stores the
 * runner-up, and then searches a small window around the scaled-up winner at the working level.
 * Both passes run through mutualInfoSearch(), which reloads the shared mScorer, so the coarse pass
 * must be finished before the refinement starts.
 */
#include "vision/motion/MutualInfoPredictor.h"

#include <algorithm>

#include "base/core/Logger.h"
#include "base/math/saturate.h"

namespace vopa {
namespace {

// Tested against the coarse winner only, so the refined score that becomes the confidence may be
// lower.
constexpr float kLeastScore = 0.1f;

/// Null when the image has no such level.
ImagePtr levelOf(const ImagePtr& image, int level) { return image ? image->level(level) : nullptr; }

/// The largest shift that leaves an overlap along a side. Beyond it every score would be 0.
int largestShift(int side) { return saturateCast<int16_t>(side - 1); }

}  // namespace

MutualInfoPredictor::MutualInfoPredictor(uint16_t workingSize, int16_t pyramidLevel,
                                         float searchRange)
    : mWorkingSize(workingSize), mPyramidLevel(pyramidLevel), mSearchRange(searchRange) {}

bool MutualInfoPredictor::predict(const Image* a, const Image* b) {
  // Cleared first, so that every early return below leaves the prediction marked as failed.
  mValid = false;
  mConfidence = 0;
  if (!hasPixels(a) || !hasPixels(b)) return false;
  if (a->size() != b->size()) {
    VOPA_LOG_ERROR("Different size images\n");
    return false;
  }

  const int level = workingLevel(a->size());
  const ImagePtr fineA = a->level(level);
  const ImagePtr fineB = b->level(level);
  const ImagePtr coarseA = levelOf(fineA, mPyramidLevel);
  const ImagePtr coarseB = levelOf(fineB, mPyramidLevel);
  if (!coarseA || !coarseB) return false;

  const auto reachAlong = [&](int side) {
    return saturateCast<int16_t>(static_cast<float>(side) * mSearchRange);
  };
  // Both axes are divided by the longer side, which keeps their units equal: on a 64 by 48 image
  // the shift (16, 12) becomes (0.25, 0.1875).
  const auto translationIn = [](const Image& image, Point shift) {
    const auto longerSide = static_cast<float>(image.size().longerSide());
    return pureTranslation(shift.x / longerSide, shift.y / longerSide);
  };

  const SearchResult coarse = mutualInfoSearch(
      *coarseA, *coarseB, zeroPoint, reachAlong(coarseA->width()), reachAlong(coarseA->height()));
  if (coarse.best.score < kLeastScore) return false;
  mSecondPrediction = translationIn(*coarseA, coarse.second.shift);
  mSecondConfidence = coarse.second.score;

  if (mPyramidLevel > 0) {
    // One coarse pixel spans this many fine ones. At level 2 the factor is 4, so a coarse shift of
    // (3, -1) puts the centre at (12, -4) and the refinement tries x from 8 to 16 and y from -8 to
    // 0.
    const int factor = 1 << mPyramidLevel;
    const Point centre(factor * coarse.best.shift.x, factor * coarse.best.shift.y);
    const Candidate refined = mutualInfoSearch(*fineA, *fineB, centre, factor, factor).best;
    mPrediction = translationIn(*fineA, refined.shift);
    mConfidence = refined.score;
  } else {
    mPrediction = translationIn(*coarseA, coarse.best.shift);
    mConfidence = coarse.best.score;
  }
  mValid = true;
  return true;
}

int MutualInfoPredictor::workingLevel(Size size) const {
  int level = 0;
  while ((size.longerSide() >> level) > mWorkingSize) ++level;
  return level;
}

// The range is split across the images' longer axis; the line through its centre lies in both
// halves. Within a half the first of equal scores wins, between the halves the lower one.
MutualInfoPredictor::SearchResult MutualInfoPredictor::mutualInfoSearch(const Image& a,
                                                                        const Image& b,
                                                                        Point centre, int reachX,
                                                                        int reachY) {
  // The clamps keep every shift smaller than the images, as score() requires, even when the centre
  // plus the reach goes past the edge.
  const int left = std::max(centre.x - reachX, -largestShift(a.width()));
  const int right = std::min(centre.x + reachX, largestShift(a.width()));
  const int top = std::max(centre.y - reachY, -largestShift(a.height()));
  const int bottom = std::min(centre.y + reachY, largestShift(a.height()));
  const bool splitsAlongX = a.width() > a.height();
  mScorer.setImages(a.data(), b.data(), a.size());

  // Both start at the centre with score 0, so a range without a positive score yields 0, which
  // predict() rejects.
  Candidate lower{centre};
  Candidate upper{centre};
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      const Point shift(x, y);
      const Candidate candidate{shift, mScorer.score(shift)};
      const int side = splitsAlongX ? x - centre.x : y - centre.y;
      // A shift on the centre line competes in both halves, so if it wins both, best and second
      // are the same.
      if (side <= 0 && candidate.score > lower.score) lower = candidate;
      if (side >= 0 && candidate.score > upper.score) upper = candidate;
    }
  }
  return upper.score > lower.score ? SearchResult{upper, lower} : SearchResult{lower, upper};
}

}  // namespace vopa
