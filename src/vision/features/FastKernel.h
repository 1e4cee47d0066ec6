#pragma once

#include <cstdint>

#include "vision/features/FastCandidate.h"
#include "vision/features/fastCircle.h"

namespace vopa {

/// Positions are 16-bit, so nothing is detected in an image with a longer side than this.
inline constexpr int kMaxDetectionSide = 32767;

/// A borrowed rectangle of gray pixels whose rows are `stride` bytes apart.
struct GrayRegion {
  const uint8_t* origin = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
};

/// How the candidates that crowd round one corner are thinned out.
enum class FastSuppression : uint32_t {
  kNonMaximum = 0,  ///< fastNonMaxSuppression()
  kCluster = 1,     ///< fastClusterSuppression()
};

/// The FAST segment test: a pixel is a corner when a long enough arc of the circle around it is all
/// brighter, or all darker, than itself by a threshold. Holds no state but its type.
class FastKernel {
 public:
  /// The types 9 to 12 ask for an arc of that length that differs by more than the threshold. The
  /// table types, 16 times the length, accept the threshold itself too. Any other type means 9.
  explicit FastKernel(uint32_t type);
  static FastKernel table(int arcLength);

  uint32_t type() const { return mType; }

  /// The scored candidates among the pixels whose circle lies inside `region`, in row-major order.
  /// The table types take a threshold of 0 as 1, for a pixel cannot be both brighter and darker.
  FastCandidates scan(const GrayRegion& region, uint8_t threshold) const;

  /// scan(), thinned out.
  FastCandidates findCorners(const GrayRegion& region, uint8_t threshold,
                             FastSuppression suppression) const;

  /// The highest threshold up to 254 at which the pixel passes, but no less than `threshold`.
  uint8_t score(const uint8_t* centre, const CircleOffsets& offsets, uint8_t threshold) const;
  /// The same for the arcs of one side only.
  uint8_t brighterScore(const uint8_t* centre, const CircleOffsets& offsets,
                        uint8_t threshold) const;
  uint8_t darkerScore(const uint8_t* centre, const CircleOffsets& offsets, uint8_t threshold) const;

 private:
  bool isStrict() const { return mType <= kMaxFastArc; }
  int arcLength() const;
  uint8_t scoreOf(int contrast, uint8_t threshold) const;

  uint32_t mType;
};

/// The strict test for arcs of 9 to 12. The candidates' scores are left 0.
FastCandidates fastDetect(const GrayRegion& region, uint8_t threshold);
FastCandidates fastDetect10(const GrayRegion& region, uint8_t threshold);
FastCandidates fastDetect11(const GrayRegion& region, uint8_t threshold);
FastCandidates fastDetect12(const GrayRegion& region, uint8_t threshold);

/// The scores of the strict test for arcs of 9 to 12.
uint8_t fastScoreTree(const uint8_t* centre, const CircleOffsets& offsets, uint8_t threshold);
uint8_t fastScoreTree10(const uint8_t* centre, const CircleOffsets& offsets, uint8_t threshold);
uint8_t fastScoreTree11(const uint8_t* centre, const CircleOffsets& offsets, uint8_t threshold);
uint8_t fastScoreTree12(const uint8_t* centre, const CircleOffsets& offsets, uint8_t threshold);

/// The scores of the table test.
template <int ArcLength>
uint8_t fastCornerScore(const uint8_t* centre, const CircleOffsets& offsets, uint8_t threshold) {
  return FastKernel::table(ArcLength).score(centre, offsets, threshold);
}
template <int ArcLength>
uint8_t fastBrighterScore(const uint8_t* centre, const CircleOffsets& offsets, uint8_t threshold) {
  return FastKernel::table(ArcLength).brighterScore(centre, offsets, threshold);
}
template <int ArcLength>
uint8_t fastDarkerScore(const uint8_t* centre, const CircleOffsets& offsets, uint8_t threshold) {
  return FastKernel::table(ArcLength).darkerScore(centre, offsets, threshold);
}

}  // namespace vopa
