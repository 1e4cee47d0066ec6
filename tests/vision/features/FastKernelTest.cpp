/*
 * Holds the corner kernels, arc tables, orientation and candidate suppression against slow
 * reference versions that are simple enough to check by eye. NaiveTest supplies the expected
 * corners and scores for noise images, while scattered() supplies random candidates for the
 * suppression, sorting and selection tests. Candidates are compared in row order, so the
 * references must produce them in that order too.
 */
#include "vision/features/FastKernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <tuple>
#include <utility>

#include "base/geometry/Size.h"
#include "support/Random.h"

namespace vopa::test {
namespace {

// Types 9 to 12 are arc lengths with a strict comparison. The larger ones are 16 times the length,
// so 144 is an arc of 9, and a difference equal to the threshold counts.
constexpr uint32_t kTypes[] = {9, 10, 11, 12, 144, 160, 176, 192};

/// The segment test as it is defined, one pixel and one arc at a time.
struct NaiveTest {
  uint32_t type;
  int stride;

  bool passes(const uint8_t* centre, int threshold, int sign) const {
    constexpr int kDx[] = {0, 1, 2, 3, 3, 3, 2, 1, 0, -1, -2, -3, -3, -3, -2, -1};
    const bool strict = type < 16;
    const uint32_t length = strict ? type : type / 16;
    uint32_t run = 0;
    // Two turns of the circle are walked so that an arc running across position 0 is seen as one
    // run.
    for (int i = 0; i < 32 && run < length; ++i) {
      // One table serves both axes, since the vertical offset is the horizontal one a quarter turn
      // on: i = 0 gives column 0 and row +3.
      const int difference = sign * (centre[kDx[(i + 4) % 16] * stride + kDx[i % 16]] - *centre);
      run = (strict ? difference > threshold : difference >= threshold) ? run + 1 : 0;
    }
    return run >= length;
  }
  bool passes(const uint8_t* centre, int threshold) const {
    return passes(centre, threshold, 1) || passes(centre, threshold, -1);
  }

  // Bisects for the highest threshold that still passes, relying on a pass at one threshold
  // implying a pass at every lower one. A pixel that never passes gets the starting threshold
  // back. As 255 is taken as failing without being tried, the result stops at 254 unless the
  // search starts at 255.
  uint8_t score(const uint8_t* centre, int threshold) const {
    int low = threshold;
    for (int high = 255; high - low > 1;) {
      const int middle = (low + high) / 2;
      (passes(centre, middle) ? low : high) = middle;
    }
    return static_cast<uint8_t>(low);
  }

