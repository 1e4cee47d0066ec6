#include "vision/localization/objects/TrackedObject.h"

#include <utility>

namespace vopa {

void TrackedObject::setPose(const RigidTransform& pose, float weight) {
  mPose = pose;
  mWeight = weight;
}

Figure* TrackedObject::addFigure(std::unique_ptr<Figure> figure) {
  Figure* added = figure.get();
  Figure::append(mFigures, std::move(figure));
  return added;
}

std::unique_ptr<Figure> TrackedObject::removeFigure(const Figure* figure) {
  return Figure::remove(mFigures, figure);
}

Figure* TrackedObject::findFigure(const char* typeName) const {
  Figure* figure = figures();
  while (figure && !figure->isOfType(typeName)) figure = figure->next();
  return figure;
}

bool TrackedObject::findFigure(const char* typeName, FigureAnswer* out) const {
  return Figure::query(figures(), typeName, out);
}

}  // namespace vopa
