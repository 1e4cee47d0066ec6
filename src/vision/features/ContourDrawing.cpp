#include "vision/features/ContourDrawing.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "base/core/Logger.h"

namespace vopa {
namespace {

constexpr Point kWest = {-1, 0};
constexpr Point kSouth = {0, 1};

/// Sides as the walker sees them on the screen.
constexpr int kLeft = -1;
constexpr int kStraight = 0;
constexpr int kRight = 1;

}  // namespace

/// A walker along an edge. It heads one of four ways and may veer by a pixel with each step.
struct ContourDrawing::TraceState {
  Point heading;
  int lastVeer = kStraight;

  /// The direction of the edge pixels that it can follow without turning.
  EdgeDirection axis() const {
    return heading.y == 0 ? EdgeDirection::kHorizontal : EdgeDirection::kVertical;
  }
  Point sideways(int side) const { return {-side * heading.y, side * heading.x}; }
  Point beside(Point point, int side) const {
    return {point.x + sideways(side).x, point.y + sideways(side).y};
  }
  Point ahead(Point point, int side) const {
    return beside({point.x + heading.x, point.y + heading.y}, side);
  }
};

void ContourDrawing::setSize(Size size) {
  EdgeDrawing::setSize(size);
  constexpr Point kMargin = contourDrawingBorder;
  const bool hasInside = size.width > 2 * (kMargin.x + 1) && size.height > 2 * (kMargin.y + 1);
  const Point last =
      hasInside ? Point(size.width - 1 - kMargin.x, size.height - 1 - kMargin.y) : zeroPoint;
  mBorder = Rect::fromCorners(kMargin, last);
}

void ContourDrawing::start(const Image* image, uint16_t scanInterval, uint16_t gradientThreshold,
                           uint16_t anchorThreshold) {
  mCentres.clear();
  mLabel = 1;
  prepare(image, scanInterval, gradientThreshold, anchorThreshold);
}

const ContourBuffer* ContourDrawing::getNextContour() {
  while (mLabel != 0) {
    const std::optional<Point> anchor = nextAnchor();
    if (!anchor) break;
    if (!isInsideBorder(*anchor)) {
      VOPA_LOG_ERROR(
          "ContourDrawing::getNextContour: anchor point (%d, %d) is not inside the drawing border "
          "((%d, %d)...(%d, %d)).\n",
          anchor->x, anchor->y, mBorder.left, mBorder.top, mBorder.right, mBorder.bottom);
      break;
    }
    if (traceContour(*anchor, mLabel++) && recordCentre()) return &mContour;
  }
  mLabel = 0;
  return nullptr;
}

/// The next anchor that no trace has passed.
std::optional<Point> ContourDrawing::nextAnchor() {
  while (mAnchorCursor < anchors().size()) {
    const Point anchor = anchors()[mAnchorCursor++];
    if (at(anchor).label == 0) return anchor;
  }
  return std::nullopt;
}

std::optional<ContourDrawing::TraceState> ContourDrawing::getStartStateByGradientDirection(
    EdgeDirection direction) {
  switch (direction) {
    case EdgeDirection::kHorizontal:
      return TraceState{kWest};
    case EdgeDirection::kVertical:
      return TraceState{kSouth};
  }
  VOPA_LOG_ERROR("Direction is wrong. State is undefined.\n");
  return std::nullopt;
}

/// Whether the trace has closed a loop, which is then the contour.
bool ContourDrawing::traceContour(Point anchor, uint16_t label) {
  mContour.clear();
  std::optional<TraceState> state = getStartStateByGradientDirection(at(anchor).direction);
  if (!state) return false;

  for (Point position = anchor; isInsideBorder(position); advance(*state, position)) {
    EdgePixel& pixel = at(position);
    if (pixel.label == label) {
      trimToLoop(position);
      return true;
    }
    if (pixel.magnitude == 0 || pixel.label != 0) return false;
    if (pixel.direction != state->axis()) {
      if (!hasRoomForRun()) return false;
      turn(*state, position);
    }
    pixel.label = label;
    mContour.push_back(position);
  }
  return false;
}

/// Steps to the strongest of the three pixels ahead. Ties go to the left.
void ContourDrawing::advance(TraceState& state, Point& position) {
  const auto magnitude = [&](int side) { return at(state.ahead(position, side)).magnitude; };
  state.lastVeer = kLeft;
  for (const int side : {kStraight, kRight}) {
    if (magnitude(side) > magnitude(state.lastVeer)) state.lastVeer = side;
  }
  position = state.ahead(position, state.lastVeer);
}

/// Turns the way it has just veered. Having come straight, it looks at the pixels on either side:
/// first for one that runs the new way, then for the stronger.
void ContourDrawing::turn(TraceState& state, Point position) {
  int side = state.lastVeer;
  if (side == kStraight) {
    const auto appeal = [&](int towards) {
      const EdgePixel& pixel = at(state.beside(position, towards));
      return std::pair(pixel.direction != state.axis(), pixel.magnitude);
    };
    side = appeal(kLeft) > appeal(kRight) ? kLeft : kRight;
  }
  state.heading = state.sideways(side);
}

/// Whether the longest straight run would still fit within the longest contour.
bool ContourDrawing::hasRoomForRun() const {
  const size_t longestContour = size_t{4} * (size().width + size().height);
  return mContour.size() + size().longerSide() <= longestContour;
}

bool ContourDrawing::isInsideBorder(Point point) const {
  return point.x > mBorder.left && point.x < mBorder.right && point.y > mBorder.top &&
         point.y < mBorder.bottom;
}

/// Drops the lead-in from the anchor to the loop.
void ContourDrawing::trimToLoop(Point start) {
  mContour.erase(mContour.begin(), std::find(mContour.begin(), mContour.end(), start));
}

/// Remembers the contour's centre; false if it is that of an earlier contour.
bool ContourDrawing::recordCentre() {
  constexpr int kSameCentre = 2;
  int64_t sumX = 0;
  int64_t sumY = 0;
  for (const Point point : mContour) {
    sumX += point.x;
    sumY += point.y;
  }
  const auto count = static_cast<int64_t>(mContour.size());
  const Point centre(static_cast<int>(sumX / count), static_cast<int>(sumY / count));

  const bool known = std::any_of(mCentres.begin(), mCentres.end(), [&](Point other) {
    return std::abs(other.x - centre.x) <= kSameCentre &&
           std::abs(other.y - centre.y) <= kSameCentre;
  });
  if (!known) mCentres.push_back(centre);
  return !known;
}

}  // namespace vopa
