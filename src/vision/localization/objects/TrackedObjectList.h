#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "vision/localization/objects/TrackedObject.h"

namespace vopa {

/// The objects that a caller tracks. An object keeps its index and its address for the list's life.
class TrackedObjectList {
 public:
  /// Every object gets a clone of `prototype`, if there is one.
  explicit TrackedObjectList(std::unique_ptr<const PoseModelPair> prototype = nullptr)
      : mPrototype(std::move(prototype)) {}

  uint32_t size() const { return static_cast<uint32_t>(mObjects.size()); }
  /// `index` must be below size().
  TrackedObject& operator[](uint32_t index) { return *mObjects[index]; }
  const TrackedObject& operator[](uint32_t index) const { return *mObjects[index]; }

  /// The index of the first inactive object with that id, now active again, or else of a new one.
  /// An active one is deliberately passed over: a scene can hold several objects that look alike.
  uint32_t findOrCreate(uint32_t objectId);
  /// Sets the weight of every active object to 0.
  void clearWeights();

  /// A direction known in the camera's coordinates, such as gravity: the prior of pose estimates.
  Vector3f& direction() { return mDirection; }
  const Vector3f& direction() const { return mDirection; }

 private:
  std::vector<std::unique_ptr<TrackedObject>> mObjects;
  Vector3f mDirection = {0, 0, 1};
  std::unique_ptr<const PoseModelPair> mPrototype;
};

}  // namespace vopa
