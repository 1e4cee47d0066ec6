#include "vision/saliency/Superpixel.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <map>
#include <numeric>

#include "support/LogCapture.h"
#include "support/PackedPicture.h"
#include "vision/saliency/graphSegmentation.h"
#include "vision/saliency/labelLists.h"

namespace vopa::test {
namespace {

std::vector<GraphEdge> naiveEdges(const PackedPicture& picture) {
  const int cols = picture.cols();
  std::vector<GraphEdge> edges;
  for (int a = 0; a < picture.rows() * cols; ++a) {
    for (const auto& [dy, dx] : {std::pair{0, 1}, {1, 0}, {1, 1}, {-1, 1}}) {
      const int y = a / cols + dy, x = a % cols + dx;
      if (y < 0 || y >= picture.rows() || x >= cols) continue;
      edges.push_back({colourDistance(picture[a], picture(y, x)), a, y * cols + x});
    }
  }
  std::stable_sort(edges.begin(), edges.end(),
                   [](const auto& a, const auto& b) { return a.weight < b.weight; });
  return edges;
}

/// Visits every edge in every pass, and merges regions by repainting their pixels.
std::vector<int> naiveGraphLabels(const PackedPicture& picture, const SuperpixelParams& params) {
  const std::vector<GraphEdge> edges = naiveEdges(picture);
  std::vector<int> region(picture.capacity());
  std::iota(region.begin(), region.end(), 0);
  std::vector<uint32_t> size(region.size(), 1), threshold(region.size(), params.k);
  size_t regionCount = region.size();
  const auto merge = [&](int a, int b) {
    std::replace(region.begin(), region.end(), b, a);
    size[a] += size[b];
    --regionCount;
  };

  for (const GraphEdge& edge : edges) {
    const int a = region[edge.a], b = region[edge.b];
    if (a == b || edge.weight > std::min(threshold[a], threshold[b])) continue;
    merge(a, b);
    threshold[a] = edge.weight + std::lround(static_cast<double>(params.k) / size[a]);
  }
  for (uint32_t least = params.minSize;; least += 5) {
    for (const GraphEdge& edge : edges) {
      const int a = region[edge.a], b = region[edge.b];
      if (a != b && size[a] < least) merge(a, b);
    }
    if (params.count == 0 || regionCount <= params.count) break;
  }

  std::map<int, int> labelOf;
  for (int& id : region) id = labelOf.emplace(id, labelOf.size()).first->second;
  return region;
}

/// How many 8-connected patches of one label there are.
uint32_t countPatches(const PackedPicture& picture, const Labels& labels) {
  SizedUnionFind patches(labels.capacity());
  for (const GraphEdge& edge : naiveEdges(picture)) {
    if (labels[edge.a] == labels[edge.b]) patches.unite(edge.a, edge.b);
  }
  return patches.componentCount();
}

TEST(SuperpixelTest, ColourDistanceSumsTheThreeLowBytes) {
  EXPECT_EQ(colourDistance(0x00030201, 0xff010203), 4u);
  EXPECT_EQ(colourDistance(0x00ff00ff, 0x0000ff00), kMaxColourDistance);
}

TEST(SuperpixelTest, GraphLabelsAreDenseConnectedAndThoseOfTheNaiveMethod) {
  for (const auto& [rows, cols] : {std::pair{31, 40}, {2, 2}, {1, 90}, {90, 1}, {1, 1}}) {
    const PackedPicture picture = noisyScene(rows, cols, 3);
    for (SuperpixelParams params : {SuperpixelParams{0, 150, 20},
                                    {0, 7, 0},
                                    {12, 30, 3},
                                    {1, 0, 0},
                                    {1, 65535, UINT32_MAX}}) {
      SCOPED_TRACE(testing::Message() << rows << "x" << cols << ", k " << params.k);
      Labels labels(3, 3);
      const int count = segmentImage(params, picture, labels);
      const std::vector<int> expected = naiveGraphLabels(picture, params);
      ASSERT_TRUE(labels.hasShape(rows, cols));
      EXPECT_EQ(listOf(labels), expected);
      EXPECT_EQ(count, *std::max_element(expected.begin(), expected.end()) + 1);
      EXPECT_EQ(count, countPatches(picture, labels));
      EXPECT_EQ(count, params.result);
    }
  }
}

TEST(SuperpixelTest, TheHeaviestEdgesSeparateAndAUniformImageIsOneRegion) {
  SuperpixelParams params{0, 150, 0};
  Labels labels;
  EXPECT_EQ(segmentImage(params, PackedPicture(2, 2, {0, 0xffffff, 0, 0xffffff}), labels), 2);
  EXPECT_THAT(listOf(labels), testing::ElementsAre(0, 1, 0, 1));
  EXPECT_EQ(segmentImage(params, PackedPicture(9, 7), labels), 1);
}

TEST(SuperpixelTest, EveryMethodTakesEmptyImagesAndStridedViews) {
  PackedPicture picture = noisyScene(20, 30, 4);
  const Matrix<uint32_t> transposed = picture.transposed();
  for (const SegmentationMethod method :
       {SegmentationMethod::kGraph, SegmentationMethod::kGrid, SegmentationMethod::kGeodesic}) {
    SuperpixelParams params{6, 20, 3, method};
    Labels expected;
    EXPECT_EQ(segmentImage(params, PackedPicture(), expected), 0);
    EXPECT_EQ(segmentImage(params, PackedPicture(5, 0), expected), 0);

    const int count = segmentImage(params, picture, expected);
    Labels storage(30, 20);
    Labels view = storage.transposedView();
    EXPECT_EQ(segmentImage(params, {transposed.data(), 20, 30, 1, 20}, view), count);
    EXPECT_EQ(listOf(storage.transposed()), listOf(expected));
  }
}

TEST(SuperpixelTest, TheUnavailableMethodFailsAndLeavesTheLabels) {
  const LogCapture log;
  SuperpixelParams params;
  params.set(4, 1, 1, SegmentationMethod::kUnavailable);
  Labels labels(1, 1, {7});
  EXPECT_EQ(segmentImage(params, PackedPicture(4, 4), labels), -1);
  EXPECT_THAT(listOf(labels), testing::ElementsAre(7));
  EXPECT_TRUE(log.contains("ERROR Superpixel.cpp(114): slicvlSegmentation: VLFeat lib missed\n"));

  Vector<SuperpixelRegion> regions(3);
  regionStatistics(params, PackedPicture(4, 4), labels, regions);
  EXPECT_TRUE(regions.empty());
}

TEST(SuperpixelTest, StatisticsDescribeEachLabelInRange) {
  const auto picture =
      PackedPicture::paint(120, 160, [](int y, int x) { return rgb(x, y, y % 2 * 9); });
  Labels labels(120, 160);
  labels.generate([](int y, int x) {
    if (x >= 7 && x < 11) return 1;
    if (x >= 11 && x < 151) return y % 2 == 0 ? -1 : 4;
    return x < 7 ? 0 : 3;
  });
  Vector<SuperpixelRegion> regions;
  regionStatistics({.result = 4}, picture, labels, regions);

  const SuperpixelRegion kExpected[] = {
      {3, 59.5f, 4.5f, -77 / 160.f, -0.5f / 160, 7 * 120, 7 * 120},
      {8.5f, 59.5f, 4.5f, -71.5f / 160, -0.5f / 160, 120 + 3 * 12, 4 * 120},
      {0, 0, 0, -0.5f, -0.375f, 0, 0},
      {155, 59.5f, 4.5f, 75 / 160.f, -0.5f / 160, 8 * 120 + 12, 9 * 120}};
  ASSERT_EQ(regions.size(), 4);
  for (int i = 0; i < 4; ++i) {
    const auto means = [](const SuperpixelRegion& r) {
      return std::vector{r.meanColour0, r.meanColour1, r.meanColour2, r.centreX, r.centreY};
    };
    EXPECT_THAT(means(regions[i]),
                testing::Pointwise(testing::FloatNear(1e-4f), means(kExpected[i])));
    EXPECT_EQ(regions[i].borderPixels, kExpected[i].borderPixels);
    EXPECT_EQ(regions[i].pixels, kExpected[i].pixels);
  }

  regionStatistics({.result = 1}, picture, Labels(2, 200), regions);
  EXPECT_EQ(regions[0].pixels, 2u * 160);
}

}  // namespace
}  // namespace vopa::test
