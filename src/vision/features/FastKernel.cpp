// An arc's contrast is its smallest difference from the centre, and a pixel's is that of its best
// arc. Both the test and the score follow from this one number, which takes only minima and maxima
// and so is found for sixteen pixels at once, without a branch.

#include "vision/features/FastKernel.h"

#include <algorithm>
#include <array>
#include <bit>

#include "base/core/memory.h"

namespace vopa {
namespace {

constexpr uint32_t kTableTypeFactor = 16;
constexpr int kMaxScore = 254;

/// `Pixels` below is either this or a single uint8_t.
using PixelBlock = uint8_t __attribute__((vector_size(16)));

constexpr auto darkerOf = [](auto a, auto b) { return a < b ? a : b; };
constexpr auto brighterOf = [](auto a, auto b) { return a > b ? a : b; };

/// a - b, or 0 where that is negative.
template <class Pixels>
Pixels excess(Pixels a, Pixels b) {
  return static_cast<Pixels>(brighterOf(a, b) - b);
}

bool anyReaches(uint8_t value, uint8_t least) { return value >= least; }
bool anyReaches(PixelBlock values, uint8_t least) {
  const auto halves = std::bit_cast<std::array<uint64_t, 2>>(values >= least);
  return (halves[0] | halves[1]) != 0;
}

template <class Pixels>
using Circle = std::array<Pixels, kFastCircleSize>;

/// Combines what each position holds with what the one `Step` further on holds.
template <int Step, class Pixels, class Combine>
[[gnu::always_inline]] inline Circle<Pixels> extendArcs(const Circle<Pixels>& arcs,
                                                        Combine combine) {
  Circle<Pixels> longer;
  for (int i = 0; i < kFastCircleSize; ++i) {
    longer[i] = combine(arcs[i], arcs[(i + Step) % kFastCircleSize]);
  }
  return longer;
}

/// The `best`, over all arcs, of an arc's `worst` pixel.
template <int ArcLength, class Pixels, class Worst, class Best>
[[gnu::always_inline]] inline Pixels bestArc(const Circle<Pixels>& circle, Worst worst, Best best) {
  const auto eights = extendArcs<4>(extendArcs<2>(extendArcs<1>(circle, worst), worst), worst);
  const auto arcs = extendArcs<ArcLength - 8>(eights, worst);
  Pixels result = arcs[0];
  for (const Pixels& arc : arcs) result = best(result, arc);
  return result;
}

/// Two arcs of more than half the circle overlap, so at most one side is above 0.
template <class Pixels>
struct Contrast {
  Pixels brighter;
  Pixels darker;

