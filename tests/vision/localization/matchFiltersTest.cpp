/*
 * Plants matches between keypoints of known place, orientation and scale, runs a filter over them
 * and reads back what became of each match as one character. The fixture keeps the stored frame,
 * the query keypoints and the matches in step, so a character's position is the order of planting.
 * In the histogram and geometric filters the live matches vote and those set aside do not, yet
 * both are judged by the outcome, so a match planted as set aside can come back to life.
 */
#include "vision/localization/matchFilters.h"

#include <gmock/gmock.h>

#include <array>
#include <cmath>

#include "support/Random.h"
#include "vision/features/Frame.h"

namespace vopa::test {
namespace {

constexpr int kTurn = kOrientationsPerTurn;

struct Planted {
  int rotation = 0;
  int growth = 0;  ///< In scale codes.
  Point stored = {};
  Point query = {};
  int frame = 0;
  // Multiplies the stored number: 1 plants a live match, -1 one that is set aside.
  int state = 1;
};

class MatchFiltersTest : public testing::Test {
 protected:
  /// A match between two keypoints of its own.
  KeypointMatch& add(const Planted& planted) {
    // Numbers start at 1 because the sign carries the state and 0 means dropped.
    Keypoint stored(planted.stored, mStored->keypoints.size() + 1);
    Keypoint query(planted.query, 0);
    // Splits the rotation over both keypoints, so that a filter has to take the difference: 9000
    // becomes -4500 and 4500.
    stored.orientation = -planted.rotation / 2;
    query.orientation = planted.rotation + stored.orientation;
    stored.scaleCode = kUnitScaleCode;
    query.scaleCode = kUnitScaleCode + planted.growth;
    mStored->keypoints.push_back(stored);
    mQuery.push_back(query);

    EXPECT_TRUE(mMatches.resize(mMatches.size() + 1));
    return mMatches[mMatches.size() - 1] = {.storedFrame = mStored.get(),
                                            .storedNumber = planted.state * stored.value,
                                            .queryIndex = mMatches.size() - 1,
                                            .point = {},
                                            .storedId = planted.frame};
  }

  void restart() {
    mStored->keypoints.clear();
    mQuery.clear();
    mMatches.clear();
  }

  /// '+' for each live match, '-' for one set aside, '0' for a dropped one.
  std::string states() const {
    std::string text;
    for (const KeypointMatch& match : mMatches) {
      text += isLive(match) ? '+' : match.storedNumber < 0 ? '-' : '0';
    }
    return text;
  }

