/*
 * Compares the superpixel clustering with a slow but plain second implementation and pins down its
 * edge cases. NaiveClustering sets seeds on a grid; each round of labels() gives every pixel a
 * cheap seed, then moves the seeds to the mean position of their pixels. The geodesic method also
 * jitters the first seeds and lets costs run along paths. Labels must agree pixel for pixel, so
 * ties, rounding and the order of the draws matter.
 */
#include "vision/saliency/clustering.h"

#include <gmock/gmock.h>

#include <array>
#include <cmath>

#include "support/PackedPicture.h"
#include "vision/saliency/labelLists.h"

namespace vopa::test {
namespace {

constexpr SegmentationMethod kGrid = SegmentationMethod::kGrid;
constexpr SegmentationMethod kGeodesic = SegmentationMethod::kGeodesic;

/// Both methods pixel by pixel, in wide integers and without shortcuts.
class NaiveClustering {
 public:
  NaiveClustering(const PackedPicture& picture, const SuperpixelParams& params)
      : mPicture(picture), mParams(params) {
    const double side = std::sqrt(static_cast<double>(mRows * mCols) / params.count);
    const int across = nearest(mCols / side), down = nearest(mRows / side);
    mReach = static_cast<int>(side) + 1;
    for (int i = 0; i < across * down; ++i) {
      // Numbers the seeds down the columns. For 45 x 62 pixels and count 12, side is sqrt(2790 /
      // 12) = 15.2, which gives 4 across and 3 down. The draw for x must come before that for y,
      // as both advance mState.
      const int column = i / down, row = i % down;
      const int x = nearest((column + 0.5) * (mCols - 1) / across) + jitter(mCols, across);
      const int y = nearest((row + 0.5) * (mRows - 1) / down) + jitter(mRows, down);
      mSeeds.push_back(y * mCols + x);
    }
  }

  std::vector<int> labels() {
    // Here minSize is the number of rounds. The labels returned are those from before the last
    // move of the seeds.
    for (uint32_t i = 0; i < mParams.minSize; ++i) {
      mLabels.assign(mPicture.capacity(), -1);
      mCosts.assign(mPicture.capacity(), mGeodesic ? 32639 : INT64_MAX);
      if (mGeodesic) spread();
      for (int pixel = 0; pixel < mRows * mCols; ++pixel) assign(pixel);
      moveSeeds();
    }
    return mLabels;
  }

 private:
  static int nearest(double value) { return static_cast<int>(std::lround(value)); }

  int jitter(int side, int cells) {
    const int range = std::array{1, 3, 3, 5, 5}[std::min((side - 1) / (2 * cells), 4)];
    // The state stays below 2^28, so 11 times it plus the constant still fits in 32 bits.
    mState = (11 * mState + 98495713) & 0xfffffff;
    return mGeodesic ? static_cast<int>(mState) % range - range / 2 : 0;
  }

  void offer(int pixel, int label, int64_t cost) {
    // Equal costs keep the present label, so a tie goes to the seed offered first.
    if (cost >= mCosts[pixel]) return;
    mCosts[pixel] = cost;
    mLabels[pixel] = label;
  }

  void spread() {
    for (int seed = 0; seed < std::ssize(mSeeds); ++seed) {
      mCosts[mSeeds[seed]] = 0;
      mLabels[mSeeds[seed]] = seed;
    }
    // Sweeps right, down, left and up, visiting pixels in the direction of travel, so a cost can
    // run along a whole row or column in one sweep. Pixels still at the start cost pass nothing
    // on, as their sum cannot undercut it.
    for (const int step : {1, mCols, -1, -mCols}) {
      for (int i = 0; i < mRows * mCols; ++i) {
        const int to = step > 0 ? i : mRows * mCols - 1 - i, from = to - step;
        if (from < 0 || from >= mRows * mCols) continue;
        // Keeps a sideways step from wrapping round to another row.
        if (std::abs(step) == 1 && from / mCols != to / mCols) continue;
        offer(to, mLabels[from], mCosts[from] + colourDistance(mPicture[from], mPicture[to]));
      }
    }
  }

  void assign(int pixel) {
    // Seeds within mReach come first. Only a pixel still without a label goes on to all seeds,
    // with its cost raised so that one must win; moveSeeds() indexes by label and relies on that.
    for (const int reach : {mReach, INT32_MAX}) {
      for (int seed = 0; seed < std::ssize(mSeeds); ++seed) {
        const int64_t dx = std::abs(pixel % mCols - mSeeds[seed] % mCols);
        const int64_t dy = std::abs(pixel / mCols - mSeeds[seed] / mCols);
        if (std::max(dx, dy) > reach) continue;
        offer(pixel, seed,
              colourDistance(mPicture[pixel], mPicture[mSeeds[seed]]) +
                  (mGeodesic ? (dx + dy) * mParams.k : dx * dx + dy * dy));
      }
      if (mLabels[pixel] >= 0) return;
      mCosts[pixel] = INT64_MAX;
    }
  }

