#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/core/Arena.h"
#include "base/core/RefPtr.h"
#include "vision/image/Image.h"

namespace vopa {

/// Textured triangles, in the flat arrays that a renderer takes. Make it with makeRef().
class Mesh final : public ArenaOwner, public RefCounted {
 public:
  static constexpr const char* typeName = "Mesh";

  /// x, y and z of each vertex.
  const std::vector<float>& vertices() const { return mVertices; }
  /// x, y and z of each vertex's normal, of any length.
  const std::vector<float>& normals() const { return mNormals; }
  /// Three vertex numbers for each triangle.
  const std::vector<uint32_t>& triangles() const { return mTriangles; }
  /// u and v of each texture coordinate, in fractions of the texture's sides from its top left.
  const std::vector<float>& texCoords() const { return mTexCoords; }
  /// Three texture coordinate numbers for each triangle. They mean nothing without a texture.
  const std::vector<uint32_t>& texTriangles() const { return mTexTriangles; }
  /// May be null.
  const ImagePtr& texture() const { return mTexture; }

  void addVertex(float x, float y, float z) { mVertices.insert(mVertices.end(), {x, y, z}); }
  void addNormal(float x, float y, float z) { mNormals.insert(mNormals.end(), {x, y, z}); }
  void addTriangle(uint32_t i, uint32_t j, uint32_t k) {
    mTriangles.insert(mTriangles.end(), {i, j, k});
  }
  void addTexCoord(float u, float v) { mTexCoords.insert(mTexCoords.end(), {u, v}); }
  void addTexTriangle(uint32_t i, uint32_t j, uint32_t k) {
    mTexTriangles.insert(mTexTriangles.end(), {i, j, k});
  }
  void setTexture(ImagePtr texture) { mTexture = std::move(texture); }

  /// The number of vertices. Unless it is null, `out` receives three floats for each.
  uint32_t copyVertices(float* out) const {
    if (out) std::copy(mVertices.begin(), mVertices.end(), out);
    return static_cast<uint32_t>(mVertices.size() / 3);
  }

 private:
  std::vector<float> mVertices;
  std::vector<float> mNormals;
  std::vector<uint32_t> mTriangles;
  std::vector<float> mTexCoords;
  std::vector<uint32_t> mTexTriangles;
  ImagePtr mTexture;
};

}  // namespace vopa
