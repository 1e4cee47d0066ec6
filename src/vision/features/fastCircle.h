#pragma once

#include <array>
#include <cstdint>

#include "base/geometry/Point.h"

namespace vopa {

inline constexpr int kFastRadius = 3;
inline constexpr int kFastCircleSize = 16;
inline constexpr int kMinFastArc = 9;
inline constexpr int kMaxFastArc = 12;

/// Sixteen positions that run once round a pixel.
using FastRing = std::array<Point, kFastCircleSize>;

/// The ring of the segment test. Positions i and i + 8 are opposite.
// clang-format off
inline constexpr FastRing kFastCircle = {{
    { 0,  3}, { 1,  3}, { 2,  2}, { 3,  1}, { 3, 0}, { 3, -1}, { 2, -2}, { 1, -3},
    { 0, -3}, {-1, -3}, {-2, -2}, {-3, -1}, {-3, 0}, {-3,  1}, {-2,  2}, {-1,  3}}};
// clang-format on

/// The positions of a ring as distances in bytes from its centre.
using CircleOffsets = std::array<int32_t, kFastCircleSize>;

CircleOffsets ringOffsets(const FastRing& ring, int stride);

inline CircleOffsets fastCircleOffsets(int stride) { return ringOffsets(kFastCircle, stride); }

/// Twice round the circle, so that any arc is a contiguous run.
std::array<int32_t, 2 * kFastCircleSize> fastCircleOffsetsWrapped(int stride);

/// The direction, in radians from the x axis towards the y axis, in which the circle about
/// `centre` is brightest. `offsets` are fastCircleOffsets().
float fastOrientation(const uint8_t* centre, const CircleOffsets& offsets);

/// Tells where the arc lies in a mask with one bit for each position of the circle: the first
/// position in the low four bits, the one after the last in the high four. 0 for a mask without a
/// long enough arc, 0x11 for the whole circle.
using FastArcTable = std::array<uint8_t, 1 << kFastCircleSize>;

/// The table for arcs of at least `arcLength`, held within 9 to 12. Each is built on first use,
/// from any thread, and never changes.
const FastArcTable& buildFastArcTable(int arcLength);

/// Writes which positions are darker and which are brighter than the centre by `threshold` or
/// more. Returns the table's entry for the brighter arc, or else for the darker; 0 for no corner.
uint8_t fastArcMasks(const FastArcTable& table, const uint8_t* centre, const CircleOffsets& offsets,
                     uint8_t threshold, uint16_t& darker, uint16_t& brighter);

}  // namespace vopa