  FramePtr mStored = makeRef<Frame>();
  std::vector<Keypoint> mQuery;
  MatchSet mMatches;
};

TEST_F(MatchFiltersTest, OneToOneKeepsTheFirstOfTheNearestForEachKeypointOfEachFrame) {
  for (const bool hardReject : {false, true}) {
    restart();
    struct Row {
      int distance, frame, kind, state;
    };
    // All rows claim stored keypoint 1. Row 2 beats row 0 by 3 to 7 and row 3 by coming first,
    // while row 1, set aside, does not win with its 1. Row 4 belongs to another frame, and the
    // rows of kind 5 do not compete, so even a distance of 0 displaces nothing.
    for (const Row row : {Row{7, 0, 0, 1},
                          {1, 0, 0, -1},
                          {3, 0, 0, 1},
                          {3, 0, 0, 1},
                          {9, 1, 0, 1},
                          {9, 0, 5, 1},
                          {0, 0, 5, 1}}) {
      KeypointMatch& match = add({.frame = row.frame});
      match.storedNumber = row.state;
      match.distance = row.distance;
      mQuery.back().kind = row.kind;
    }
    add({});
    EXPECT_EQ(oneToOneFilter(mMatches, mQuery, hardReject), 5);
    EXPECT_EQ(states(), hardReject ? "0-+0++++" : "--+-++++");
  }
}

// A window is a bin with both its neighbours, and the lowest centre wins a tie. Without votes, or
// with one each in bins 22 and 1, that is centre 0: bins 23, 0 and 1.
TEST_F(MatchFiltersTest, TheRotationWindowIsTheFirstOfTheFullestAndWrapsRound) {
  // The bins of the live matches, and the window that they choose.
  const std::pair<std::vector<int>, std::array<int, 3>> kCases[] = {
      {{}, {0, 1, 23}},          {{0, 0}, {0, 1, 23}},        {{22, 0}, {0, 22, 23}},
      {{22, 1}, {0, 1, 23}},     {{5, 12}, {3, 4, 5}},        {{0, 10, 12}, {10, 11, 12}},
      {{21, 23, 1}, {0, 1, 23}}, {{21, 21, 23}, {21, 22, 23}}};
  for (const auto& [live, window] : kCases) {
    restart();
    // A match set aside at the lower edge of each bin shows which bins are accepted, without
    // voting. The 24 bins of 2618 make one turn, 62832 units of 1e-4 radians.
    for (int bin = 0; bin < 24; ++bin) add({.rotation = bin * 2618, .state = -1});
    // The voters sit at the upper edge, one turn lower, so negative rotations must find their bin
    // too.
    for (int bin : live) add({.rotation = bin * 2618 + 2617 - kTurn});
    const uint32_t accepted = rotationHistogramFilter(mMatches, mQuery, 1, 24);

    std::string expected(24, '0');
    for (int bin : window) expected[bin] = '+';
    for (int bin : live) expected += expected[bin];
    EXPECT_EQ(states(), expected);
    EXPECT_EQ(accepted, std::count(expected.begin(), expected.end(), '+'));
  }
}

// A bin spans 512 scale codes, and growth 0 opens bin 3 of the six: -1024 falls in bin 1, -1 in
// bin 2 and 511 in bin 3.
TEST_F(MatchFiltersTest, ScaleBinsAreHalfOctavesAndEachFrameHasItsOwnWindow) {
  // Bins 1 to 3 for frame 0, the end bins for frames 1 and 2, and none for frame 3.
  for (int growth : {-1024, 511}) add({.growth = growth});
  for (int growth : {-1025, -1, 512}) add({.growth = growth, .state = -1});
  // Growth beyond the range counts in the end bin, and these windows do not wrap: 5000 lands in
  // bin 5, so bins 3 to 5 accept growth 0 but not -1.
  add({.growth = 5000, .frame = 1});
  for (int growth : {-1, 0}) add({.growth = growth, .frame = 1, .state = -1});
  add({.growth = -5000, .frame = 2});
  for (int growth : {-1, 0}) add({.growth = growth, .frame = 2, .state = -1});
  add({.frame = 3, .state = -1});
  EXPECT_EQ(scaleHistogramFilter(mMatches, mQuery, 4, 6), 7);
  EXPECT_EQ(states(),
            "++0+0"
            "+0+"
            "++0"
            "0");
}

TEST_F(MatchFiltersTest, HistogramsPassOverWhatTheyHaveNoRoomFor) {
  // With room for two frames, the numbers -1, -7 and 2 are out of range: their matches keep their
  // state and are not counted.
  for (int frame : {-1, -7, 0, 2}) add({.frame = frame, .state = frame == 2 ? -1 : 1});
  for (const auto filter : {rotationHistogramFilter, scaleHistogramFilter}) {
    EXPECT_EQ(filter(mMatches, mQuery, 2, 32), 1);
    EXPECT_EQ(filter(mMatches, mQuery, 0, 6), 0);
    EXPECT_EQ(filter(mMatches, mQuery, 2, 2), 0);
    EXPECT_EQ(filter(mMatches, mQuery, 2, 33), 0);
    EXPECT_EQ(states(), "+++-");
  }
}

Point turned(Point p, int rotation, float zoom = 1) {
  const float c = zoom * std::cos(rotation * 1e-4f), s = zoom * std::sin(rotation * 1e-4f);
  return roundPoint({p.x * c - p.y * s, p.x * s + p.y * c});
}

TEST_F(MatchFiltersTest, GeometryOutvotesALargerCrowdThatOnlyAgreesInOrientation) {
  Random random(1);
  const auto anywhere = [&] { return Point(random.integer(-300, 300), random.integer(-300, 300)); };
  // The keypoints' turns scatter across the seam in the first two cases.
  for (const int rotation : {0, -300, 9000, 31416, -20000}) {
    restart();
    for (int i = 0; i < 20; ++i) {
      const Point stored = anywhere();
      add({rotation + random.integer(-800, 800), 0, stored, turned(stored, rotation)});
    }
    for (int i = 0; i < 30; ++i) add({rotation + 15000, 0, anywhere(), anywhere()});
    // These have no vote but are judged by the rotation found: 3000 off is near enough, 4900 is
    // not. Hence 20 + 2 = 22.
    for (int off : {-4900, -3000, 3000, 4900}) add({.rotation = rotation + off, .state = -1});
    EXPECT_EQ(geometricFilter(mMatches, mQuery), 22) << rotation;
    EXPECT_EQ(states(), std::string(20, '+') + std::string(30, '0') + "0++0") << rotation;
  }
}

TEST_F(MatchFiltersTest, APairVotesOnlyIfItsLineTurnsAndStretchesAsItsKeypointsDo) {
  constexpr int kRotation = 15708;
  struct Case {
    int lineTurn;
    float lineZoom;
    int growth, growthOfLast;
    bool votes;
  };
  // The cases bracket each limit. A line may turn 1250 but not 1350 away from its keypoints, and
  // stretch by 1.7 but not 1.75 at equal scale, or by 2.4 but not 2.5 at growth 1024, a doubling.
  // The growths of a pair may differ by 265 but not 275. Zoom 0 puts the query points in one
  // place, which leaves no line to compare.
  const Case kCases[] = {{kRotation, 1, 0, 0, true},          {kRotation + 1250, 1, 0, 0, true},
                         {kRotation + 1350, 1, 0, 0, false},  {-kRotation, 1, 0, 0, false},
                         {kRotation, 1.7f, 0, 0, true},       {kRotation, 1.75f, 0, 0, false},
                         {kRotation, 2.4f, 1024, 1024, true}, {kRotation, 2.5f, 1024, 1024, false},
                         {kRotation, 1, 0, 265, true},        {kRotation, 1, 0, 275, false},
                         {kRotation, 0, 0, 0, false}};
  for (const Case& c : kCases) {
    // Three matches make three pairs, and it takes two to move the rotation away from 0.
    restart();
    for (const Point p : {Point(0, 0), Point(4000, 0), Point(0, 4000)}) {
      // The two points on the x axis share `growth`, so a deviating last one spoils two of the
      // three pairs and leaves a single vote, too few.
      add({kRotation, p.y == 0 ? c.growth : c.growthOfLast, p, turned(p, c.lineTurn, c.lineZoom)});
    }
    add({.rotation = 0, .state = -1});
    geometricFilter(mMatches, mQuery);
    EXPECT_EQ(states(), c.votes ? "+++0" : "000+") << &c - kCases;
  }
}

TEST_F(MatchFiltersTest, GeometryJudgesEachFrameAloneAndSurvivesTheLongestLines) {
  for (const Point p : {Point(0, 0), Point(-32768, -32768), Point(32767, -32768)}) {
    // The longest line here has a squared length of 65535 * 65535 = 4294836225, more than a signed
    // 32-bit integer holds.
    add({.rotation = 5, .stored = p, .query = p});
    add({.rotation = 31416, .stored = p, .query = {-p.x / 2, -p.y / 2}, .frame = 7});
  }
  for (const Point p : {Point(0, 0), Point(90, 0), Point(0, 90)}) {
    add({.rotation = 31416, .stored = p, .query = {-p.x, -p.y}, .frame = 1});
  }
  add({.rotation = 0, .frame = 1});
  // A frame without live matches is passed over, so this one stays set aside. The negative frame
  // number below also keeps its state uncounted, which leaves three matches each from frames 0 and
  // 1.
  add({.frame = 2, .state = -1});
  add({.rotation = 20000, .frame = -1});
  EXPECT_EQ(geometricFilter(mMatches, mQuery), 6);
  EXPECT_EQ(states(),
            "+0+0+0"
            "+++0"
            "-+");
}

}  // namespace
}  // namespace vopa::test
