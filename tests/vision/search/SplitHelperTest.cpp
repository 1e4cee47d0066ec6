/*
 * Checks how ids are parted by one element of their descriptors, for bytes and for floats. Rows
 * become a table, a helper picks the element and threshold, and the answer is compared with values
 * worked out by hand or found by trying each cut. Ids whose element is at most the threshold form
 * the lower side, and an empty optional means that there is no split.
 */
#include <cmath>
#include <optional>

#include "forests.h"

namespace vopa::test {
namespace {

using Rows = std::vector<std::vector<uint8_t>>;

std::optional<ByteSplit> splitOf(const Rows& rows) {
  const Table<> table(rows);
  return KdSplitHelper().chooseSplit(table.store, idRange(0, rows.size()), table.lengths[0]);
}

/// Rows of `count` copies each.
Rows repeated(std::initializer_list<std::pair<size_t, std::vector<uint8_t>>> runs) {
  Rows rows;
  for (const auto& [count, row] : runs) rows.insert(rows.end(), count, row);
  return rows;
}

// Two ids split by the first largest difference, halfway and cut down: 10 and 15 give 12. More are
// cut in the wider gap beside the median, the upper one if equal: 0, 4, 8 give 6. Of the elements
// that divide evenly enough, the one with the largest variance wins. Above 1000 ids balance comes
// first, then the gap, then the larger lower side.
TEST(KdSplitHelper, ChoosesDimensionAndThreshold) {
  const struct {
    const char* what;
    Rows rows;
    std::optional<ByteSplit> expected;
  } cases[] = {
      {"one id", {{1}}, std::nullopt},
      {"two alike", {{1, 2}, {1, 2}}, std::nullopt},
      {"some alike", repeated({{5, {1, 2}}}), std::nullopt},
      {"many alike", repeated({{1001, {1, 2}}}), std::nullopt},
      {"the first largest difference", {{0, 10, 5}, {4, 15, 0}}, {{1, 12}}},
      {"the wider gap, above", {{1}, {2}, {2}, {2}, {9}}, {{0, 5}}},
      {"the wider gap, below", {{1}, {8}, {8}, {8}, {9}}, {{0, 4}}},
      {"equal gaps", {{0}, {4}, {8}}, {{0, 6}}},
      {"a fit before variance", {{0, 0}, {0, 1}, {0, 2}, {200, 3}}, {{1, 1}}},
      {"variance when none fits", {{0, 0}, {0, 0}, {0, 0}, {3, 200}}, {{1, 100}}},
      {"the last takes a rejected one's turn",
       {{0, 0, 0}, {0, 0, 2}, {0, 2, 0}, {99, 2, 2}},
       {{2, 1}}},
      {"1000: variance", repeated({{490, {0, 0}}, {10, {200, 0}}, {500, {200, 2}}}), {{0, 100}}},
      {"1001: balance", repeated({{490, {0, 0}}, {10, {200, 0}}, {501, {200, 2}}}), {{1, 1}}},
      {"1001: then the gap", repeated({{501, {7, 0, 0}}, {500, {7, 9, 255}}}), {{2, 127}}},
      {"1001: then the lower side", repeated({{500, {0, 9, 0}}, {501, {9, 0, 9}}}), {{1, 4}}},
  };
  for (const auto& [what, rows, expected] : cases) EXPECT_EQ(splitOf(rows), expected) << what;
}

TEST(KdSplitHelper, ReachesTheLastOfTheLongestDescriptor) {
  // One count for each way of choosing: a pair, a few, and more than 1000.
  for (const size_t count : {2, 9, 1001}) {
    Rows rows(count, std::vector<uint8_t>(255));
    rows[0][254] = 255;
    EXPECT_EQ(splitOf(rows), (ByteSplit{254, 127})) << count;
  }
}

TEST(KdSplitHelper, CutsOneDimensionWhereItDividesMostEvenly) {
  Random random(2);
  for (int round = 0; round < 300; ++round) {
    // Every tenth round lies around 1000 ids, where the way of choosing changes.
    Rows rows(round % 10 == 0 ? random.integer(990, 1010) : random.integer(3, 70));
    const int steps = random.integer(1, 15);
    for (auto& row : rows) row = {static_cast<uint8_t>(17 * random.integer(0, steps))};
    const auto imbalanceAt = [&](int threshold) {
      const auto lower = std::count_if(rows.begin(), rows.end(),
                                       [&](const auto& row) { return row[0] <= threshold; });
      return std::abs(2 * lower - std::ssize(rows));
    };
    // The values are multiples of 17, so the thresholds below try every cut. No split is treated
    // as threshold 255, which puts all rows on the lower side and gives this starting value.
    auto least = std::ssize(rows);
    for (int threshold = 0; threshold < 255; threshold += 17) {
      least = std::min(least, imbalanceAt(threshold));
    }
    const std::optional<ByteSplit> split = splitOf(rows);
    EXPECT_EQ(imbalanceAt(split ? split->threshold : 255), least) << round;
  }
}

TEST(KdSplitHelper, PartitionsBySwappingFromBothEnds) {
  const Table<> table({{9}, {1}, {9}, {5}, {1}, {9}, {1}});
  Ids ids = idRange(0, 7);
  EXPECT_EQ(KdSplitHelper::partition(table.store, ids, {0, 5}), 4u);
  // Position 0 trades with 6, and 2 with 4. The 5 of id 3 equals the threshold and belongs to the
  // lower side.
  EXPECT_EQ(ids, (Ids{6, 1, 4, 3, 2, 5, 0}));
  EXPECT_EQ(KdSplitHelper::partition(table.store, ids, {0, 0}), 0u);
  EXPECT_EQ(KdSplitHelper::partition(table.store, ids, {0, 9}), 7u);
}

TEST(FloatSplitHelper, PutsTheThresholdInTheGapBesideTheMedian) {
  constexpr float kU = 1 + 0x1p-23f;
  constexpr float kV = 1 + 0x1p-22f;
  // The midpoint of kU and kV rounds to kV, which would leave no upper side, and 2e38 + 3e38
  // exceeds the float range. In such cases the lower neighbour itself is the threshold.
  const std::pair<std::vector<float>, float> cases[] = {
      {{1, 3}, 2},
      {{5, 2, 2}, 3.5f},
      {{4, 3, 2, 1}, 2.5f},
      {{1, 2, 3, 4, 5}, 3.5f},
      {{0, kU, kV, kV}, kU},
      {{2e38f, 3e38f}, 2e38f},
      {{-2e38f, -3e38f}, -3e38f},
  };
  for (auto [values, expected] : cases)
    EXPECT_EQ(FloatSplitHelper::splitThreshold(values), expected);
}

TEST(FloatSplitHelper, ChoosesTheWidestUsableDimension) {
  const auto splitOfFloats = [](const std::vector<std::vector<float>>& rows) {
    const Table<float> table(rows);
    return FloatSplitHelper::chooseSplit(table.store, idRange(0, rows.size()), table.lengths[0]);
  };
  EXPECT_EQ(splitOfFloats({{0, 0, 4}, {1, 4, 0}}), (KdSplit<float>{1, 2}));
  EXPECT_EQ(splitOfFloats({{NAN, INFINITY, 0}, {1, 4, 1}}), (KdSplit<float>{2, 0.5f}));
  for (size_t count = 2; count < 12; ++count) {
    // Rounding in the sums of equal rows must not pass for a difference.
    EXPECT_EQ(splitOfFloats({count, {0.1f, 1e7f / 3, 0.7f}}), std::nullopt);
  }
  std::vector<std::vector<float>> rows(2, std::vector<float>(130));
  rows[0][128] = 2;
  EXPECT_EQ(splitOfFloats(rows), (KdSplit<float>{128, 1}));
  rows[0][129] = 3;
  EXPECT_EQ(splitOfFloats(rows), std::nullopt);
}

}  // namespace
}  // namespace vopa::test
