#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "vision/features/HistogramGridSelector.h"
#include "vision/features/QuotaGridSelector.h"
#include "vision/features/RankedGridSelector.h"

namespace vopa::test {
namespace {

enum Kind { kHistogram, kQuota, kRanked };

std::unique_ptr<GridCellSelector> makeSelector(Kind kind, Size image, int side, uint32_t limit) {
  if (kind == kHistogram) return std::make_unique<HistogramGridSelector>(side, image, 256, limit);
  std::unique_ptr<GridCellSelector> selector;
  if (kind == kQuota) selector = std::make_unique<QuotaGridSelector>();
  if (kind == kRanked) selector = std::make_unique<RankedGridSelector>();
  EXPECT_EQ(selector->fitsSize(image), image.width != 0);
  EXPECT_TRUE(selector->setCellSize({side, side}));
  selector->setLimit(limit);
  return selector;
}

TEST(GridCellSelector, LaysOutItsCells) {
  struct Case {
    Kind kind;
    Size image;
    int side;
    uint32_t limit;
    Size cell, grid;
  };
  const Case cases[] = {
      {kHistogram, {640, 480}, 40, 500, {40, 40}, {16, 12}},
      {kHistogram, {640, 480}, 40, 50, {78, 78}, {9, 7}},
      {kHistogram, {640, 480}, 0, 50, {78, 78}, {9, 7}},
      {kHistogram, {640, 480}, 512, 1u << 20, {640, 480}, {1, 1}},
      {kHistogram, {512, 512}, 256, 1u << 16, {256, 256}, {2, 2}},  // The product is 2^32.
      {kQuota, {100, 33}, 30, 99, {27, 33}, {4, 1}},
      {kQuota, {480, 480}, 37, 999, {40, 40}, {12, 12}},
      {kQuota, {100, 100}, 10, 1, {100, 100}, {1, 1}},
      {kRanked, {640, 480}, 10, 1, {640, 480}, {1, 1}},
      {kRanked, {640, 480}, 10, 300, {54, 40}, {12, 12}},
      {kRanked, {640, 480}, 10, UINT32_MAX, {26, 20}, {25, 25}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    const auto selector = makeSelector(c.kind, c.image, c.side, c.limit);
    EXPECT_FALSE(selector->fitsSize({0, 5}));
    EXPECT_FALSE(selector->setCellSize({5, 0}));
    selector->prepare({});
    EXPECT_EQ(selector->cellSize(), c.cell);
    EXPECT_EQ(selector->cellGrid(), c.grid);
  }
}

TEST(GridCellSelector, KeepsTheRightScores) {
  using Scores = std::vector<int>;
  struct Case {
    Kind kind;
    int width;  // The image is 40 high and the cells are asked to be 40 x 40.
    uint32_t limit;
    Scores left, right;  // In the first and the last column of pixels.
    Scores kept;
    int cut;
  };
  constexpr int kNone = GridCellSelector::kNothingKept;
  const Case cases[] = {
      {kHistogram, 80, 4, {9, 8, 7, 6}, {}, {6, 7, 8, 9}, 6},
      {kHistogram, 80, 4, {50, 50, 50}, {60, 55, 50}, {55, 60}, 51},
      {kHistogram, 80, 4, {60, 50, 50, 40}, {7}, {7, 60}, 7},
      {kHistogram, 100, 4, {60, 50, 40, 30}, {70}, {60}, 60},  // The last cell is a sliver.
      {kHistogram, 80, 0, {255}, {}, {}, 256},
      {kQuota, 80, 9, {9, 8, 7}, {6}, {6, 7, 8, 9}, 6},
      {kQuota, 80, 4, {6, 7, 8, 9}, {1}, {1, 7, 8, 9}, 1},
      {kQuota, 80, 3, {1, 2, 3}, {7, 8, 9}, {2, 3, 9}, 2},
      {kQuota, 80, 0, {9}, {8}, {}, kNone},
      {kQuota, 0, 9, {9}, {8}, {}, kNone},
      {kRanked, 80, 1, {3, 9}, {8}, {9}, 9},
      {kRanked, 80, 8, {5, 6, 7, 8, 9}, {1}, {1, 6, 7, 8, 9}, 1},  // Sparse: four to a cell.
      {kRanked, 80, 2, {5, 6, 7}, {1}, {6, 7}, 6},
      {kRanked, 80, 0, {9}, {8}, {}, kNone},
      {kRanked, 0, 9, {9}, {8}, {}, kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    FastCandidates list;
    for (const int score : c.left) list.push_back({0, 0, static_cast<uint8_t>(score)});
    for (const int score : c.right) {
      list.push_back({static_cast<int16_t>(c.width - 1), 0, static_cast<uint8_t>(score)});
    }
    const auto selector = makeSelector(c.kind, {c.width, 40}, 40, c.limit);
    selector->prepare(list);
    selector->select(list);

    Scores kept;
    for (const FastCandidate& candidate : list) {
      EXPECT_EQ(selector->accepts(candidate), candidate.score != 0);
      if (candidate.score != 0) kept.push_back(candidate.score);
    }
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(selector->scoreCut(), c.cut);
  }
}

TEST(RankedGridSelector, KeepsTheLaterTwoOfEachCellInARichImage) {
  FastCandidates list;
  for (int16_t x = 0; x < 5; ++x) {
    for (const Point cell : {Point(0, 0), {50, 0}, {0, 50}, {50, 50}}) {
      list.push_back({static_cast<int16_t>(cell.x + x), cell.y, 30});
    }
  }
  const auto selector = makeSelector(kRanked, {100, 100}, 10, 10);
  selector->prepare(list);
  selector->select(list);
  for (const FastCandidate& candidate : list)
    EXPECT_EQ(candidate.score != 0, candidate.x % 50 >= 3);
}

TEST(RankedGridSelector, CentresItsGridOnTheImage) {
  // Five cells of 3 pixels overhang 11 by two on either side, so the second begins at pixel 1.
  FastCandidates list(4, {0, 0, 30});
  list.insert(list.end(), {{1, 0, 20}, {0, 1, 20}, {0, 0, 10}});
  const auto selector = makeSelector(kRanked, {11, 11}, 10, 50);
  selector->prepare(list);
  selector->select(list);
  EXPECT_EQ(selector->scoreCut(), 20);
}

}  // namespace
}  // namespace vopa::test
