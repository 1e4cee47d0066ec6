#pragma once

#include <cstdint>
#include <vector>

#include "support/Scene.h"
#include "vision/image/Image.h"

namespace vopa::test {

/// A picture of `scene` that owns its pixels and has an empty cache. Null if the library cannot
/// convert RGBA32 to `format`.
inline ImagePtr sceneImage(const Scene& scene, const View& view = {},
                           media::PixelFormat format = media::FORMAT_GRAY8) {
  if (format == media::FORMAT_GRAY8) {
    return Image::create(scene.gray(view).data(), scene.width(), scene.height(), format);
  }
  std::vector<uint8_t> rgba = scene.rgba(view);
  const ImagePtr picture =
      Image::wrap(rgba.data(), scene.width(), scene.height(), media::FORMAT_RGBA32)
          ->converted(format);
  return picture ? picture->clone() : nullptr;
}

/// A copy of all the bytes of `image`; empty if it has no data.
inline std::vector<uint8_t> bytesOf(const Image& image) {
  if (!image.data()) return {};
  return {image.data(), image.data() + bufferSize(image.format(), image.width(), image.height())};
}

}  // namespace vopa::test
