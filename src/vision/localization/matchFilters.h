#pragma once

#include <cstdint>
#include <span>

#include "vision/features/Keypoint.h"
#include "vision/localization/MatchSet.h"

/// Filters that thin out the matches of a query frame before a pose is estimated. Each changes
/// nothing but `storedNumber` and returns the number of matches that it accepts. Every match that
/// is not dropped must name one of `queryKeypoints` and a keypoint of its stored frame.
///
/// All but the first learn from the live matches what each stored frame has undergone, and then
/// judge the ones set aside as well: those that agree deliberately come back to life, and whatever
/// disagrees is dropped.

namespace vopa {

/// Keeps the nearest match of each stored keypoint, the earliest of equally near ones. The others
/// are set aside, or dropped with `hardReject`. Query keypoints of kind 5 may share their partner.
/// Stored keypoints are told apart by their `value`.
uint32_t oneToOneFilter(MatchSet& matches, std::span<const Keypoint> queryKeypoints,
                        bool hardReject);

/// Keep the matches in the three fullest neighbouring bins of their stored frame's histogram: of
/// the turn between the two keypoints, or of their change of scale in half octaves. Matches of a
/// frame id outside 0 to `groups` - 1 are passed over, and all unless `bins` lies in 3 to 32.
uint32_t rotationHistogramFilter(MatchSet& matches, std::span<const Keypoint> queryKeypoints,
                                 uint32_t groups, uint8_t bins);
uint32_t scaleHistogramFilter(MatchSet& matches, std::span<const Keypoint> queryKeypoints,
                              uint32_t groups, uint8_t bins);

/// Finds each stored frame's rotation from the pairs of matches whose connecting line turns and
/// stretches as their keypoints do, and keeps the matches that turn within 22.5 degrees of it.
/// Frames without a live match are passed over. Time and memory are quadratic in a frame's matches.
uint32_t geometricFilter(MatchSet& matches, std::span<const Keypoint> queryKeypoints);

}  // namespace vopa
