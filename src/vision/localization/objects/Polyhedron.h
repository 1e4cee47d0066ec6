#pragma once

#include <vector>

#include "base/geometry/PolygonSet.h"
#include "vision/localization/objects/Figure.h"
#include "vision/localization/objects/Mesh.h"

namespace vopa {

/// An object with one flat face for each of its stored frames, such as a box; each face lies
/// where Frame::setCameraPose() puts it. It answers no query for a surface. Asked for a Mesh, with
/// somewhere to put it, it calls buildMesh() if it has none; so unlike other figures it must not be
/// queried from two threads at once.
class Polyhedron final : public Figure {
 public:
  static constexpr const char* typeName = "Polyhedron";

  /// The texture is a column of square cells, one for each frame, in an image of 16-bit height.
  static constexpr int kTextureCellSide = 400;
  static constexpr size_t kMaxTexturedFrames = UINT16_MAX / kTextureCellSide;

  /// Takes the id of an object, not of a frame; an unknown one gives no faces. Discards the mesh,
  /// and holds the database until the next has its texture. False only without a database.
  [[nodiscard]] bool buildFromFrame(uint32_t objectId, const FrameDBPtr& db) override;
  /// Only the faces: the copy's mesh will have no texture.
  std::unique_ptr<Figure> clone() const override;

  /// Makes each face a fan of triangles, each in both windings, and while the database is held
  /// textures their fronts with the frames' images.
  ///
  /// False, with no mesh left, for more than kMaxTexturedFrames, when the database has removed or
  /// renumbered the frames since, and when one has no image that can be made a cell of RGBA32.
  [[nodiscard]] bool buildMesh() const;

  const PolygonSet& faces() const { return mFaces; }
  /// -1 until built.
  int32_t objectId() const { return mObjectId; }

 private:
  /// The frames that gave the faces.
  struct TextureSource {
    FrameDBPtr db;
    uint64_t generation = 0;
    std::vector<uint32_t> frameIds;
  };

  std::string_view type() const override { return typeName; }
  bool queryPart(std::string_view name, FigureAnswer* out) const override;
  bool addTexture(Mesh& mesh) const;

  PolygonSet mFaces;
  int32_t mObjectId = -1;
  mutable RefPtr<Mesh> mMesh;
  mutable TextureSource mSource;
};

}  // namespace vopa
