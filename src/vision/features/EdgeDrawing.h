#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/geometry/Point.h"
#include "base/geometry/Size.h"
#include "vision/image/Image.h"

namespace vopa {

/// The way an edge runs, which is across its gradient.
enum class EdgeDirection : uint16_t { kHorizontal = 0, kVertical = 1 };

struct EdgePixel {
  /// |gx| + |gy| of the Sobel gradient; 0 unless that exceeds the gradient threshold.
  uint16_t magnitude = 0;
  EdgeDirection direction = EdgeDirection::kHorizontal;
  /// The number of the trace that has passed the pixel; 0 for none.
  uint16_t label = 0;
};

/// The pixels of a contour, in the order in which they were traced.
using ContourBuffer = std::vector<Point>;

/// Makes the edge map of an image and finds the anchors in it: the pixels, on a sparse grid of rows
/// and columns, that lie on the crest of an edge, and from which a tracer can follow it.
class EdgeDrawing {
 public:
  virtual ~EdgeDrawing() = default;

  /// Another size gives a blank map without anchors. A side of 0 is logged and gives no map.
  virtual void setSize(Size size);
  Size size() const { return mSize; }

  /// Scans every `scanInterval`th row and column, 0 counting as 1, for pixels whose magnitude
  /// exceeds their neighbours' across the edge by `anchorThreshold`. There are none in an image
  /// that is null, has no gradient, or has a side that a Point cannot span.
  void prepare(const Image* image, uint16_t scanInterval, uint16_t gradientThreshold,
               uint16_t anchorThreshold);

  /// Row by row.
  std::span<const EdgePixel> edgeMap() const { return mEdgeMap; }
  /// Those of the scanned rows and then those of the scanned columns, each from left to right.
  /// Where the two cross, a pixel is listed twice. All are at least 3 pixels inside the image.
  std::span<const Point> anchors() const { return mAnchors; }

 protected:
  EdgePixel& at(Point point) { return mEdgeMap[size_t{mSize.width} * point.y + point.x]; }

  /// The next anchor for a tracer to try.
  size_t mAnchorCursor = 0;
  ContourBuffer mContour;

 private:
  void fillEdgeMap(const Image& gradient, uint16_t gradientThreshold);
  void findAnchors(int scanInterval, int anchorThreshold);
  bool isAnchor(const EdgePixel* pixel, int anchorThreshold) const;

  Size mSize;
  std::vector<EdgePixel> mEdgeMap;
  std::vector<Point> mAnchors;
};

}  // namespace vopa
