#pragma once

#include <array>
#include <span>

#include "base/math/Matrix4x4.h"
#include "vision/pose/Correspondence.h"

namespace vopa {

/// Below this depth an error is measured in the model's plane rather than in the image.
inline constexpr float kNearDepth = 1;

/// Where the refinement measures the error of a correspondence.
enum class ResidualKind {
  kImage,  ///< Between the ray and the projected model point, at depth 1.
  kPlane,  ///< Between the model point and where the ray meets the model's plane z = 1.
};

/// A small change of pose: the vector part of a quaternion with w = 1, which turns the rotation in
/// the camera's frame, and then the change of the translation.
using PoseStep = std::array<float, 6>;

/// One coordinate of an error with its derivatives by the elements of a PoseStep.
struct LinearisedResidual {
  float value;
  PoseStep gradient;
};

/// The x and the y error of a record under a pose.
std::array<LinearisedResidual, 2> linearise(ResidualKind kind, const Matrix4x4& pose,
                                            const Correspondence& record);

Matrix4x4 applyStep(const Matrix4x4& pose, const PoseStep& step);

/// Moves `pose` to the nearby minimum of the records' squared errors, by Levenberg-Marquardt. The
/// errors are those in the plane when most points start nearer than kNearDepth. True when their
/// mean ends below 0.001; `pose` is written either way, unless there are fewer than three records.
[[nodiscard]] bool refinePoseLM(std::span<const Correspondence> records, Matrix4x4& pose);

}  // namespace vopa
