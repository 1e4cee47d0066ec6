#pragma once

#include <cstdint>
#include <vector>

#include "base/math/UnionFind.h"
#include "vision/saliency/PackedImage.h"
#include "vision/saliency/labels.h"

namespace vopa {

struct GraphSettings {
  /// Regions with fewer pixels are merged into a neighbour, in passes that each raise this by 5.
  uint32_t minSize = 0;
  /// The passes end when no more than this many regions are left; with 0, after the first.
  uint32_t count = 0;
  /// A region of n pixels joins across an edge up to k / n heavier than its own heaviest.
  uint16_t k = 0;
};

/// A link between two neighbouring pixels, each numbered row * cols + column.
struct GraphEdge {
  uint32_t weight;  ///< Their colourDistance().
  int32_t a;
  int32_t b;  ///< To the right of `a`, below it, or diagonally to its right.
};

/// Every pair of pixels that touch at a side or a corner, by rising weight. Equal weights are in
/// the order of `a`, and for one `a` in the order right, down, down-right, up-right. The image has
/// fewer than 2^31 pixels.
std::vector<GraphEdge> sortedEdges(const PackedImage& image);

/// Joins the single pixels of `regions` across the edges that are light for the regions on both of
/// their sides. `edges` are sorted and name elements of `regions`. Only those that may still lie
/// between two regions are left, in their order, each end replaced by some pixel of its region.
void segmentGraph(const GraphSettings& settings, std::vector<GraphEdge>& edges,
                  SizedUnionFind& regions);

/// Cuts `image` into 8-connected regions of similar colour, labelled without gaps in the order in
/// which a scan of the rows meets them. Returns their number, or -1 when reshapeLabels() fails.
[[nodiscard]] int32_t graphSegmentation(const GraphSettings& settings, const PackedImage& image,
                                        Labels& labels);

}  // namespace vopa
