/*
 * Manages a chain of figures through the links that own them, and answers type queries along it.
 * Building and querying walk from the head and stop at the first figure that succeeds, while
 * appending and removing both go through linkTo().
 */
#include "vision/localization/objects/Figure.h"

#include <utility>

namespace vopa {

// Link by link, so that a long chain does not become a deep recursion.
Figure::~Figure() {
  while (mNext) mNext = std::move(mNext->mNext);
}

bool Figure::queryType(const char* name, FigureAnswer* out) const {
  if (!name) return false;
  if (!isOfType(name)) return queryPart(name, out);
  if (out) *out = {.figure = this};
  return true;
}

bool Figure::queryPart(std::string_view name, FigureAnswer* out) const {
  const Surface* surface = name == kSurfaceTypeName ? carriedSurface() : nullptr;
  // Assigns the whole answer, which resets its other pointers; without a surface, `out` stays
  // untouched.
  if (surface && out) *out = {.surface = surface};
  return surface != nullptr;
}

bool Figure::buildChainFromFrame(Figure* first, uint32_t id, const FrameDBPtr& db) {
  for (Figure* figure = first; figure; figure = figure->next()) {
    if (figure->buildFromFrame(id, db)) return true;
  }
  return false;
}

bool Figure::query(const Figure* first, const char* name, FigureAnswer* out) {
  for (const Figure* figure = first; figure; figure = figure->next()) {
    if (figure->queryType(name, out)) return true;
  }
  return false;
}

bool Figure::append(std::unique_ptr<Figure>& head, std::unique_ptr<Figure> figure) {
  if (!figure) return false;
  // No filled link holds null, so this search runs on to the empty link at the end.
  linkTo(head, nullptr) = std::move(figure);
  return true;
}

std::unique_ptr<Figure> Figure::remove(std::unique_ptr<Figure>& head, const Figure* figure) {
  std::unique_ptr<Figure>& link = linkTo(head, figure);
  std::unique_ptr<Figure> removed = std::move(link);
  // With A, B, C and B removed, A's link takes over C and B is left without a successor.
  if (removed) link = std::move(removed->mNext);
  return removed;
}

std::unique_ptr<Figure>& Figure::linkTo(std::unique_ptr<Figure>& head, const Figure* figure) {
  std::unique_ptr<Figure>* link = &head;
  while (*link && link->get() != figure) link = &(*link)->mNext;
  return *link;
}

}  // namespace vopa
