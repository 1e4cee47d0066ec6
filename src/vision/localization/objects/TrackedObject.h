#pragma once

#include <cstdint>
#include <memory>

#include "base/geometry/RigidTransform.h"
#include "vision/localization/objects/Figure.h"
#include "vision/localization/objects/PoseModel.h"

namespace vopa {

/// One sighting of a stored object, as it is recognised and followed from frame to frame.
class TrackedObject {
 public:
  /// The object's id in the frame database.
  uint32_t objectId;
  /// Of the estimate by which it was last recognised.
  uint32_t correspondenceCount = 0;
  /// For the caller to count up; recognition resets it.
  uint32_t idleCount = 0;
  /// The caller clears it to stop the tracking and to free this record for a later sighting.
  bool active = true;
  /// For the caller's use; 1 once the record has been reactivated.
  float reservedValue = 0;

  /// `prototype` may be null.
  TrackedObject(uint32_t id, const PoseModelPair* prototype)
      : objectId(id), mModels(prototype ? prototype->clone() : nullptr) {}

  /// From the object to the camera.
  const RigidTransform& pose() const { return mPose; }
  /// The quality of the pose, from 0 to 1.
  float weight() const { return mWeight; }
  void setPose(const RigidTransform& pose, float weight);
  void setWeight(float weight) { mWeight = weight; }

  /// TrackedObjectList::direction() in the object's own coordinates.
  Vector3f& direction() { return mDirection; }
  const Vector3f& direction() const { return mDirection; }

  /// The clone of the prototype, for the caller to feed; null without one.
  PoseModelPair* models() const { return mModels.get(); }

  /// The head of the chain of figures; null while there is none.
  Figure* figures() const { return mFigures.get(); }
  /// Puts `figure` at the end of the chain and returns it. Null adds nothing.
  Figure* addFigure(std::unique_ptr<Figure> figure);
  /// Hands the figure over; null when it is not in the chain.
  std::unique_ptr<Figure> removeFigure(const Figure* figure);
  /// The first figure of the class with that `typeName`, or null.
  Figure* findFigure(const char* typeName) const;
  /// Figure::query() of the chain, which also finds the figures' surfaces and meshes.
  bool findFigure(const char* typeName, FigureAnswer* out) const;

 private:
  RigidTransform mPose;
  float mWeight = 0;
  Vector3f mDirection = {0, 0, 1};
  std::unique_ptr<PoseModelPair> mModels;
  std::unique_ptr<Figure> mFigures;
};

}  // namespace vopa
