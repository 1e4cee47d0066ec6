#include "vision/localization/objects/TruncatedCone.h"

#include <cmath>

#include "base/math/scalar.h"

namespace vopa {

bool TruncatedCone::buildFromFrame(uint32_t frameId, const FrameDBPtr& db) {
  const FramePtr frame = db ? db->acquireFrame(frameId) : nullptr;
  if (!frame || frame->outline().empty()) return false;

  // The outline lies at depth 1 about the optical axis, so one corner gives half of each side.
  const Vector3f& corner = frame->outline().points().front();
  const float radius = std::abs(corner.x / kPi);
  const float halfHeight = std::abs(corner.y);
  const auto worldToCylinder =
      RigidTransform::fromRotationTranslation(Matrix3x3::identity, {0, -halfHeight, -1 - radius});
  mSurface.set(worldToCylinder, radius, 2 * halfHeight, radius);
  return true;
}

std::unique_ptr<Figure> TruncatedCone::clone() const {
  auto copy = std::make_unique<TruncatedCone>();
  copy->mSurface = mSurface;
  return copy;
}

}  // namespace vopa
