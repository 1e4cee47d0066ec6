/*
 * Runs the corner detector on painted corners, noise and a shared synthetic scene, and checks
 * which keypoints survive and how the detector tunes itself. Some tests feed made-up scores
 * straight into chooseScoreCut() and updateThreshold(); the others go through detectIn() and
 * compare positions, scores or extents. A detector carries its threshold and score cut from call
 * to call, so the order of detections within a test matters.
 */
#include "vision/features/FastDetector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "support/Images.h"
#include "vision/features/pictures.h"
#include "vision/features/shiTomasiScore.h"

namespace vopa::test {
namespace {

const Scene& scene() {
  static const Scene kScene(240, 180, 5);
  return kScene;
}

FastCandidates withScores(std::initializer_list<uint8_t> scores) {
  FastCandidates candidates;
  for (const uint8_t score : scores) candidates.push_back({0, 0, score});
  return candidates;
}

TEST(ShiTomasiScore, RatesCornersButNotEdges) {
  const ImagePtr image = flatImage(20, 20, 0);
  paint(*image, {10, 10, 20, 20}, 255);
  EXPECT_EQ(shiTomasiScore(*image, {10, 10}), 1404);
  for (const Point point : {Point(0, 0), {19, 10}, {10, 19}, {19, 19}}) {
    EXPECT_EQ(shiTomasiScore(*image, point), 0);
  }
  EXPECT_EQ(shiTomasiScore(*flatImage(20, 2, 9), {5, 1}), 0);
}

TEST(FastDetector, FindsACornerWithItsKindScoreAndOrientation) {
  for (const bool bright : {true, false}) {
    const ImagePtr image = flatImage(40, 30, bright ? 200 : 55);
    paint(*image, {20, 10, 40, 30}, bright ? 100 : 155);
    // The corner pixel differs from the background by 110 and the rest of the block by only 100,
    // so the corner outscores its neighbours and is the one keypoint left.
    paint(*image, {20, 10, 21, 11}, bright ? 90 : 165);
    FastDetector detector({.orientationEnabled = true});
    const std::vector<Keypoint> keypoints = detectIn(image, detector, 10);
    ASSERT_EQ(positionsOf(keypoints), (std::vector<Point>{{20, 10}}));
    // The score is the highest threshold that a difference of 110 still exceeds, hence 109.
    EXPECT_EQ(keypoints[0].score, 109);
    EXPECT_EQ(keypoints[0].kind, bright ? Keypoint::kBrighterArc : Keypoint::kDarkerArc);
    // Angles are in ten-thousandths of a radian and point towards the brighter side: up and left
    // to the background is -3/4 pi, down and right into the block is pi/4.
    EXPECT_EQ(keypoints[0].orientation, bright ? -23562 : 7854);
    EXPECT_EQ(keypoints[0].scaleCode, kUnitScaleCode);
  }
}

TEST(FastDetector, EqualNeighboursSurviveOnlyAsACluster) {
  const ImagePtr image = flatImage(30, 30, 0);
  paint(*image, {10, 10, 12, 11}, 100);
  FastDetector nonMaximum({});
  FastDetector cluster({.mode = FastSuppression::kCluster});
  EXPECT_TRUE(detectIn(image, nonMaximum, 10).empty());
  // Plain suppression drops both equal pixels, since each is matched by the other. Cluster
  // suppression keeps one per group, here the later one.
  EXPECT_EQ(positionsOf(detectIn(image, cluster, 10)), (std::vector<Point>{{11, 10}}));
}

TEST(FastDetector, CutsScoresToTheWantedNumber) {
  // The cut is chosen so that ties are dropped whole rather than exceed the wanted number. For 4
  // wanted, a cut of 50 would keep five, so it becomes 51 and keeps three. The two scores of 255
  // cannot be split, so 1 wanted still gives 255.
  for (const auto& [wanted, cut] :
       {std::pair(0, 255), {1, 255}, {2, 255}, {3, 60}, {4, 51}, {5, 50}, {6, 2}, {8, 15}}) {
    FastDetector detector({});
    detector.chooseScoreCut(withScores({255, 255, 60, 50, 50, 1, 1, 1}), wanted);
    EXPECT_EQ(detector.scoreCut(), cut) << wanted;
  }
}

TEST(FastDetector, MovesItsThresholdOnlyOutsideTheTolerance) {
  struct Case {
    uint8_t before;
    size_t found;
    int after;
  };
  // The tolerance of 50 leaves 950 to 1050 alone. Above that the threshold moves halfway to the
  // score cut, which the next call sets to 40: (20 + 40) / 2 = 30 and (199 + 40) / 2 = 119. Below
  // it the threshold drops, from 20 to 16, but 5 is not lowered further, nor is 200 changed when
  // too many are found.
  for (const Case& c : {Case{20, 1050, 20},
                        {20, 1051, 30},
                        {20, 950, 20},
                        {20, 949, 16},
                        {6, 0, 4},
                        {5, 0, 5},
                        {199, 2000, 119},
                        {200, 2000, 200}}) {
    FastDetector detector({.tolerance = 50, .initialThreshold = c.before});
    detector.chooseScoreCut(withScores({40, 30}), 1);
    detector.updateThreshold(c.found, 0);
    EXPECT_EQ(detector.threshold(), c.after) << +c.before << " with " << c.found;
  }
}

TEST(FastDetector, KeepsTheStrongestAndAdaptsUntilRestarted) {
  const ImagePtr image = sceneImage(scene());
  FastDetector detector({.tolerance = 10});
  const std::vector<Keypoint> all = detectIn(image, detector, UINT32_MAX);
  std::vector<Keypoint> strongest = all;
  const std::vector<Keypoint> kept = detectIn(image, detector, 100);
  const uint8_t cut = detector.scoreCut();
  std::erase_if(strongest, [&](const Keypoint& keypoint) { return keypoint.score < cut; });
  EXPECT_EQ(positionsOf(kept), positionsOf(strongest));
  // Ties at the cut go together, so the count may fall short of 100 but must not exceed it.
  EXPECT_NEAR(kept.size(), 95, 5);
  EXPECT_EQ(detector.threshold(), cut);

  size_t found = 0;
  // Passing 1 as the last argument lets the threshold carry over between rounds. The final call
  // leaves it out and must find the same keypoints as the first detection did.
  for (int i = 0; i < 10; ++i) found = detectIn(image, detector, 180, 1).size();
  EXPECT_NEAR(found, 175, 5);
  EXPECT_LT(detector.threshold(), cut);
  EXPECT_EQ(positionsOf(detectIn(image, detector, UINT32_MAX)), positionsOf(all));
}

TEST(FastDetector, KeepsToItsBorderOrRegionOfInterest) {
  struct Case {
    int16_t border;
    Rect roi;
    Rect expected;
  };
  const ImagePtr image = noiseImage({240, 180}, 1);
  for (const Case& c : {Case{3, {}, {3, 3, 237, 177}},
                        {10, {}, {10, 10, 230, 170}},
                        {10, {-5, 50, 100, 999}, {3, 53, 97, 177}},
                        {10, {300, 0, 400, 50}, {10, 10, 230, 170}},
                        {32767, {}, {}}}) {
    FastDetector detector({.border = c.border, .initialThreshold = 2});
    static_cast<Rect&>(*detector.regionOfInterest()) = c.roi;
    detector.regionOfInterest()->enabled = !c.roi.isEmpty();
    Rect box;
    for (const Keypoint& keypoint : detectIn(image, detector, UINT32_MAX)) {
      box.extend(keypoint.position());
      // Adding the pixel's far corner makes the box's right and bottom exclusive, like those of
      // the expected rectangles.
      box.extend({keypoint.x + 1, keypoint.y + 1});
    }
    EXPECT_EQ(box, c.expected) << c.border << ", " << c.roi.left;
  }
}

TEST(FastDetector, GridKeepsCornersWhereTheImageIsFaint) {
  const ImagePtr image = sceneImage(scene());
  uint8_t* pixels = image->writableData();
  // The upper half is squeezed into 112 to 143, an eighth of its contrast, so its corners score
  // far below those in the lower half.
  for (int i = 0; i < 240 * 90; ++i) pixels[i] = 112 + pixels[i] / 8;
  const auto topCellsWithKeypoints = [&](int32_t gridCells) {
    FastDetector detector({.gridCells = gridCells, .initialThreshold = 2});
    const std::vector<Keypoint> keypoints = detectIn(image, detector, 48);
    EXPECT_LE(keypoints.size(), 48u);
    std::set<int> columns;
    for (const Keypoint& keypoint : keypoints) {
      if (keypoint.y < 60) columns.insert(keypoint.x / 60);
    }
    return columns.size();
  };
  EXPECT_EQ(topCellsWithKeypoints(0), 0u);
  // Without a grid the 48 strongest all lie lower down; with cells of 60 pixels, each of the four
  // columns in the top row of cells must get a keypoint.
  EXPECT_EQ(topCellsWithKeypoints(60), 4u);
}

TEST(FastDetector, RanksByShiTomasiScoreWhateverTheGrid) {
  const ImagePtr image = sceneImage(scene());
  const auto scoresOf = [&](int32_t gridCells, uint32_t wanted) {
    FastDetector detector({.shiTomasiThreshold = 30, .gridCells = gridCells});
    std::vector<int> scores;
    for (const Keypoint& keypoint : detectIn(image, detector, wanted)) {
      const int32_t score = shiTomasiScore(*image, keypoint.position());
      EXPECT_GE(score, 30);
      EXPECT_EQ(keypoint.score, std::min(score / 8, 255));
      scores.push_back(keypoint.score);
    }
    std::sort(scores.rbegin(), scores.rend());
    return scores;
  };
  // A wanted number of 0 does not mean none here: it must return more than 100 keypoints.
  std::vector<int> best = scoresOf(0, 0);
  ASSERT_GT(best.size(), 100u);
  best.resize(50);
  // Scores are compared instead of positions, so it does not matter which of several equal
  // keypoints at the cut is kept.
  EXPECT_EQ(scoresOf(0, 50), best);
  EXPECT_EQ(scoresOf(30, 50), best);
}

TEST(FastDetector, DescribesItself) {
  EXPECT_EQ(FastDetector({.type = 128}).description(), "FAST-9 with adaptive threshold 15");
  EXPECT_EQ(FastDetector({.type = 160, .shiTomasiThreshold = 1, .gridCells = 40}).description(),
            "FAST-160, Shi-Tomasi score, grid cells = 40");
}

}  // namespace
}  // namespace vopa::test