  FastCandidates scan(const GrayRegion& region, int threshold) const {
    FastCandidates candidates;
    // The circle has a radius of 3, so centres closer than that to the border are left out.
    for (int y = 3; y < region.height - 3; ++y) {
      for (int x = 3; x < region.width - 3; ++x) {
        const uint8_t* centre = region.origin + y * stride + x;
        if (!passes(centre, threshold)) continue;
        candidates.push_back({static_cast<int16_t>(x), static_cast<int16_t>(y),
                              score(centre, threshold), passes(centre, threshold, 1)});
      }
    }
    return candidates;
  }
};

/// Noise of every contrast from faint to black and white, in no more bytes than the region spans.
std::vector<uint8_t> noise(Size size, int stride, uint32_t seed) {
  // The last row gets no padding, so the buffer ends with the region's last pixel.
  std::vector<uint8_t> pixels = Random(seed).bytes((size.height - 1) * stride + size.width);
  for (size_t i = 0; i < pixels.size(); ++i) {
    // Columns 0 to 39 keep the raw noise, 40 to 79 become black or white, 80 to 119 stay within
    // 100 to 103, and then the pattern repeats.
    const size_t band = i % stride / 40 % 3;
    if (band == 1) pixels[i] = pixels[i] < 60 ? 0 : 255;
    if (band == 2) pixels[i] = 100 + pixels[i] % 4;
  }
  return pixels;
}

TEST(FastKernel, ScanEqualsTheNaiveTestAtEverySize) {
  size_t found = 0;
  for (const Size size :
       {Size(6, 30), {30, 6}, {7, 7}, {7, 519}, {21, 12}, {22, 12}, {23, 12}, {519, 12}}) {
    const int stride = size.width + 5;
    const std::vector<uint8_t> pixels = noise(size, stride, size.width);
    const GrayRegion region = {pixels.data(), size.width, size.height, stride};
    for (const uint32_t type : kTypes) {
      for (const uint8_t threshold : {0, 1, 20, 253, 254, 255}) {
        // With an inclusive comparison, a threshold of 0 would make flat areas pass on both sides,
        // so the kernel is expected to treat it as 1.
        const int effective = type > 12 ? std::max<int>(threshold, 1) : threshold;
        const FastCandidates expected = NaiveTest{type, stride}.scan(region, effective);
        ASSERT_EQ(FastKernel(type).scan(region, threshold), expected)
            << size.width << " x " << size.height << ", type " << type << " at " << +threshold;
        found += expected.size();
      }
    }
  }
  EXPECT_GT(found, 10000u);
}

TEST(FastKernel, NamedKernelsEqualTheNaiveTest) {
  using Score = uint8_t (*)(const uint8_t*, const CircleOffsets&, uint8_t);
  // The entries follow the order of kTypes, as one index picks the type, its score function and
  // its detect function.
  constexpr Score kScores[] = {fastScoreTree,       fastScoreTree10,    fastScoreTree11,
                               fastScoreTree12,     fastCornerScore<9>, fastCornerScore<10>,
                               fastCornerScore<11>, fastCornerScore<12>};
  constexpr decltype(&fastDetect) kDetects[] = {fastDetect, fastDetect10, fastDetect11,
                                                fastDetect12};
  constexpr int kWidth = 120;
  const std::vector<uint8_t> pixels = noise({kWidth, 9}, kWidth, 1);
  const GrayRegion region = {pixels.data(), kWidth, 9, kWidth};

  for (size_t i = 0; i < std::size(kTypes); ++i) {
    const NaiveTest naive = {kTypes[i], kWidth};
    for (int x = 3; x < kWidth - 3; ++x) {
      const uint8_t* centre = &pixels[4 * kWidth + x];
      for (const uint8_t threshold : {0, 20, 254, 255}) {
        // Pixels that are not corners are scored too, and must return the given threshold.
        ASSERT_EQ(kScores[i](centre, fastCircleOffsets(kWidth), threshold),
                  naive.score(centre, threshold));
      }
    }
    if (i >= std::size(kDetects)) continue;
    FastCandidates expected = naive.scan(region, 10);
    // The detect functions are expected to leave the score at 0.
    for (FastCandidate& candidate : expected) candidate.score = 0;
    EXPECT_EQ(kDetects[i](region, 10), expected);
  }
}

TEST(FastKernel, SidesAreScoredAndMaskedApart) {
  const auto offsets = fastCircleOffsetsWrapped(7);
  const CircleOffsets circle = fastCircleOffsets(7);
  for (const bool bright : {true, false}) {
    std::vector<uint8_t> pixels(49, 100);
    uint8_t* centre = &pixels[24];
    // Positions 12 to 20 wrap round to 12 to 15 and 0 to 4, nine in a row, which sets the bits of
    // 0xf01f.
    for (int i = 12; i < 21; ++i) centre[offsets[i]] = bright ? 150 : 50;
    // The pixels differ by 50: the strict score is 49, the inclusive one is 50, and the side
    // without an arc returns the threshold of 20.
    EXPECT_EQ(fastScoreTree(centre, circle, 20), 49);
    EXPECT_EQ(fastBrighterScore<9>(centre, circle, 20), bright ? 50 : 20);
    EXPECT_EQ(fastDarkerScore<9>(centre, circle, 20), bright ? 20 : 50);

    uint16_t darker = 0;
    uint16_t brighter = 0;
    // The low half of the result is the arc's start and the high half its end: 12 and (12 + 9) %
    // 16 = 5 give 0x5c.
    EXPECT_EQ(fastArcMasks(buildFastArcTable(9), centre, circle, 50, darker, brighter), 0x5c);
    EXPECT_EQ(brighter, bright ? 0xf01f : 0);
    EXPECT_EQ(darker, bright ? 0 : 0xf01f);
    EXPECT_EQ(fastArcMasks(buildFastArcTable(9), centre, circle, 51, darker, brighter), 0);
    EXPECT_EQ(fastArcMasks(buildFastArcTable(10), centre, circle, 50, darker, brighter), 0);
  }
}

TEST(FastArcTable, EachLengthHasItsOwnTableOfAllArcs) {
  // The four tables are fetched before one is checked, so building a later table must not disturb
  // an earlier one.
  const FastArcTable* tables[] = {&buildFastArcTable(9), &buildFastArcTable(10),
                                  &buildFastArcTable(11), &buildFastArcTable(12)};
  // The full circle is checked separately at the end: it has no start, and the formula below would
  // give 0, the value for no arc.
  for (int mask = 0; mask < 0xffff; ++mask) {
    int start = 0;
    int length = 0;
    for (int i = 0; i < 16; ++i) {
      const int run = std::countr_one(std::rotr(static_cast<uint16_t>(mask), i));
      if (run > length) std::tie(start, length) = std::pair(i, run);
    }
    for (int arc = 9; arc <= 12; ++arc) {
      ASSERT_EQ((*tables[arc - 9])[mask], length >= arc ? (start + length) % 16 * 16 + start : 0);
    }
  }
  EXPECT_EQ(tables[0]->back(), 0x11);
}

TEST(FastOrientation, PointsUpTheSlope) {
  for (const Point slope : {Point(5, 0), {0, 5}, {-4, 3}, {2, -7}, {-5, 0}}) {
    std::vector<uint8_t> pixels(49);
    // The steepest slope changes the value by at most 3 * (2 + 7) = 27, so the plane stays within
    // a byte and is not clipped.
    for (int i = 0; i < 49; ++i) pixels[i] = 128 + slope.x * (i % 7 - 3) + slope.y * (i / 7 - 3);
    EXPECT_NEAR(fastOrientation(&pixels[24], fastCircleOffsets(7)), std::atan2(slope.y, slope.x),
                1e-6);
  }
}

FastCandidates scattered(int side, int percent, int topScore, uint32_t seed) {
  Random random(seed);
  FastCandidates candidates;
  for (int i = 0; i < side * side; ++i) {
    if (random.integer(0, 99) >= percent) continue;
    candidates.push_back({static_cast<int16_t>(i % side), static_cast<int16_t>(i / side),
                          static_cast<uint8_t>(random.integer(1, topScore)),
                          static_cast<uint8_t>(random.integer(0, 1))});
  }
  return candidates;
}

TEST(FastSuppression, NonMaximumEqualsBruteForce) {
  for (const int percent : {3, 30, 100}) {
    FastCandidates candidates = scattered(30, percent, 9, percent);
    FastCandidates expected;
    for (const FastCandidate& a : candidates) {
      const auto beats = [&a](const FastCandidate& b) {
        return &a != &b && std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1 &&
               b.score >= a.score;
      };
      if (std::none_of(candidates.begin(), candidates.end(), beats)) expected.push_back(a);
    }
    fastNonMaxSuppression(candidates);
    EXPECT_EQ(candidates, expected);
  }
}

TEST(FastSuppression, ClustersEqualFloodFillBeyondSixteenBitCounts) {
  constexpr int kSide = 270;
  // About 55 percent of 72,900 places gives some 40,000 candidates, more than a signed 16-bit
  // index can number.
  FastCandidates candidates = scattered(kSide, 55, 200, 1);
  ASSERT_GT(candidates.size(), 32767u);
  std::vector<uint8_t> scores(size_t{kSide} * kSide);
  for (const FastCandidate& c : candidates) scores[c.y * kSide + c.x] = c.score;

  fastClusterSuppression(candidates);
  for (const FastCandidate& survivor : candidates) {
    // A score already wiped to 0 means that an earlier survivor's fill reached this one, so both
    // belonged to the same cluster.
    ASSERT_EQ(scores[survivor.y * kSide + survivor.x], survivor.score) << "two in one cluster";
    for (std::vector<Point> open = {{survivor.x, survivor.y}}; !open.empty();) {
      const Point p = open.back();
      open.pop_back();
      if (p.x < 0 || p.y < 0 || p.x >= kSide || p.y >= kSide) continue;
      const uint8_t score = std::exchange(scores[p.y * kSide + p.x], 0);
      ASSERT_LE(score, survivor.score);
      // Only the four direct neighbours are followed; places that touch diagonally do not join a
      // cluster.
      if (score != 0)
        open.insert(open.end(), {{p.x - 1, p.y}, {p.x + 1, p.y}, {p.x, p.y - 1}, {p.x, p.y + 1}});
    }
  }
  EXPECT_EQ(std::count(scores.begin(), scores.end(), 0), kSide * kSide) << "a cluster was lost";
}

TEST(FastSuppression, ClusterTiesGoToTheLaterCandidateOrTheRootAbove) {
  const std::pair<FastCandidates, FastCandidate> cases[] = {
      {{{0, 0, 5}, {1, 0, 5}}, {1, 0, 5}},
      {{{0, 0, 5}, {0, 1, 5}}, {0, 1, 5}},
      {{{1, 0, 5}, {0, 1, 5}, {1, 1, 2}}, {1, 0, 5}}};
  for (auto [candidates, survivor] : cases) {
    fastClusterSuppression(candidates);
    EXPECT_EQ(candidates, FastCandidates{survivor});
  }
}

TEST(FastCandidate, SortingIsStableAndSelectionFindsTheStrongest) {
  for (const int topScore : {1, 4, 255}) {
    const FastCandidates candidates = scattered(20, 50, topScore, 2);
    FastCandidates expected = candidates;
    std::stable_sort(expected.begin(), expected.end(),
                     [](auto a, auto b) { return a.score < b.score; });
    FastCandidates sorted = candidates;
    sortByScore(sorted);
    EXPECT_EQ(sorted, expected);

    for (const size_t count : {size_t{0}, size_t{1}, size_t{77}, candidates.size()}) {
      FastCandidates list = candidates;
      const std::span<FastCandidate> strongest = selectStrongest(list, count);
      ASSERT_EQ(strongest.size(), count);
      EXPECT_TRUE(std::is_permutation(list.begin(), list.end(), candidates.begin()));
      sortByScore(strongest);
      // Both sequences are read from the strongest down, and only scores are compared, as ties at
      // the limit may be settled either way.
      EXPECT_TRUE(std::equal(strongest.rbegin(), strongest.rend(), expected.rbegin(),
                             [](auto a, auto b) { return a.score == b.score; }));
    }
  }
}

}  // namespace
}  // namespace vopa::test
