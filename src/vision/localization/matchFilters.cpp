#include "vision/localization/matchFilters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "base/geometry/directions.h"
#include "vision/features/Frame.h"

namespace vopa {
namespace {

using Keypoints = std::span<const Keypoint>;

// Angles are in the unit of Keypoint::orientation.
constexpr int kTurn = kOrientationsPerTurn;
/// Rotations closer than this, 15 degrees, count as the same.
constexpr int kSameRotation = kTurn / 24;
/// How far, 22.5 degrees, a match may turn from its frame's rotation.
constexpr int kAcceptedDeviation = kTurn / 16;

constexpr float kMaxScaleDisagreement = 1.2f;
constexpr float kMaxStretchDisagreement = 3;

constexpr int8_t kKindThatMayShare = 5;
constexpr int kWindowBins = 3;
constexpr int kMaxBins = 32;

/// From 0 up to a turn.
int reduce(int angle) {
  const int remainder = angle % kTurn;
  return remainder < 0 ? remainder + kTurn : remainder;
}

/// The distance from 0 along the shorter way round.
int circularDistance(int angle) {
  const int reduced = reduce(angle);
  return std::min(reduced, kTurn - reduced);
}

/// The two keypoints of a match that is not dropped.
struct KeypointPair {
  const Keypoint& query;
  const Keypoint& stored;

  KeypointPair(const KeypointMatch& match, Keypoints queryKeypoints)
      : query(queryKeypoints[match.queryIndex]),
        stored(match.storedFrame->keypoints[std::abs(match.storedNumber) - 1]) {}

