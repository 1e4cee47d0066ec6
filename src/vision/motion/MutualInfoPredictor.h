#pragma once

#include <cstdint>

#include "vision/motion/MutualInfoScorer.h"
#include "vision/motion/Predictor.h"

namespace vopa {

/// Finds the translation between two images by trying every whole-pixel shift of reduced copies
/// and scoring it by mutual information, which a change of exposure does not disturb. The second
/// prediction is the best shift in the other half of the searched range. Both confidences are
/// scores in nats, so they may exceed 1. It needs no setSize().
class MutualInfoPredictor final : public Predictor {
 public:
  /// The images are halved until their longer side is at most `workingSize`. The search runs
  /// `pyramidLevel` halvings below that and is then refined at the working size; a negative level
  /// doubles instead. It reaches `searchRange` times the width and the height in each direction.
  MutualInfoPredictor(uint16_t workingSize, int16_t pyramidLevel, float searchRange);

  const char* name() const override { return "Mutual Info Predictor"; }

  /// False for images that differ in size, are too small to be reduced, or score below 0.1.
  [[nodiscard]] bool predict(const Image* a, const Image* b) override;

 private:
  struct Candidate {
    Point shift;
    float score = 0;
  };
  /// The winners of the two halves of a range.
  struct SearchResult {
    Candidate best;
    Candidate second;
  };

  int workingLevel(Size size) const;
  SearchResult mutualInfoSearch(const Image& a, const Image& b, Point centre, int reachX,
                                int reachY);

  uint16_t mWorkingSize;
  int16_t mPyramidLevel;
  float mSearchRange;
  MutualInfoScorer mScorer;
};

}  // namespace vopa
