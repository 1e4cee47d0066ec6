#include "vision/localization/objects/Polyhedron.h"

#include <cstring>
#include <utility>

namespace vopa {
namespace {

constexpr int kCellSide = Polyhedron::kTextureCellSide;
constexpr size_t kPixelBytes = 4;
constexpr size_t kCellRowBytes = kCellSide * kPixelBytes;
constexpr size_t kCellBytes = kCellSide * kCellRowBytes;

/// With three vertices of its own. The front takes the texture coordinates with the same numbers,
/// the back a single one.
void addTwoSidedTriangle(Mesh& mesh, const Vector3f& a, const Vector3f& b, const Vector3f& c) {
  const uint32_t first = mesh.copyVertices(nullptr);
  const Vector3f normal = cross3(c - b, b - a);
  for (const Vector3f& vertex : {a, b, c}) {
    mesh.addVertex(vertex.x, vertex.y, vertex.z);
    mesh.addNormal(normal.x, normal.y, normal.z);
  }
  mesh.addTriangle(first, first + 2, first + 1);
  mesh.addTexTriangle(first, first + 2, first + 1);
  mesh.addTriangle(first, first + 1, first + 2);
  mesh.addTexTriangle(0, 0, 0);
}

void addFan(Mesh& mesh, const PolygonSet::Face& face) {
  const RigidTransform faceToWorld = face.transform.inverse();
  const std::span<const Vector3f> corners = face.polygon.points();
  for (size_t i = 1; i + 1 < corners.size(); ++i) {
    addTwoSidedTriangle(mesh, faceToWorld.apply(corners[0]), faceToWorld.apply(corners[i]),
                        faceToWorld.apply(corners[i + 1]));
  }
}

/// The frame's image in RGBA32 and no larger than a cell; null when that cannot be had.
ImagePtr cellImage(const FramePtr& frame) {
  ImagePtr image = frame ? frame->image() : nullptr;
  if (image && image->size().longerSide() > kCellSide) {
    image = image->rescaled(kCellSide, kCellSide, AspectMode::kFit);
  }
  if (image && image->format() != media::FORMAT_RGBA32) {
    image = image->converted(media::FORMAT_RGBA32);
  }
  return image && image->data() ? image : nullptr;
}

/// Into the top left of the cell, with transparent black around it.
void fillCell(uint8_t* cell, const Image& image) {
  std::memset(cell, 0, kCellBytes);
  const size_t rowBytes = image.width() * kPixelBytes;
  for (int y = 0; y < image.height(); ++y) {
    std::memcpy(cell + y * kCellRowBytes, image.data() + y * rowBytes, rowBytes);
  }
}

/// The corners of an image in its cell, in the order of the fan of a frame's outline.
void addCellCoordinates(Mesh& mesh, Size size, int cell, int cellCount) {
  const float top = static_cast<float>(cell) / static_cast<float>(cellCount);
  const float right = static_cast<float>(size.width) / kCellSide;
  const float bottom =
      top + static_cast<float>(size.height) / static_cast<float>(kCellSide * cellCount);
  mesh.addTexCoord(0, top);
  mesh.addTexCoord(right, top);
  mesh.addTexCoord(right, bottom);
  mesh.addTexCoord(0, top);
  mesh.addTexCoord(right, bottom);
  mesh.addTexCoord(0, bottom);
}

}  // namespace

bool Polyhedron::buildFromFrame(uint32_t objectId, const FrameDBPtr& db) {
  if (!db) return false;
  TextureSource source = {db, db->generation(), db->objectFrames(objectId)};
  PolygonSet faces;
  for (const uint32_t frameId : source.frameIds) {
    if (const FramePtr frame = db->acquireFrame(frameId)) {
      faces.addFace(frame->camera().pose(), frame->outline());
    }
  }
  mFaces = std::move(faces);
  mObjectId = static_cast<int32_t>(objectId);
  mMesh.reset();
  mSource = std::move(source);
  return true;
}

std::unique_ptr<Figure> Polyhedron::clone() const {
  auto copy = std::make_unique<Polyhedron>();
  copy->mFaces = mFaces;
  return copy;
}

bool Polyhedron::buildMesh() const {
  mMesh.reset();
  RefPtr<Mesh> mesh = makeRef<Mesh>();
  for (const PolygonSet::Face& face : mFaces.faces()) addFan(*mesh, face);
  if (!mSource.frameIds.empty() && !addTexture(*mesh)) return false;
  mMesh = std::move(mesh);
  mSource = {};
  return true;
}

bool Polyhedron::queryPart(std::string_view name, FigureAnswer* out) const {
  if (!out || name != Mesh::typeName) return false;
  if (!mMesh && !buildMesh()) return false;
  *out = {.mesh = mMesh.get()};
  return true;
}

bool Polyhedron::addTexture(Mesh& mesh) const {
  const auto& [db, generation, frameIds] = mSource;
  if (db->generation() != generation || frameIds.size() > kMaxTexturedFrames) return false;

  const int cellCount = static_cast<int>(frameIds.size());
  ImagePtr atlas = blankImage(kCellSide, kCellSide * cellCount, media::FORMAT_RGBA32);
  uint8_t* cells = atlas->writableData();
  if (!cells) return false;

  for (int cell = 0; cell < cellCount; ++cell) {
    const ImagePtr image = cellImage(db->acquireFrame(frameIds[cell]));
    if (!image) return false;
    fillCell(cells + cell * kCellBytes, *image);
    addCellCoordinates(mesh, image->size(), cell, cellCount);
  }
  mesh.setTexture(std::move(atlas));
  return true;
}

}  // namespace vopa
