#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "base/geometry/Surface.h"
#include "vision/localization/FrameDB.h"

namespace vopa {

class Figure;
class Mesh;

/// What a figure answers to a type name. Exactly one is set, and borrowed from that figure.
struct FigureAnswer {
  const Figure* figure = nullptr;    ///< For its class's `typeName`.
  const Surface* surface = nullptr;  ///< For Figure::kSurfaceTypeName.
  const Mesh* mesh = nullptr;        ///< For Mesh::typeName.
};

/// A model of an object's shape, built from stored frames. The figures of one object form a chain
/// in which each owns the next; the static operations take the chain's head, null when it is empty.
class Figure {
 public:
  /// Asks a figure of any class for the surface that it carries.
  static constexpr const char* kSurfaceTypeName = "Figure";

  Figure(const Figure&) = delete;
  Figure& operator=(const Figure&) = delete;
  virtual ~Figure();

  /// Replaces the shape by that of stored frame `id`. False, and nothing changes, when there is no
  /// such frame or no database.
  [[nodiscard]] virtual bool buildFromFrame(uint32_t /*id*/, const FrameDBPtr& /*db*/) {
    return false;
  }

  /// A copy of this figure alone, without its successors.
  virtual std::unique_ptr<Figure> clone() const = 0;

  /// Whether `name` is the `typeName` of this figure's class.
  bool isOfType(const char* name) const { return name && name == type(); }
  /// Whether the figure is or has something of that type name, which `out` receives if given.
  bool queryType(const char* name, FigureAnswer* out) const;

  /// No figure passes it.
  virtual bool reservedCheck() const { return false; }

  Figure* next() const { return mNext.get(); }

  /// Lets the figures from `first` on try buildFromFrame() until one succeeds.
  [[nodiscard]] static bool buildChainFromFrame(Figure* first, uint32_t id, const FrameDBPtr& db);
  /// The queryType() of the first figure that answers.
  static bool query(const Figure* first, const char* name, FigureAnswer* out);
  /// Puts `figure` at the end. False for null.
  static bool append(std::unique_ptr<Figure>& head, std::unique_ptr<Figure> figure);
  /// Takes `figure` out of the chain and hands it over alone. Null when it is not in the chain.
  static std::unique_ptr<Figure> remove(std::unique_ptr<Figure>& head, const Figure* figure);

 protected:
  Figure() = default;

 private:
  /// The class's `typeName`.
  virtual std::string_view type() const = 0;
  /// The answer to any other name.
  virtual bool queryPart(std::string_view name, FigureAnswer* out) const;
  virtual const Surface* carriedSurface() const { return nullptr; }

  /// The link that owns `figure`, or else the empty one at the end of the chain.
  static std::unique_ptr<Figure>& linkTo(std::unique_ptr<Figure>& head, const Figure* figure);

  std::unique_ptr<Figure> mNext;
};

}  // namespace vopa
