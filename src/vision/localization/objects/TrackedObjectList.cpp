#include "vision/localization/objects/TrackedObjectList.h"

namespace vopa {

uint32_t TrackedObjectList::findOrCreate(uint32_t objectId) {
  for (uint32_t index = 0; index < size(); ++index) {
    TrackedObject& object = *mObjects[index];
    if (object.objectId == objectId && !object.active) {
      object.active = true;
      object.reservedValue = 1;
      return index;
    }
  }
  mObjects.push_back(std::make_unique<TrackedObject>(objectId, mPrototype.get()));
  return size() - 1;
}

void TrackedObjectList::clearWeights() {
  for (const auto& object : mObjects) {
    if (object->active) object->setWeight(0);
  }
}

}  // namespace vopa
