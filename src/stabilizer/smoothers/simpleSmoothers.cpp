/*
 * Builds crops directly from the camera's steps, without a search. One smoother keeps the steps as
 * crop corners and shrinks the crop to suit them; the other two sum the steps into a path through
 * undoSteps() and move the crops against it. All of them finish in placeCrops(), which reads the
 * shifts and angles, so these must be final by then.
 */
#include "stabilizer/smoothers/simpleSmoothers.h"

#include "base/core/Logger.h"
#include "base/geometry/Rect.h"

namespace vopa {
namespace {

constexpr const char* kSource = "StableRectOptimizer.cpp";

/// Records with the angles of `in`, each shifted by minus the camera's way since the first one.
std::vector<SmoothingRecord> undoSteps(std::span<const SmoothingRecord> in) {
  std::vector<SmoothingRecord> out(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    out[i].angle = in[i].angle;
    if (i == 0) continue;
    // The first record stays at zero whatever its own step is. After that, x steps of 3 and 2 give
    // shifts of -3 and -5.
    out[i].setShift({out[i - 1].shiftX - in[i].shiftX, out[i - 1].shiftY - in[i].shiftY});
  }
  return out;
}

}  // namespace

NonSmoothing::NonSmoothing() {
  VOPA_LOG_INFO_AT(kSource, 34, __func__, "Used non-smoothing animation\n");
}

bool NonSmoothing::calculate(std::span<const SmoothingRecord> in, std::vector<SmoothingRecord>& out,
                             Vector2f& size) {
  if (!hasSize()) {
    VOPA_LOG_ERROR_AT(kSource, 43, __func__, "Zero image size\n");
    return false;
  }
  if (in.empty()) return false;

  out.assign(in.begin(), in.end());
  size = placeCrops(out, roomLeftBy(out));
  return true;
}

ToFirstFrameOptimizer::ToFirstFrameOptimizer() {
  VOPA_LOG_INFO_AT(kSource, 132, __func__, "Used ToFirstFrame smoothing\n");
}

bool ToFirstFrameOptimizer::calculate(std::span<const SmoothingRecord> in,
                                      std::vector<SmoothingRecord>& out, Vector2f& size) {
  if (!hasSize()) {
    VOPA_LOG_ERROR_AT(kSource, 141, __func__, "Zero image size\n");
    return false;
  }
  if (in.empty()) {
    VOPA_LOG_ERROR_AT(kSource, 147, __func__, "Empty input shifts\n");
    return false;
  }

  out = undoSteps(in);
  size = placeCrops(out, frameSize());
  return true;
}

ToCenterOptimizer::ToCenterOptimizer() {
  VOPA_LOG_INFO_AT(kSource, 166, __func__, "Used ToCenter smoothing\n");
}

bool ToCenterOptimizer::calculate(std::span<const SmoothingRecord> in,
                                  std::vector<SmoothingRecord>& out, Vector2f& size) {
  if (!hasSize()) {
    VOPA_LOG_ERROR_AT(kSource, 175, __func__, "Zero image size\n");
    return false;
  }
  if (in.empty()) {
    VOPA_LOG_ERROR_AT(kSource, 181, __func__, "Empty input shifts\n");
    return false;
  }

  // Deliberately, the steps stand for positions here: they only choose where the crops rest.
  const auto frameAt = [&](Point corner) { return Rect::fromPointAndSize(corner, frameSize()); };
  Rect common = frameAt(in.front().shift());
  for (const SmoothingRecord& record : in) common.intersect(frameAt(record.shift()));
  // Tested before `out` is written, because without a common area there is no centre to aim at.
  if (common.isEmpty()) return false;

  out = undoSteps(in);
  const Point target = common.centre();
  for (SmoothingRecord& record : out) {
    // Negating the summed shift gives back the camera's position. For a frame 100 wide and x steps
    // of 0 and 10, the target is 55 and the centres are 50 and 60, so the shifts become 5 and -5.
    const Point centre = frameAt({-record.shiftX, -record.shiftY}).centre();
    record.setShift({target.x - centre.x, target.y - centre.y});
  }
  size = placeCrops(out, frameSize());
  return true;
}

}  // namespace vopa
