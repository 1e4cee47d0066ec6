#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace vopa::test {

/// How a picture's content has moved from the scene's middle: turned and enlarged about the
/// picture's centre, then shifted. A positive `dx` moves the content right, a positive `dy` down,
/// a positive `roll` turns it from the x axis towards the y axis.
struct View {
  float dx = 0;    ///< Pixels.
  float dy = 0;    ///< Pixels.
  float roll = 0;  ///< Radians.
  float zoom = 1;
};

/// Overlapping discs and boxes of all sizes ("dead leaves"), which behave like a photograph.
class Scene {
 public:
  /// A scene to take `width` x `height` pictures of, reaching `margin` pixels beyond each of their
  /// edges. Further out its border repeats.
  Scene(int width, int height, uint32_t seed, int margin = 64);

  int width() const { return mWidth; }
  int height() const { return mHeight; }

  /// A picture as RGBA32 or GRAY8 bytes, sampled bilinearly: whole-pixel shifts are exact.
  std::vector<uint8_t> rgba(const View& view = {}) const;
  std::vector<uint8_t> gray(const View& view = {}) const;

 private:
  using Colour = std::array<uint8_t, 3>;

  void dropLeaf(int centreX, int centreY, int radius, bool round, Colour colour);
  Colour sample(float x, float y) const;

  int mWidth;
  int mHeight;
  int mCanvasWidth;
  int mCanvasHeight;
  std::vector<Colour> mCanvas;
};

}  // namespace vopa::test
