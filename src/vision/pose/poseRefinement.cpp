#include "vision/pose/poseRefinement.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "base/geometry/Quaternion.h"
#include "base/math/LU.h"

namespace vopa {
namespace {

constexpr int kParameters = std::tuple_size_v<PoseStep>;
constexpr size_t kMinRecords = 3;
constexpr float kInitialDamping = 0.01f;
constexpr float kMaxMeanCost = 0.001f;

/// For each record: a relative gain below this is a stall.
constexpr float kMinGain = 1e-6f;

/// The quaternion (v, 1) turns a vector u by 2 v x u, to first order.
LinearisedResidual linearised(float value, const Vector3f& byTurn, const Vector3f& byShift) {
  return {value, {2 * byTurn.x, 2 * byTurn.y, 2 * byTurn.z, byShift.x, byShift.y, byShift.z}};
}

std::array<LinearisedResidual, 2> lineariseInImage(const Matrix4x4& pose,
                                                   const Correspondence& record) {
  const Vector3f turned = record.from * pose.rotation();
  const Vector3f inCamera = turned + pose.translation();
  const Vector2f image = inCamera.dehomogenized();
  const Vector3f xByPoint = Vector3f{1, 0, -image.x} / inCamera.z;
  const Vector3f yByPoint = Vector3f{0, 1, -image.y} / inCamera.z;
  return {linearised(image.x - record.to.x, cross3(turned, xByPoint), xByPoint),
          linearised(image.y - record.to.y, cross3(turned, yByPoint), yByPoint)};
}

std::array<LinearisedResidual, 2> lineariseInPlane(const Matrix4x4& pose,
                                                   const Correspondence& record) {
  const Matrix3x3 axes = pose.rotation();
  const Vector3f normal = axes.row(2);
  const Vector3f ray = homogeneous(record.to.xy());
  const float approach = dot3(ray, normal);
  const float depth = (dot3(pose.translation(), normal) + 1) / approach;
  const Vector3f hit = depth * ray - pose.translation();

  const auto along = [&](int i) {
    // The hit slides along the ray to stay in the plane.
    const Vector3f byHit = axes.row(i) - dot3(ray, axes.row(i)) / approach * normal;
    return linearised(dot3(hit, axes.row(i)) - record.from[i], cross3(byHit, hit), -byHit);
  };
  return {along(0), along(1)};
}

ResidualKind chooseKind(std::span<const Correspondence> records, const Matrix4x4& pose) {
  const auto near =
      std::count_if(records.begin(), records.end(), [&](const Correspondence& record) {
        return (homogeneous(record.from) * pose).z < kNearDepth;
      });
  return 2 * near > std::ssize(records) ? ResidualKind::kPlane : ResidualKind::kImage;
}

/// More records make a step costlier and its outcome more reliable.
int allowedStalls(size_t recordCount) { return recordCount < 16 ? 3 : recordCount < 32 ? 2 : 1; }

float costOf(ResidualKind kind, std::span<const Correspondence> records, const Matrix4x4& pose) {
  float cost = 0;
  for (const Correspondence& record : records) {
    for (const LinearisedResidual& error : linearise(kind, pose, record)) {
      cost += error.value * error.value;
    }
  }
  return cost;
}

/// The Gauss-Newton system at one pose.
class NormalEquations {
 public:
  NormalEquations(ResidualKind kind, std::span<const Correspondence> records,
                  const Matrix4x4& pose) {
    for (const Correspondence& record : records) {
      for (const LinearisedResidual& error : linearise(kind, pose, record)) add(error);
    }
  }

  /// Leaves `step` alone when the damped system is singular.
  void solve(float damping, PoseStep& step) {
    std::array<float, size_t{kParameters}* kParameters> damped = mHessian;
    for (int i = 0; i < kParameters; ++i) damped[i * kParameters + i] += damping;
    LUP solver;
    Vector<float> solution;
    if (solver.decompose(Matrix<float>(damped.data(), kParameters, kParameters)) &&
        solver.solve(Vector<float>(mDescent.data(), kParameters), solution)) {
      std::copy_n(solution.data(), kParameters, step.begin());
    }
  }

 private:
  void add(const LinearisedResidual& error) {
    for (int i = 0; i < kParameters; ++i) {
      mDescent[i] -= error.gradient[i] * error.value;
      for (int j = 0; j < kParameters; ++j) {
        mHessian[i * kParameters + j] += error.gradient[i] * error.gradient[j];
      }
    }
  }

  std::array<float, size_t{kParameters} * kParameters> mHessian{};
  PoseStep mDescent{};
};

}  // namespace

std::array<LinearisedResidual, 2> linearise(ResidualKind kind, const Matrix4x4& pose,
                                            const Correspondence& record) {
  return kind == ResidualKind::kImage ? lineariseInImage(pose, record)
                                      : lineariseInPlane(pose, record);
}

Matrix4x4 applyStep(const Matrix4x4& pose, const PoseStep& step) {
  Quaternion turn;
  turn.set(true, step[0], step[1], step[2], 1);
  return Matrix4x4::fromRotationTranslation(
      pose.rotation() * turn.toRotation(),
      pose.translation() + Vector3f{step[3], step[4], step[5]});
}

bool refinePoseLM(std::span<const Correspondence> records, Matrix4x4& pose) {
  if (records.size() < kMinRecords) return false;
  pose = Matrix4x4::fromRotationTranslation(pose.rotation(), pose.translation());
  const auto count = static_cast<float>(records.size());
  const ResidualKind kind = chooseKind(records, pose);

  float cost = costOf(kind, records, pose);
  NormalEquations equations(kind, records, pose);
  float damping = kInitialDamping;
  PoseStep step{};
  for (int stalls = 0; stalls < allowedStalls(records.size());) {
    equations.solve(damping, step);
    const Matrix4x4 trial = applyStep(pose, step);
    const float trialCost = costOf(kind, records, trial);
    if (trialCost < cost) {
      if (1 - trialCost / cost < count * kMinGain) ++stalls;
      pose = trial;
      cost = trialCost;
      equations = NormalEquations(kind, records, pose);
      damping *= 0.1f;
    } else {
      stalls = std::abs(trialCost - cost) < 1e-30f ? stalls + 1 : 0;
      if (damping <= 0 || std::isinf(damping)) break;
      damping *= 10;
    }
  }
  return cost / count < kMaxMeanCost;
}

}  // namespace vopa
