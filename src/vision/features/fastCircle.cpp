/*
 * Tests whether a pixel is a corner by comparing the sixteen pixels of a circle with its centre.
 * fastArcMasks packs the comparisons into two 16-bit masks, and a table from buildFastArcTable,
 * indexed by such a mask, tells at once whether and where a long enough arc lies. Offsets hold for
 * one stride, so an image with another stride needs its own.
 */
#include "vision/features/fastCircle.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace vopa {
namespace {

/// Fills itself in place, being too large to pass over a small stack.
struct ArcTable {
  FastArcTable entries = {};

  explicit ArcTable(int shortestArc) {
    for (int length = shortestArc; length < kFastCircleSize; ++length) addArcsOf(length);
    // A full circle has no clear position, so the loop above cannot produce its mask.
    entries.back() = 0x11;
  }

  /// An arc has a clear position at either end; those between the two may be anything.
  void addArcsOf(int length) {
    const unsigned arc = (1u << length) - 1;
    const int freePositions = std::max(kFastCircleSize - length - 2, 0);
    for (unsigned rest = 0; rest < 1u << freePositions; ++rest) {
      const auto mask = static_cast<uint16_t>(arc | rest << (length + 1));
      for (int start = 0; start < kFastCircleSize; ++start) {
        const int end = (start + length) % kFastCircleSize;
        // Nine positions from 10 on end before 19 % 16 = 3, which gives 0x3A. No arc yields 0
        // here, as start and end differ for lengths below 16.
        entries[std::rotl(mask, start)] = static_cast<uint8_t>(end << 4 | start);
      }
    }
  }
};

template <int ArcLength>
const FastArcTable& arcTable() {
  static const ArcTable table(ArcLength);
  return table.entries;
}

}  // namespace

CircleOffsets ringOffsets(const FastRing& ring, int stride) {
  CircleOffsets offsets;
  for (int i = 0; i < kFastCircleSize; ++i) offsets[i] = ring[i].y * stride + ring[i].x;
  return offsets;
}

std::array<int32_t, 2 * kFastCircleSize> fastCircleOffsetsWrapped(int stride) {
  const CircleOffsets once = fastCircleOffsets(stride);
  std::array<int32_t, 2 * kFastCircleSize> twice;
  for (size_t i = 0; i < twice.size(); ++i) twice[i] = once[i % kFastCircleSize];
  return twice;
}

float fastOrientation(const uint8_t* centre, const CircleOffsets& offsets) {
  int momentX = 0;
  int momentY = 0;
  for (int i = 0; i < kFastCircleSize; ++i) {
    momentX += kFastCircle[i].x * centre[offsets[i]];
    momentY += kFastCircle[i].y * centre[offsets[i]];
  }
  return std::atan2(static_cast<float>(momentY), static_cast<float>(momentX));
}

const FastArcTable& buildFastArcTable(int arcLength) {
  constexpr std::array kTables = {arcTable<9>, arcTable<10>, arcTable<11>, arcTable<12>};
  return kTables[std::clamp(arcLength, kMinFastArc, kMaxFastArc) - kMinFastArc]();
}

uint8_t fastArcMasks(const FastArcTable& table, const uint8_t* centre, const CircleOffsets& offsets,
                     uint8_t threshold, uint16_t& darker, uint16_t& brighter) {
  darker = 0;
  brighter = 0;
  for (int i = 0; i < kFastCircleSize; ++i) {
    const int difference = centre[offsets[i]] - *centre;
    if (difference <= -threshold) darker |= 1 << i;
    if (difference >= threshold) brighter |= 1 << i;
  }
  // Two separate arcs of nine would need 18 of the 16 positions, so with a threshold above 0 at
  // most one of the masks has an entry.
  return table[brighter] != 0 ? table[brighter] : table[darker];
}

}  // namespace vopa
