#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/geometry/Rect.h"
#include "vision/features/EdgeDrawing.h"

namespace vopa {

/// How far from the image's edges, in x and in y, a trace ends.
inline constexpr Point contourDrawingBorder = {1, 1};

/// Hands out the closed contours of an image one at a time.
class ContourSource {
 public:
  virtual ~ContourSource() = default;

  /// Begins on `image`; the arguments are those of EdgeDrawing::prepare().
  virtual void start(const Image* image, uint16_t scanInterval, uint16_t gradientThreshold,
                     uint16_t anchorThreshold) = 0;

  /// The next closed contour, valid until the next call. Null before start() and when there are
  /// no more.
  virtual const ContourBuffer* getNextContour() = 0;
};

/// Follows the edge from each anchor in turn and reports those that come back to themselves.
///
/// A trace ends where it meets an earlier one, and is given up at a length of three to four times
/// the image's width plus height. A loop whose centre is within two pixels of one that has been
/// reported is left out. At most 65535 anchors are tried.
class ContourDrawing final : public EdgeDrawing, public ContourSource {
 public:
  void setSize(Size size) override;
  void start(const Image* image, uint16_t scanInterval, uint16_t gradientThreshold,
             uint16_t anchorThreshold) override;
  const ContourBuffer* getNextContour() override;

 private:
  struct TraceState;

  static std::optional<TraceState> getStartStateByGradientDirection(EdgeDirection direction);

  std::optional<Point> nextAnchor();
  bool traceContour(Point anchor, uint16_t label);
  void advance(TraceState& state, Point& position);
  void turn(TraceState& state, Point position);
  bool hasRoomForRun() const;
  bool isInsideBorder(Point point) const;
  void trimToLoop(Point start);
  bool recordCentre();

  /// Of the next trace; 0 while there is nothing to trace.
  uint16_t mLabel = 0;
  std::vector<Point> mCentres;
  /// Traces end on its four edges, which all belong to the image.
  Rect mBorder = {1, 1, 0, 0};
};

}  // namespace vopa
