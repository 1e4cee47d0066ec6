#include "stabilizer/smoothers/GroupNearestOptimizer.h"

#include <cmath>
#include <optional>

#include "base/core/Logger.h"
#include "base/geometry/InscribedRectFinder.h"
#include "base/geometry/Polygon.h"
#include "base/math/Matrix2x2.h"
#include "base/math/scalar.h"
#include "stabilizer/quadrangles.h"

// Lengths in this file are in units of the frame's longer side, from the centre of a frame. "The
// scene" is the coordinate system of the segment's first frame.

namespace vopa {
namespace {

/// The squared distance that the centres of one group may span, as a share of the frame's area.
constexpr float kGroupReach = 0.18f;
/// What is left of that reach once the camera is known to travel.
constexpr float kTravellingReach = 0.25f;
/// Frames leave a group a little before its reach is used up.
constexpr float kReachSlack = 0.998f;
/// Ten degrees: a sequence that ends turned further than this is no loop.
constexpr float kLargestLoopRoll = 0.17453294f;

constexpr float kCellsPerUnit = 200;
constexpr float kCellSide = 0.005f;
/// The share of the diagonal by which a corner moves inwards at a time.
constexpr float kFitStep = 0.0012f;
/// A side or an area below this is none.
constexpr float kDegenerate = 0.001f;

/// The frames from `first` to `last`, both included.
struct Group {
  size_t first = 0;
  size_t last = 0;
};

Matrix2x2 rotationBy(float angle) {
  return {std::cos(angle), std::sin(angle), -std::sin(angle), std::cos(angle)};
}

/// The rigid motion of which `count` in a row have the roll and the translation of `whole`.
Matrix3x3 evenShareOf(const Matrix3x3& whole, size_t count) {
  const float roll = rollOf(whole) / static_cast<float>(count);
  Matrix2x2 rotationSum;
  float angle = 0;
  for (size_t step = 0; step < count; ++step) {
    const Matrix2x2 rotation = rotationBy(angle);
    for (int i = 0; i < 4; ++i) rotationSum[i] += rotation[i];
    angle += roll;
  }
  const Vector2f shift = whole.row(2).dehomogenized() * rotationSum.inverse();
  const Matrix2x2 turn = rotationBy(roll);
  return {turn[0], turn[1], 0, turn[2], turn[3], 0, shift.x, shift.y, 1};
}

/// Where each frame of a segment lies in the scene.
class FramePlaces {
 public:
  FramePlaces(std::span<const SmoothingRecord> records, Vector2f halfSize)
      : mRecords(records), mHalfSize(halfSize), mToScene(records.size(), Matrix3x3::identity) {
    chainLinks(Matrix3x3::identity);
  }

  size_t count() const { return mToScene.size(); }

  float squaredDistance(size_t a, size_t b) const { return (centre(a) - centre(b)).squaredNorm(); }

  /// If the segment ends within `reach` of its start, spreads the error that the links gather on
  /// their way round the loop evenly over them.
  bool detectAndCloseLoop(float reach) {
    const Matrix3x3 lastToFirst = mToScene.back();
    if (!(squaredDistance(count() - 1, 0) < reach)) return false;
    if (std::abs(rollOf(lastToFirst)) >= kLargestLoopRoll) return false;
    const Matrix3x3 onceRound = mRecords.front().H * lastToFirst;
    chainLinks(evenShareOf(onceRound.inverseOrIdentity(), count()));
    return true;
  }

  Polygon commonPart(Group group) const {
    Polygon common = outline(group.last);
    for (size_t frame = group.first; frame < group.last; ++frame) common.clip(outline(frame));
    return common;
  }

  /// Brings the records' crops to `size` and from the scene into their frames' pixels. False when
  /// one of them has no extent.
  bool mapToFrames(std::span<SmoothingRecord> records, Vector2f size, float pixelsPerUnit) const {
    for (size_t frame = 0; frame < count(); ++frame) {
      Quadrangle& quad = records[frame].quad;
      const Vector2f sides = sidesOf(quad);
      if (sides.x < kDegenerate || sides.y < kDegenerate) return false;
      resizeAboutCentre(quad, sides, size);
      const Matrix3x3 sceneToFrame = mToScene[frame].inverseOrIdentity();
      moveCorners(quad, [&](Vector2f corner) {
        return (sceneToFrame.map(corner) + mHalfSize) * pixelsPerUnit;
      });
    }
    return true;
  }

