/*
 * Paints a seeded random canvas once and then renders pictures of it from different views. The
 * constructor drops opaque leaves, later ones over earlier ones, on a mid-gray canvas that is
 * larger than the picture by the margin on each side. Rendering walks the output pixels, maps each
 * back to a canvas position and blends the four pixels around it. Gray pictures are computed from
 * the colour ones, so both show the same content.
 */
#include "support/Scene.h"

#include <algorithm>
#include <cmath>

#include "support/Random.h"

namespace vopa::test {
namespace {

constexpr float kSmallestRadius = 3;
constexpr int kPixelsPerLeaf = 60;

}  // namespace

Scene::Scene(int width, int height, uint32_t seed, int margin)
    : mWidth(width),
      mHeight(height),
      mCanvasWidth(width + 2 * margin),
      mCanvasHeight(height + 2 * margin),
      mCanvas(static_cast<size_t>(mCanvasWidth) * mCanvasHeight, Colour{128, 128, 128}) {
  Random random(seed);
  // The draw below stays under 1, so the root is at least 2^-12 and the division is defined. A
  // draw of 0.75 gives 3 / sqrt(0.25) = 6; the cap keeps a rare huge radius from covering the
  // canvas.
  const float largestRadius = std::max(mCanvasWidth, mCanvasHeight) / 6.0f + kSmallestRadius;
  for (size_t leaf = 0; leaf < mCanvas.size() / kPixelsPerLeaf; ++leaf) {
    // A density of radii that falls with their cube makes the scene look alike at every scale.
    const float radius = std::min(kSmallestRadius / std::sqrt(1 - random.real()), largestRadius);
    const int x = random.integer(0, mCanvasWidth - 1);
    const int y = random.integer(0, mCanvasHeight - 1);
    // 30 to 225 leaves room for the 30 added or taken per channel, so the sum stays within 0 to
    // 255 and does not wrap in the byte.
    const int brightness = random.integer(30, 225);
    Colour colour;
    for (uint8_t& channel : colour) channel = brightness + random.integer(-30, 30);
    dropLeaf(x, y, static_cast<int>(radius), leaf % 2 == 0, colour);
  }
}

void Scene::dropLeaf(int centreX, int centreY, int radius, bool round, Colour colour) {
  const int right = std::min(centreX + radius, mCanvasWidth - 1);
  const int bottom = std::min(centreY + radius, mCanvasHeight - 1);
  for (int y = std::max(centreY - radius, 0); y <= bottom; ++y) {
    for (int x = std::max(centreX - radius, 0); x <= right; ++x) {
      const int dx = x - centreX, dy = y - centreY;
      if (!round || dx * dx + dy * dy <= radius * radius) mCanvas[y * mCanvasWidth + x] = colour;
    }
  }
}

Scene::Colour Scene::sample(float x, float y) const {
  // Positions beyond the canvas take the colour of its border. At a whole position the share is 0,
  // which returns the pixel unchanged.
  x = std::clamp(x, 0.0f, mCanvasWidth - 1.0f);
  y = std::clamp(y, 0.0f, mCanvasHeight - 1.0f);
  const int left = static_cast<int>(x), right = std::min(left + 1, mCanvasWidth - 1);
  const int top = static_cast<int>(y), bottom = std::min(top + 1, mCanvasHeight - 1);
  const auto mix = [](float a, float b, float share) { return a + (b - a) * share; };
  Colour colour;
  for (size_t channel = 0; channel < colour.size(); ++channel) {
    const auto inRow = [&](int row) {
      const Colour* pixels = &mCanvas[static_cast<size_t>(row) * mCanvasWidth];
      return mix(pixels[left][channel], pixels[right][channel], x - left);
    };
    colour[channel] = static_cast<uint8_t>(mix(inRow(top), inRow(bottom), y - top) + 0.5f);
  }
  return colour;
}

std::vector<uint8_t> Scene::rgba(const View& view) const {
  // Output pixels are mapped back to the canvas, so the turn is reversed and the zoom divides; it
  // must not be 0. Unturned, with a margin of 64 and dx = 5, x = 10 reads column 69.
  const auto cosine = static_cast<float>(std::cos(double{view.roll}) / view.zoom);
  const auto sine = static_cast<float>(std::sin(double{view.roll}) / view.zoom);
  // Filled with 255 because the loop writes three bytes of four, which leaves alpha opaque.
  std::vector<uint8_t> pixels(static_cast<size_t>(mWidth) * mHeight * 4, 255);
  uint8_t* pixel = pixels.data();
  for (int y = 0; y < mHeight; ++y) {
    for (int x = 0; x < mWidth; ++x, pixel += 4) {
      const float u = x - mWidth / 2.0f - view.dx, v = y - mHeight / 2.0f - view.dy;
      const Colour colour = sample(mCanvasWidth / 2.0f + u * cosine + v * sine,
                                   mCanvasHeight / 2.0f - u * sine + v * cosine);
      std::copy(colour.begin(), colour.end(), pixel);
    }
  }
  return pixels;
}

std::vector<uint8_t> Scene::gray(const View& view) const {
  const std::vector<uint8_t> colours = rgba(view);
  std::vector<uint8_t> pixels(colours.size() / 4);
  for (size_t i = 0; i < pixels.size(); ++i) {
    // Green counts twice; the largest sum is 4 * 255, so the quotient fits a byte.
    pixels[i] = (colours[4 * i] + 2 * colours[4 * i + 1] + colours[4 * i + 2]) / 4;
  }
  return pixels;
}

}  // namespace vopa::test