  int rotation() const { return reduce(query.orientation - stored.orientation); }
  float scaleRatio() const {
    return keypointScale(query.scaleCode) / keypointScale(stored.scaleCode);
  }
};

/// Makes the match live or drops it, and returns how many matches that accepts.
uint32_t settle(KeypointMatch& match, bool accepted) {
  match.storedNumber = accepted ? std::abs(match.storedNumber) : 0;
  return accepted ? 1 : 0;
}

/// Three neighbouring bins of a histogram.
struct Window {
  uint32_t mask = 0;  ///< Bit b stands for bin b.
  uint32_t total = 0;
};

/// Runs on into the first bins when it begins at one of the last two.
Window windowAt(std::span<const uint32_t> counts, size_t first) {
  Window window;
  for (size_t i = first; i < first + kWindowBins; ++i) {
    const size_t bin = i % counts.size();
    window.mask |= 1u << bin;
    window.total += counts[bin];
  }
  return window;
}

/// The first of the fullest. Empty counts give an empty window unless they are circular.
Window fullestWindow(std::span<const uint32_t> counts, bool circular) {
  const size_t bins = counts.size();
  Window best;
  if (circular) best = windowAt(counts, counts[1] >= counts[bins - 2] ? bins - 1 : bins - 2);
  for (size_t first = 0; first + kWindowBins <= bins; ++first) {
    if (const Window window = windowAt(counts, first); window.total > best.total) best = window;
  }
  return best;
}

template <class BinOf>
uint32_t histogramFilter(MatchSet& matches, Keypoints queryKeypoints, uint32_t groups, size_t bins,
                         bool circular, const BinOf& binOf) {
  if (bins < kWindowBins || bins > kMaxBins) return 0;
  const auto isJudged = [groups](const KeypointMatch& match) {
    return match.storedNumber != 0 && match.storedId >= 0 && std::cmp_less(match.storedId, groups);
  };

  std::vector<uint32_t> counts(groups * bins);
  for (const KeypointMatch& match : matches) {
    if (!isJudged(match) || !isLive(match)) continue;
    ++counts[match.storedId * bins + binOf(KeypointPair(match, queryKeypoints))];
  }

  std::vector<uint32_t> masks(groups);
  for (size_t group = 0; group < groups; ++group) {
    masks[group] = fullestWindow(std::span(counts).subspan(group * bins, bins), circular).mask;
  }

  uint32_t accepted = 0;
  for (KeypointMatch& match : matches) {
    if (!isJudged(match)) continue;
    const int bin = binOf(KeypointPair(match, queryKeypoints));
    accepted += settle(match, ((masks[match.storedId] >> bin) & 1) != 0);
  }
  return accepted;
}

/// What the test of a pair needs to know of one match.
struct MatchGeometry {
  int rotation;
  float scaleRatio;
  Point query;
  Point stored;
};

/// The frame's live matches by ascending rotation.
std::vector<MatchGeometry> geometryOf(const MatchSet& matches, Keypoints queryKeypoints,
                                      int32_t frameId) {
  std::vector<MatchGeometry> geometry;
  for (const KeypointMatch& match : matches) {
    if (!isLive(match) || match.storedId != frameId) continue;
    const KeypointPair pair(match, queryKeypoints);
    geometry.push_back(
        {pair.rotation(), pair.scaleRatio(), pair.query.position(), pair.stored.position()});
  }
  std::stable_sort(geometry.begin(), geometry.end(),
                   [](const auto& a, const auto& b) { return a.rotation < b.rotation; });
  return geometry;
}

/// False when either is 0, infinite or NaN.
bool withinFactor(float a, float b, float factor) { return a < factor * b && b < factor * a; }

int64_t dot(Point a, Point b) { return int64_t{a.x} * b.x + int64_t{a.y} * b.y; }
int64_t cross(Point a, Point b) { return int64_t{a.x} * b.y - int64_t{a.y} * b.x; }

/// How the line between two matches turns from the stored frame to the query, if it turns and
/// stretches as their keypoints do.
std::optional<int> pairRotation(const MatchGeometry& a, const MatchGeometry& b) {
  if (!withinFactor(a.scaleRatio, b.scaleRatio, kMaxScaleDisagreement)) return std::nullopt;

  const Point query(a.query.x - b.query.x, a.query.y - b.query.y);
  const Point stored(a.stored.x - b.stored.x, a.stored.y - b.stored.y);
  const auto querySquared = static_cast<float>(dot(query, query));
  const auto storedSquared = static_cast<float>(dot(stored, stored));
  // Deliberately the ratio of the squares: the wide tolerance is made for it.
  const float stretch = querySquared / storedSquared;
  if (!withinFactor(a.scaleRatio, stretch, kMaxStretchDisagreement) ||
      !withinFactor(b.scaleRatio, stretch, kMaxStretchDisagreement)) {
    return std::nullopt;
  }

  const float cosine =
      static_cast<float>(dot(query, stored)) / std::sqrt(querySquared * storedSquared);
  const auto angle = static_cast<int>(clampedAcos(cosine) * kOrientationsPerRadian);
  const int turn = cross(query, stored) > 0 ? -angle : angle;
  const int disagreement =
      circularDistance(turn - a.rotation) + circularDistance(turn - b.rotation);
  return disagreement < kSameRotation ? std::optional(reduce(turn)) : std::nullopt;
}

/// A sorted list of angles read round and round, each lap a turn further on.
template <class Angle>
int angleOnLap(size_t position, size_t count, const Angle& angleAt) {
  return position < count ? angleAt(position) : angleAt(position - count) + kTurn;
}

/// pairRotation() of every two matches that turn alike.
std::vector<uint16_t> pairRotations(std::span<const MatchGeometry> geometry) {
  const size_t count = geometry.size();
  const auto rotationAt = [geometry](size_t i) { return geometry[i].rotation; };
  std::vector<uint16_t> rotations;
  for (size_t i = 0; i < count; ++i) {
    const int limit = geometry[i].rotation + kSameRotation;
    for (size_t j = i + 1; angleOnLap(j, count, rotationAt) < limit; ++j) {
      if (const auto rotation = pairRotation(geometry[i], geometry[j < count ? j : j - count])) {
        rotations.push_back(static_cast<uint16_t>(*rotation));
      }
    }
  }
  return rotations;
}

/// A few hundred matches make tens of thousands of pairs, too many for a comparison sort.
void radixSort(std::vector<uint16_t>& values) {
  std::vector<uint16_t> sorted(values.size());
  for (const int shift : {0, 8}) {
    std::array<size_t, 256> next{};
    for (const uint16_t value : values) ++next[(value >> shift) & 0xFF];
    std::exclusive_scan(next.begin(), next.end(), next.begin(), size_t{0});
    for (const uint16_t value : values) sorted[next[(value >> shift) & 0xFF]++] = value;
    values.swap(sorted);
  }
}

/// The middle of the first longest run of angles that count as the same; 0 when no two do.
int modeOf(std::vector<uint16_t> angles) {
  radixSort(angles);
  const auto at = [&angles](size_t position) {
    return angleOnLap(position, angles.size(), [&angles](size_t i) -> int { return angles[i]; });
  };
  size_t longest = 1;
  int mode = 0;
  for (size_t first = 0, end = 0; first < angles.size(); ++first) {
    while (at(end) < at(first) + kSameRotation) ++end;
    if (end - first <= longest) continue;
    longest = end - first;
    mode = (at(first) + at(end - 1)) / 2;
  }
  return mode;
}

int dominantRotation(std::span<const MatchGeometry> geometry) {
  const bool anyTurns = std::any_of(geometry.begin(), geometry.end(), [](const auto& match) {
    return circularDistance(match.rotation) > 1;
  });
  return anyTurns ? modeOf(pairRotations(geometry)) : 0;
}

}  // namespace

uint32_t oneToOneFilter(MatchSet& matches, Keypoints queryKeypoints, bool hardReject) {
  std::unordered_map<uint32_t, KeypointMatch*> nearest(matches.size());
  uint32_t exempt = 0;
  for (KeypointMatch& match : matches) {
    if (!isLive(match)) continue;
    const KeypointPair pair(match, queryKeypoints);
    if (pair.query.kind == kKindThatMayShare) {
      ++exempt;
      continue;
    }

    const uint32_t key = (static_cast<uint32_t>(match.storedId) << 16) + pair.stored.value;
    const auto [entry, isFirst] = nearest.try_emplace(key, &match);
    if (isFirst) continue;
    KeypointMatch* loser = &match;
    if (match.distance < entry->second->distance) std::swap(loser, entry->second);
    loser->storedNumber = hardReject ? 0 : -loser->storedNumber;
  }
  return exempt + static_cast<uint32_t>(nearest.size());
}

uint32_t rotationHistogramFilter(MatchSet& matches, Keypoints queryKeypoints, uint32_t groups,
                                 uint8_t bins) {
  const auto binOf = [bins](const KeypointPair& pair) { return bins * pair.rotation() / kTurn; };
  return histogramFilter(matches, queryKeypoints, groups, bins, /*circular=*/true, binOf);
}

uint32_t scaleHistogramFilter(MatchSet& matches, Keypoints queryKeypoints, uint32_t groups,
                              uint8_t bins) {
  const auto binOf = [bins](const KeypointPair& pair) {
    constexpr int kCodesPerBin = kScaleCodesPerOctave / 2;
    const int unchanged = bins / 2 * kCodesPerBin;
    const int growth = pair.query.scaleCode - pair.stored.scaleCode;
    return std::clamp((unchanged + growth) / kCodesPerBin, 0, bins - 1);
  };
  return histogramFilter(matches, queryKeypoints, groups, bins, /*circular=*/false, binOf);
}

uint32_t geometricFilter(MatchSet& matches, Keypoints queryKeypoints) {
  std::set<int32_t> frameIds;
  for (const KeypointMatch& match : matches) {
    if (isLive(match) && match.storedId != -1) frameIds.insert(match.storedId);
  }

  uint32_t accepted = 0;
  for (const int32_t frameId : frameIds) {
    const int mode = dominantRotation(geometryOf(matches, queryKeypoints, frameId));
    for (KeypointMatch& match : matches) {
      if (match.storedNumber == 0 || match.storedId != frameId) continue;
      const int deviation = KeypointPair(match, queryKeypoints).rotation() - mode;
      accepted += settle(match, circularDistance(deviation) < kAcceptedDeviation);
    }
  }
  return accepted;
}

}  // namespace vopa
