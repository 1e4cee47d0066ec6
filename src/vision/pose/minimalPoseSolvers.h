#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "base/math/Matrix4x4.h"
#include "vision/pose/Correspondence.h"

namespace vopa {

/// One direction in model coordinates and, with length 1, in camera coordinates.
struct PriorDirections {
  Vector3f model{0, 0, 1};
  Vector3f camera{0, 0, 1};
};

/// Room for the two distance triples that each root of a quartic can give.
using PoseCandidates = std::array<Matrix4x4, 8>;

/// The pose that takes the prior's model direction to its camera direction and two model points
/// onto their rays, which must have z = 1. That leaves a turn about the direction, whose half-angle
/// tangent solves a quadratic; of its roots the one that puts the model farther ahead is taken.
/// Writes only the rotation and the translation of `pose`, and nothing on failure.
[[nodiscard]] bool solvePoseTwoPoints(const Correspondence& a, const Correspondence& b,
                                      const PriorDirections& prior, Matrix4x4& pose);

/// The poses that take three model points onto their rays (the quartic of Fischler and Bolles,
/// 1981). The model's origin must see the triangle with the same orientation as the camera does.
/// Returns how many of `candidates` it filled.
///
/// With a positive `maxTranslation2`, `candidates[0]` is read as the prior pose: only cameras at a
/// smaller squared distance from its camera are kept, nearest first, and element 3 of each pose
/// holds that squared distance.
[[nodiscard]] size_t solvePoseMinimal(const Correspondence& a, const Correspondence& b,
                                      const Correspondence& c, PoseCandidates& candidates,
                                      float maxTranslation2);

/// The linear map of determinant 1 that takes the three `to` directions to their `from` directions.
/// It is not made orthogonal. None for directions that are nearly coplanar, or mirrored.
[[nodiscard]] std::optional<Matrix3x3> solveBearingPose(const Correspondence& a,
                                                        const Correspondence& b,
                                                        const Correspondence& c);

}  // namespace vopa