 private:
  void chainLinks(const Matrix3x3& correction) {
    for (size_t frame = 1; frame < count(); ++frame) {
      mToScene[frame] = mRecords[frame].H * (mToScene[frame - 1] * correction);
    }
  }

  Vector2f centre(size_t frame) const { return mToScene[frame].row(2).dehomogenized(); }

  Polygon outline(size_t frame) const {
    const Matrix3x3& toScene = mToScene[frame];
    const auto [x, y] = mHalfSize;
    return {toScene.map({-x, -y}), toScene.map({-x, y}), toScene.map({x, y}), toScene.map({x, -y})};
  }

  std::span<const SmoothingRecord> mRecords;
  Vector2f mHalfSize;
  std::vector<Matrix3x3> mToScene;
};

/// Whether the camera leaves the first frame's reach. The last frame alone does not count.
bool travels(const FramePlaces& places, float reach) {
  for (size_t frame = 1; frame + 1 < places.count(); ++frame) {
    if (!(places.squaredDistance(frame, 0) <= reach)) return true;
  }
  return false;
}

/// A window that slides along the segment: it closes as a group whenever its last frame is out of
/// its first one's reach, and then drops the frames that are too far behind.
std::vector<Group> slidingGroups(const FramePlaces& places, float reach) {
  std::vector<Group> groups{{0, 0}};
  size_t first = 0;
  for (size_t last = 1; last < places.count(); ++last) {
    if (places.squaredDistance(last, first) <= reach && last + 1 < places.count()) continue;
    groups.push_back({first, last});
    while (first < last && places.squaredDistance(last, first) > kReachSlack * reach) ++first;
  }
  return groups;
}

Quadrangle boundingQuadrangle(const Polygon& polygon) {
  Vector2f least = polygon.points().front().dehomogenized();
  Vector2f most = least;
  for (const Vector3f& point : polygon.points()) {
    least = componentwise(least, point.dehomogenized(), minOf<float>);
    most = componentwise(most, point.dehomogenized(), maxOf<float>);
  }
  return quadrangleBetween(least, most);
}

/// A large upright rectangle in `polygon`, to within a cell of the grid on which it is searched.
Quadrangle inscribedRectangle(const Polygon& polygon, float aspect) {
  const Vector2f origin = cornerOf(boundingQuadrangle(polygon), 0);
  Vector<Point> cells(polygon.size());
  for (int i = 0; i < cells.size(); ++i) {
    const Vector2f cell = (polygon.points().rbegin()[i].dehomogenized() - origin) * kCellsPerUnit;
    cells[i] = {saturateCast<int16_t>(cell.x), saturateCast<int16_t>(cell.y)};
  }

  Rect rect;
  InscribedRectFinder(aspect, 0).solve(cells, rect);
  Quadrangle quad = quadrangleOf(rect);
  moveCorners(quad, [&](Vector2f cell) { return cell * kCellSide + origin; });
  return quad;
}

/// Moves each corner of the upright `quad` inwards, at least once, until it is in `polygon` or has
/// left all frames behind.
void shrinkInto(Quadrangle& quad, const Polygon& polygon) {
  const Quadrangle start = quad;
  for (int corner = 0; corner < kCornerCount; ++corner) {
    const Vector2f step =
        (cornerOf(start, oppositeCorner(corner)) - cornerOf(start, corner)) * kFitStep;
    const int inSameColumn = kCornerCount - 1 - corner;
    const int inSameRow = corner ^ 1;
    do {
      quad.x[inSameColumn] = quad.x[corner] += step.x;
      quad.y[inSameRow] = quad.y[corner] += step.y;
    } while (std::abs(quad.x[corner]) < 1 && std::abs(quad.y[corner]) < 1 &&
             !polygon.contains(cornerOf(quad, corner)));
  }
  quad.updateMeanRadius();
}

/// Shrinks `quad` into `polygon` and then to a positive `aspect`. Returns its sides.
Vector2f fitRectangle(Quadrangle& quad, const Polygon& polygon, float aspect) {
  shrinkInto(quad, polygon);
  const Vector2f sides = sidesOf(quad);
  const float excessHeight = sides.y * aspect / sides.x;
  Vector2f fitted = sides;
  if (excessHeight > 1.001f) fitted.y /= excessHeight;
  if (excessHeight > 0 && excessHeight < 0.999f) fitted.x *= excessHeight;
  if (fitted != sides) resizeAboutCentre(quad, sides, fitted);
  return fitted;
}

struct SceneCrop {
  Quadrangle quad;
  Vector2f sides;
};

/// The search may ignore `aspect`; the crop has it either way.
std::optional<SceneCrop> cropInside(const Polygon& common, float aspect, bool searchAnyAspect) {
  if (common.size() <= 2) {
    VOPA_LOG_ERROR_AT(__FILE__, 138, "calculate", "Degenerate commonPart %d vertices\n",
                      common.size());
    return std::nullopt;
  }
  Quadrangle quad = common.isRectangle() ? boundingQuadrangle(common)
                                         : inscribedRectangle(common, searchAnyAspect ? 0 : aspect);
  if (!(quad.updateArea() >= kDegenerate)) {
    VOPA_LOG_INFO_AT(__FILE__, 146, "calculate", "Degenerate rectangle\n");
    return std::nullopt;
  }
  const Vector2f sides = fitRectangle(quad, common, aspect);
  for (int corner = 0; corner < kCornerCount; ++corner) {
    if (!common.contains(cornerOf(quad, corner))) {
      VOPA_LOG_INFO_AT(__FILE__, 154, "calculate", "Can not correct inscribed rectangle\n");
      return std::nullopt;
    }
  }
  return SceneCrop{quad, sides};
}

}  // namespace

GroupNearestOptimizer::GroupNearestOptimizer(bool allowMotion) : mAllowMotion(allowMotion) {
  VOPA_LOG_INFO_AT(__FILE__, 32, __func__, "Used group nearest smoothing\n");
}

bool GroupNearestOptimizer::calculate(std::span<const SmoothingRecord> in,
                                      std::vector<SmoothingRecord>& out, Vector2f& size) {
  if (!hasSize()) {
    VOPA_LOG_ERROR_AT(__FILE__, 49, __func__, "Zero image size\n");
    return false;
  }
  if (in.empty()) return false;

  const Vector2f pixels = toVector(frameSize());
  const float maxSide = frameSize().longerSide();
  const float reach = pixels.x * pixels.y * kGroupReach / (maxSide * maxSide);
  FramePlaces places(in, pixels * 0.5f / maxSide);
  if (looping() && places.detectAndCloseLoop(reach)) {
    VOPA_LOG_INFO_AT(__FILE__, 71, __func__, "Loop detected.\n");
  }

  std::vector<Group> groups;
  if (!travels(places, reach)) {
    groups = {{0, in.size() - 1}};
  } else if (mAllowMotion) {
    groups = slidingGroups(places, reach * kTravellingReach);
  }

  out.assign(in.size(), {});
  Vector2f smallest = pixels / maxSide;
  bool motion = true;
  for (Group group : groups) {
    motion = group.last - group.first + 1 < in.size();
    const std::optional<SceneCrop> crop = cropInside(places.commonPart(group), aspect(), motion);
    if (!crop) return false;
    smallest = componentwise(smallest, crop->sides, minOf<float>);
    for (size_t frame = group.first; frame <= group.last; ++frame) out[frame].quad = crop->quad;
  }
  if (motion) VOPA_LOG_INFO_AT(__FILE__, 171, __func__, "Motion detected.\n");

  if (places.mapToFrames(out, smallest, maxSide)) {
    size = smallest * maxSide;
  } else {
    out.assign(in.size(), {});
    size = {};
  }
  return true;
}

}  // namespace vopa
