#pragma once

#include <span>

#include "base/geometry/Size.h"
#include "stabilizer/FrameRecord.h"
#include "stabilizer/smoothers/StableRectOptimizer.h"

/// The steps that take a sequence from its links to its crops.
namespace vopa {

/// When frame 0 is linked and exactly one other link is broken, sets that link to what brings the
/// way round the sequence back to its start.
void closeLoop(std::span<FrameRecord> frames);

/// Cuts the sequence, which is not empty, at its broken links and gives every frame the crop that
/// `smoother` chooses for it, constrained to the frame. Where the smoother fails, a segment keeps
/// its whole frames. Returns the size of each crop.
[[nodiscard]] std::vector<Vector2f> cropSegments(std::span<FrameRecord> frames, Size frameSize,
                                                 StableRectOptimizer& smoother);

/// Pulls each corner that lies outside the frame into it, by shrinking `quad` about the opposite
/// corner, and shrinks `size` alike. Where that cannot be done `size` becomes zero.
void constrainQuadrangleToImage(Quadrangle& quad, Vector2f& size, Size frameSize);

/// Shrinks every crop about its centre from its entry of `sizes` to the smallest width and height
/// among them, and returns that size. If it is below a quarter of the frame's area, every crop
/// becomes the whole frame instead.
[[nodiscard]] Size quadrangleSizeNormalisation(std::span<FrameRecord> frames,
                                               std::span<const Vector2f> sizes, Size frameSize);

}  // namespace vopa
