#pragma once

#include <memory>

#include "vision/localization/objects/Figure.h"

namespace vopa {

/// An empty figure of the class with exactly that `typeName`: "Image", "Polyhedron" or
/// "TruncatedCone". Null for null and for any other name.
std::unique_ptr<Figure> createFigure(const char* typeName);

}  // namespace vopa
