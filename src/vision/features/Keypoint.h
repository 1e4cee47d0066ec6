#pragma once

#include <cstdint>
#include <span>

#include "base/geometry/Point.h"

namespace vopa {

struct DescriptorBuffer;

/// Scales are stored as logarithms: `kUnitScaleCode + kScaleCodesPerOctave * log2(scale)`.
inline constexpr int kScaleCodesPerOctave = 1024;
inline constexpr int kUnitScaleCode = 6 * kScaleCodesPerOctave;

/// Orientations are stored in ten-thousandths of a radian.
inline constexpr int kOrientationsPerRadian = 10000;
inline constexpr int kOrientationsPerTurn = 62832;

/// One detected feature. It owns nothing.
struct Keypoint {
  /// The values of `kind` that detection and description give.
  static constexpr int8_t kUndescribed = -1;
  static constexpr int8_t kDarkerArc = 0;
  static constexpr int8_t kBrighterArc = 1;

  /// Pixels of the image that was handed to the detector, whichever layer showed the feature.
  int16_t x = 0;
  int16_t y = 0;
  /// From the x axis towards the y axis, within half a turn either way; see orientationCode().
  int16_t orientation = 0;
  /// See keypointScale(). The default is a scale of 1/32.
  uint16_t scaleCode = kScaleCodesPerOctave;
  /// For the owner's use; detectors leave 0.
  uint16_t value = 0;
  /// The corner's strength, 0 to 255.
  int16_t score = -1;
  /// A strength for detectors whose measure is no integer.
  float response = -1;
  /// The stored frame that the keypoint belongs to or was matched with; -1 for none.
  int32_t id = -1;
  /// The pyramid layer with the best score, where the detector follows a corner through them.
  uint8_t layer = 0;
  /// Only keypoints of one kind can match.
  int8_t kind = kDarkerArc;
  /// Lives in the arena of the keypoint's frame.
  DescriptorBuffer* descriptor = nullptr;

  Keypoint() = default;
  Keypoint(Point point, uint16_t ownerValue) : x(point.x), y(point.y), value(ownerValue) {}

  Point position() const { return {x, y}; }
  void setDescriptor(DescriptorBuffer* buffer) { descriptor = buffer; }

  /// How much a keypoint of this kind counts as evidence; 0 for an undescribed or unknown kind.
  uint32_t weight() const;
};

/// The scale of every code, 2^(code / 1024 - 6). Built on first use, from any thread.
std::span<const float, 65536> keypointScaleTable();

inline float keypointScale(uint16_t scaleCode) { return keypointScaleTable()[scaleCode]; }

/// The code nearest to `scale`, held within 0 to 65535.
uint16_t keypointScaleCode(float scale);

/// The stored form of an angle in radians between -pi and pi.
int16_t orientationCode(float angle);

}  // namespace vopa