  void moveSeeds() {
    std::vector<std::array<int, 3>> sums(mSeeds.size());
    for (int pixel = 0; pixel < mRows * mCols; ++pixel) {
      auto& sum = sums[mLabels[pixel]];
      sum = {sum[0] + pixel % mCols, sum[1] + pixel / mCols, sum[2] + 1};
    }
    for (size_t seed = 0; seed < mSeeds.size(); ++seed) {
      const double count = sums[seed][2];
      // A seed that lost all its pixels stays where it is, which also avoids dividing by zero.
      if (count == 0) continue;
      mSeeds[seed] = nearest(sums[seed][1] / count) * mCols + nearest(sums[seed][0] / count);
    }
  }

  const PackedPicture& mPicture;
  SuperpixelParams mParams;
  int mRows = mPicture.rows();
  int mCols = mPicture.cols();
  bool mGeodesic = mParams.method != kGrid;
  int mReach = 0;
  uint32_t mState = 632;
  std::vector<int> mSeeds;
  std::vector<int> mLabels;
  std::vector<int64_t> mCosts;
};

TEST(ClusteringTest, LabelsAreThoseOfTheNaiveMethods) {
  const PackedPicture picture = noisyScene(45, 62, 5);
  // With k = 33000 one pixel of distance already costs more than 32639, so labels come from paths
  // or the second pass of assign(). The unknown method 9 must behave like the geodesic one.
  for (SuperpixelParams params : {SuperpixelParams{12, 0, 1, kGrid},
                                  {70, 0, 12, kGrid},
                                  {12, 10, 1, kGeodesic},
                                  {70, 3, 12, kGeodesic},
                                  {400, 0, 3, SegmentationMethod{9}},
                                  {6, 33000, 2, kGeodesic}}) {
    Labels labels;
    EXPECT_GT(segmentImage(params, picture, labels), 0);
    EXPECT_EQ(listOf(labels), NaiveClustering(picture, params).labels()) << params.count;
  }
}

// Along each axis the seeds start at 25 and 74. Pixels 0 to 49 average 24.5, rounded to 25, and 50
// to 99 average 74.5, rounded to 75. Then pixel 50 is 25 from both and joins the first, and the
// means stay at 25 and 75.
TEST(ClusteringTest, APlainImageFallsIntoItsCellsNumberedDownTheColumns) {
  Labels labels;
  // As good as endless, were it not that the seeds come to rest.
  EXPECT_EQ(gridClustering({4, 0, INT32_MAX}, PackedPicture(100, 100), labels), 4);
  // They rest at 25 and 75, and the pixels halfway go to the first.
  Labels expected(100, 100);
  expected.generate([](int y, int x) { return x / 51 * 2 + y / 51; });
  EXPECT_EQ(listOf(labels), listOf(expected));
}

TEST(ClusteringTest, PixelsThatNoPathOrWindowAffordsTakeTheCheapestSeed) {
  const auto stripes = PackedPicture::paint(1, 400, [](int, int x) { return x % 2 * 0xffffffu; });
  Labels labels;
  EXPECT_EQ(geodesicClustering({0, 65535, 1}, stripes, labels), 1);
  EXPECT_THAT(listOf(labels), testing::Each(0));

  const auto checks =
      PackedPicture::paint(100, 200, [](int y, int x) { return (x + y) % 2 * 0xffffffu; });
  SuperpixelParams params{2, 65535, 1, kGeodesic};
  EXPECT_EQ(segmentImage(params, checks, labels), 2);
  EXPECT_EQ(listOf(labels), NaiveClustering(checks, params).labels());
}

TEST(ClusteringTest, TheGridHasAtLeastOneCellEachWayAndAtMostOneToAPixel) {
  // For 1 x 100 pixels and count 4, side is sqrt(100 / 4) = 5: that gives 20 cells across, and 1 /
  // 5 rounds to 0 down, which is raised to 1.
  const struct {
    int rows, cols;
    uint32_t count;
    int seeds;
  } kCases[] = {{20, 30, 0, 1}, {1, 100, 4, 20}, {100, 1, 4, 20}, {1, 1, 9, 1}, {3, 5, ~0u, 15}};
  for (const auto& c : kCases) {
    for (const SegmentationMethod method : {kGrid, kGeodesic}) {
      SuperpixelParams params{c.count, 5, 2, method};
      Labels labels;
      EXPECT_EQ(segmentImage(params, noisyScene(c.rows, c.cols, 6), labels), c.seeds);
      EXPECT_THAT(listOf(labels),
                  testing::Each(testing::AllOf(testing::Ge(0), testing::Lt(c.seeds))));
    }
  }
}

TEST(ClusteringTest, WithoutIterationsLabelsThatFitStay) {
  // 0x80000000, one past INT32_MAX, counts as no rounds too. The number of seeds is still
  // returned.
  for (const uint32_t iterations : {0u, 0x80000000u}) {
    Labels labels(1, 2, {5, 6});
    EXPECT_EQ(gridClustering({2, 0, iterations}, PackedPicture(1, 2), labels), 2);
    EXPECT_THAT(listOf(labels), testing::ElementsAre(5, 6));
  }
}

}  // namespace
}  // namespace vopa::test
