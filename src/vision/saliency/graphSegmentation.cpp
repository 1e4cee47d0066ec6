/*
 * Segments an image by treating pixels as nodes of a graph and joining them across edges weighted
 * by colour difference. The edges are sorted once, lightest first, and two stages then work
 * through the same list: the first joins regions whose colours are close for their size, the
 * second absorbs small regions. Each sweep drops the edges it has used up and keeps the others in
 * order, so the second stage also meets light edges first. The regions are finally numbered in the
 * order in which a scan meets them.
 */
#include "vision/saliency/graphSegmentation.h"

#include <array>
#include <cstddef>
#include <numeric>

namespace vopa {
namespace {

constexpr uint32_t kMinSizeStep = 5;

// Links each pixel to the right, below, below right and above right, which covers all eight
// neighbours without visiting a pair twice. An image of 2 by 2 pixels has 6 edges. sortedEdges()
// relies on two walks giving the same edges.
template <class Visitor>
void forEachEdge(const PackedImage& image, Visitor visit) {
  const int rows = image.rows();
  const int cols = image.cols();
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < cols; ++x) {
      const int32_t node = y * cols + x;
      const uint32_t colour = image(y, x);
      const auto link = [&](int dy, int dx) {
        visit(
            GraphEdge{colourDistance(colour, image(y + dy, x + dx)), node, node + dy * cols + dx});
      };
      const bool hasRight = x + 1 < cols;
      const bool hasBelow = y + 1 < rows;
      if (hasRight) link(0, 1);
      if (hasBelow) link(1, 0);
      if (hasRight && hasBelow) link(1, 1);
      if (hasRight && y > 0) link(-1, 1);
    }
  }
}

/// Offers `tryToJoin` each edge between two regions, with their roots as its ends, and keeps only
/// those it declines: an edge inside a region stays there, so later passes need not see it.
template <class Joiner>
void sweepEdges(std::vector<GraphEdge>& edges, SizedUnionFind& regions, Joiner tryToJoin) {
  size_t kept = 0;
  for (const GraphEdge& edge : edges) {
    const GraphEdge between = {edge.weight, regions.find(edge.a), regions.find(edge.b)};
    // `kept` never passes the edge being read, so the list can be compacted in place.
    if (between.a != between.b && !tryToJoin(between)) edges[kept++] = between;
  }
  edges.resize(kept);
}

void mergeSmallRegions(const GraphSettings& settings, std::vector<GraphEdge>& edges,
                       SizedUnionFind& regions) {
  // The first pass runs even when `count` is 0. With a minimum of 20 and too many regions left,
  // further passes use 25, 30 and so on; 64 bits keep the growing minimum from wrapping.
  uint64_t minSize = settings.minSize;
  do {
    sweepEdges(edges, regions, [&](const GraphEdge& edge) {
      // Deliberately blind to the size of `b`: the saliency settings are tuned to these regions.
      if (regions.componentSize(edge.a) >= minSize) return false;
      regions.unite(edge.a, edge.b);
      return true;
    });
    minSize += kMinSizeStep;
  } while (settings.count != 0 && regions.componentCount() > settings.count);
}

int32_t labelInScanOrder(SizedUnionFind& regions, Labels& labels) {
  std::vector<int32_t> labelOfRoot(regions.elementCount(), -1);
  int32_t labelCount = 0;
  int32_t node = 0;
  labels.generate([&](int, int) {
    // The running `node` matches the y * cols + x of the edges only if the labels are generated
    // row by row.
    int32_t& label = labelOfRoot[regions.find(node++)];
    if (label < 0) label = labelCount++;
    return label;
  });
  return labelCount;
}

}  // namespace

std::vector<GraphEdge> sortedEdges(const PackedImage& image) {
  // A counting sort. Walking the image twice is cheaper than storing the edges twice.
  std::array<size_t, kMaxColourDistance + 2> firstOfWeight{};
  // Counting one place higher makes the running sum yield the number of lighter edges, which is
  // where a weight begins. Weights 3, 0, 3 give weight 0 the start 0 and weight 3 the start 1; the
  // last element holds the total of 3.
  forEachEdge(image, [&](const GraphEdge& edge) { ++firstOfWeight[edge.weight + 1]; });
  std::partial_sum(firstOfWeight.begin(), firstOfWeight.end(), firstOfWeight.begin());

  std::vector<GraphEdge> edges(firstOfWeight.back());
  forEachEdge(image, [&](const GraphEdge& edge) { edges[firstOfWeight[edge.weight]++] = edge; });
  return edges;
}

// `edges` must be in ascending order of weight, since a threshold builds on the weight of the
// latest join. Thresholds are read and written at the roots only, so those of absorbed regions
// simply go stale.
void segmentGraph(const GraphSettings& settings, std::vector<GraphEdge>& edges,
                  SizedUnionFind& regions) {
  std::vector<uint32_t> thresholds(regions.elementCount(), settings.k);
  sweepEdges(edges, regions, [&](const GraphEdge& edge) {
    if (edge.weight > thresholds[edge.a] || edge.weight > thresholds[edge.b]) return false;
    const int root = regions.unite(edge.a, edge.b);
    const uint32_t size = regions.componentSize(root);
    // This is k / size, rounded to nearest in whole numbers, so large regions tolerate less extra
    // difference. With k = 140, two pixels joined at weight 10 get (2 + 280) / 4 = 70 and a
    // threshold of 80.
    const uint32_t roundedKPerPixel = (size + 2 * settings.k) / (2 * size);
    thresholds[root] = edge.weight + roundedKPerPixel;
    return true;
  });
}

int32_t graphSegmentation(const GraphSettings& settings, const PackedImage& image, Labels& labels) {
  if (!reshapeLabels(image, labels)) return -1;
  std::vector<GraphEdge> edges = sortedEdges(image);
  SizedUnionFind regions(static_cast<uint32_t>(pixelCount(image)));
  segmentGraph(settings, edges, regions);
  mergeSmallRegions(settings, edges, regions);
  return labelInScanOrder(regions, labels);
}

}  // namespace vopa
