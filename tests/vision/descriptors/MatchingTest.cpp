// The detector and the descriptor together, matched by brute force.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "support/Describe.h"
#include "support/Random.h"

namespace vopa {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

/// Random gray rectangles that also cover a margin, seen with their content moved by `shift`.
ImagePtr rectangles(uint32_t seed, Point shift) {
  constexpr int kMargin = 80;
  test::Random random(seed);
  std::vector<uint8_t> pixels(size_t{kWidth} * kHeight, 128);
  for (int count = 0; count < 1000; ++count) {
    const int left = random.integer(-kMargin, kWidth + kMargin) + shift.x;
    const int top = random.integer(-kMargin, kHeight + kMargin) + shift.y;
    const int right = std::min(left + random.integer(8, 60), kWidth);
    const int bottom = std::min(top + random.integer(8, 60), kHeight);
    const auto gray = static_cast<uint8_t>(random.integer(0, 255));
    for (int y = std::max(top, 0); y < bottom; ++y) {
      for (int x = std::max(left, 0); x < right; ++x) pixels[y * kWidth + x] = gray;
    }
  }
  return Image::create(pixels.data(), kWidth, kHeight, media::FORMAT_GRAY8);
}

/// The closest stored keypoint of the query's kind, if it is close enough to match.
const Keypoint* bestMatch(const Descriptor& descriptor, const Keypoint& query,
                          const Frame& stored) {
  if (query.kind == Keypoint::kUndescribed) return nullptr;
  const Keypoint* best = nullptr;
  uint32_t bound = descriptor.maxMatchDistance();
  for (const Keypoint& candidate : stored.keypoints) {
    if (candidate.kind != query.kind) continue;
    const uint32_t distance =
        descriptor.distanceFunction()(query.descriptor->ref(), candidate.descriptor->ref());
    if (distance >= bound) continue;
    bound = distance;
    best = &candidate;
  }
  return best;
}

// The finest layer is 160 pixels wide, so single matches are coarse.
TEST(MatchingTest, MatchesFollowShiftedRectangles) {
  constexpr Point kShift = {13, -7};
  test::FeatureExtractor extractor;
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    const FramePtr before = extractor.extract(rectangles(seed, zeroPoint));
    const FramePtr after = extractor.extract(rectangles(seed, kShift));
    int matches = 0;
    int correct = 0;
    for (const Keypoint& query : after->keypoints) {
      const Keypoint* match = bestMatch(extractor.descriptor, query, *before);
      if (!match) continue;
      ++matches;
      correct += std::hypot(query.x - match->x - kShift.x, query.y - match->y - kShift.y) <= 8;
    }
    EXPECT_GE(matches, 200) << "seed " << seed;
    EXPECT_GE(correct, 0.35 * matches) << "seed " << seed;
  }
}

}  // namespace
}  // namespace vopa
