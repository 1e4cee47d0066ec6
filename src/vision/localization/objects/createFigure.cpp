#include "vision/localization/objects/createFigure.h"

#include <string_view>

#include "vision/localization/objects/ImageFigure.h"
#include "vision/localization/objects/Polyhedron.h"
#include "vision/localization/objects/TruncatedCone.h"

namespace vopa {

std::unique_ptr<Figure> createFigure(const char* typeName) {
  const std::string_view name = typeName ? typeName : "";
  if (name == ImageFigure::typeName) return std::make_unique<ImageFigure>();
  if (name == Polyhedron::typeName) return std::make_unique<Polyhedron>();
  if (name == TruncatedCone::typeName) return std::make_unique<TruncatedCone>();
  return nullptr;
}

}  // namespace vopa