  Pixels either() const { return brighterOf(brighter, darker); }
};

template <int ArcLength, class Pixels>
Contrast<Pixels> contrastAt(const uint8_t* centres, const CircleOffsets& offsets) {
  const auto centre = loadUnaligned<Pixels>(centres);
  Circle<Pixels> circle;
  for (int i = 0; i < kFastCircleSize; ++i) circle[i] = loadUnaligned<Pixels>(centres + offsets[i]);
  return {excess(bestArc<ArcLength>(circle, darkerOf, brighterOf), centre),
          excess(centre, bestArc<ArcLength>(circle, brighterOf, darkerOf))};
}

/// A cheap upper bound: every arc takes in north or south, and east or west.
template <class Pixels>
Contrast<Pixels> compassBound(const uint8_t* centres, const CircleOffsets& offsets) {
  const auto centre = loadUnaligned<Pixels>(centres);
  const auto south = loadUnaligned<Pixels>(centres + offsets[0]);
  const auto east = loadUnaligned<Pixels>(centres + offsets[4]);
  const auto north = loadUnaligned<Pixels>(centres + offsets[8]);
  const auto west = loadUnaligned<Pixels>(centres + offsets[12]);
  return {excess(darkerOf(brighterOf(north, south), brighterOf(east, west)), centre),
          excess(centre, brighterOf(darkerOf(north, south), darkerOf(east, west)))};
}

/// Appends the pixels of row `y` that reach `minContrast`, with their contrast as the score. The
/// row has at least one block's worth of pixels to test; the last block overlaps the one before.
template <int ArcLength, class Pixels>
void fastScanRow(const GrayRegion& region, int y, const CircleOffsets& offsets, uint8_t minContrast,
                 FastCandidates& candidates) {
  constexpr int kLanes = sizeof(Pixels);
  using Lanes = std::array<uint8_t, kLanes>;
  const uint8_t* row = region.origin + ptrdiff_t{y} * region.stride;
  const int end = region.width - kFastRadius;

  for (int next = kFastRadius; next < end; next += kLanes) {
    const int first = std::min(next, end - kLanes);
    if (!anyReaches(compassBound<Pixels>(row + first, offsets).either(), minContrast)) continue;
    const Contrast<Pixels> contrast = contrastAt<ArcLength, Pixels>(row + first, offsets);
    if (!anyReaches(contrast.either(), minContrast)) continue;

    // Every lane is written and only those that pass are counted, which spares a branch on each.
    const auto either = std::bit_cast<Lanes>(contrast.either());
    const auto brighter = std::bit_cast<Lanes>(contrast.brighter);
    std::array<uint8_t, kLanes> passed;
    int count = 0;
    for (int lane = next - first; lane < kLanes; ++lane) {
      passed[count] = static_cast<uint8_t>(lane);
      count += either[lane] >= minContrast;
    }
    for (const int lane : std::span(passed).first(count)) {
      candidates.push_back({static_cast<int16_t>(first + lane), static_cast<int16_t>(y),
                            either[lane], brighter[lane] != 0});
    }
  }
}

template <int ArcLength>
FastCandidates scanRows(const GrayRegion& region, uint8_t minContrast) {
  const bool holdsBlock = region.width - 2 * kFastRadius >= static_cast<int>(sizeof(PixelBlock));
  const auto scanRow =
      holdsBlock ? fastScanRow<ArcLength, PixelBlock> : fastScanRow<ArcLength, uint8_t>;
  const CircleOffsets offsets = fastCircleOffsets(region.stride);
  FastCandidates candidates;
  for (int y = kFastRadius; y < region.height - kFastRadius; ++y) {
    scanRow(region, y, offsets, minContrast, candidates);
  }
  return candidates;
}

Contrast<uint8_t> pixelContrast(int arcLength, const uint8_t* centre,
                                const CircleOffsets& offsets) {
  constexpr std::array kContrasts = {contrastAt<9, uint8_t>, contrastAt<10, uint8_t>,
                                     contrastAt<11, uint8_t>, contrastAt<12, uint8_t>};
  return kContrasts[arcLength - kMinFastArc](centre, offsets);
}

bool isArcLength(uint32_t length) { return length >= kMinFastArc && length <= kMaxFastArc; }

bool isType(uint32_t type) {
  return isArcLength(type) ||
         (type % kTableTypeFactor == 0 && isArcLength(type / kTableTypeFactor));
}

bool isScannableSide(int side) { return side > 2 * kFastRadius && side <= kMaxDetectionSide; }

FastCandidates unscored(FastCandidates candidates) {
  for (FastCandidate& candidate : candidates) candidate.score = 0;
  return candidates;
}

}  // namespace

FastKernel::FastKernel(uint32_t type) : mType(isType(type) ? type : kMinFastArc) {}

FastKernel FastKernel::table(int arcLength) {
  return FastKernel(kTableTypeFactor * std::clamp(arcLength, kMinFastArc, kMaxFastArc));
}

int FastKernel::arcLength() const {
  return static_cast<int>(isStrict() ? mType : mType / kTableTypeFactor);
}

uint8_t FastKernel::scoreOf(int contrast, uint8_t threshold) const {
  const int highestPassed = isStrict() ? contrast - 1 : contrast;
  return static_cast<uint8_t>(std::max<int>(std::min(highestPassed, kMaxScore), threshold));
}

FastCandidates FastKernel::scan(const GrayRegion& region, uint8_t threshold) const {
  const int minContrast = isStrict() ? threshold + 1 : std::max<int>(threshold, 1);
  if (!region.origin || !isScannableSide(region.width) || !isScannableSide(region.height) ||
      minContrast > UINT8_MAX) {
    return {};
  }

  constexpr std::array kScans = {scanRows<9>, scanRows<10>, scanRows<11>, scanRows<12>};
  FastCandidates candidates =
      kScans[arcLength() - kMinFastArc](region, static_cast<uint8_t>(minContrast));
  for (FastCandidate& candidate : candidates) candidate.score = scoreOf(candidate.score, threshold);
  return candidates;
}

FastCandidates FastKernel::findCorners(const GrayRegion& region, uint8_t threshold,
                                       FastSuppression suppression) const {
  FastCandidates candidates = scan(region, threshold);
  if (suppression == FastSuppression::kCluster) {
    fastClusterSuppression(candidates);
  } else {
    fastNonMaxSuppression(candidates);
  }
  return candidates;
}

uint8_t FastKernel::score(const uint8_t* centre, const CircleOffsets& offsets,
                          uint8_t threshold) const {
  return scoreOf(pixelContrast(arcLength(), centre, offsets).either(), threshold);
}

uint8_t FastKernel::brighterScore(const uint8_t* centre, const CircleOffsets& offsets,
                                  uint8_t threshold) const {
  return scoreOf(pixelContrast(arcLength(), centre, offsets).brighter, threshold);
}

uint8_t FastKernel::darkerScore(const uint8_t* centre, const CircleOffsets& offsets,
                                uint8_t threshold) const {
  return scoreOf(pixelContrast(arcLength(), centre, offsets).darker, threshold);
}

FastCandidates fastDetect(const GrayRegion& region, uint8_t threshold) {
  return unscored(FastKernel(9).scan(region, threshold));
}
FastCandidates fastDetect10(const GrayRegion& region, uint8_t threshold) {
  return unscored(FastKernel(10).scan(region, threshold));
}
FastCandidates fastDetect11(const GrayRegion& region, uint8_t threshold) {
  return unscored(FastKernel(11).scan(region, threshold));
}
FastCandidates fastDetect12(const GrayRegion& region, uint8_t threshold) {
  return unscored(FastKernel(12).scan(region, threshold));
}

uint8_t fastScoreTree(const uint8_t* centre, const CircleOffsets& offsets, uint8_t threshold) {
  return FastKernel(9).score(centre, offsets, threshold);
}
uint8_t fastScoreTree10(const uint8_t* centre, const CircleOffsets& offsets, uint8_t threshold) {
  return FastKernel(10).score(centre, offsets, threshold);
}
uint8_t fastScoreTree11(const uint8_t* centre, const CircleOffsets& offsets, uint8_t threshold) {
  return FastKernel(11).score(centre, offsets, threshold);
}
uint8_t fastScoreTree12(const uint8_t* centre, const CircleOffsets& offsets, uint8_t threshold) {
  return FastKernel(12).score(centre, offsets, threshold);
}

}  // namespace vopa
