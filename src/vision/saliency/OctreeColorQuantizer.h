#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/math/Vector.h"
#include "vision/saliency/PackedImage.h"

namespace vopa {

/// Reduces the colours of an image to a palette. Its tree branches on one bit of each colour byte
/// per level, from the top bit down; while there are too many leaves, the deepest branch is folded
/// into one. Each leaf is a palette entry: the mean of its pixels.
class OctreeColorQuantizer {
 public:
  static constexpr uint32_t kMinDepth = 2;
  static constexpr uint32_t kMaxDepth = 8;

  /// `depth` counts the root, so colours are told apart by their top `depth` - 1 bits at most.
  explicit OctreeColorQuantizer(uint32_t depth) : mDepth(depth) {}

  /// Replaces the palette with one of at most `maxColors` for `image`. False, leaving none, for an
  /// empty image, fewer than 2 colours or a depth out of range.
  [[nodiscard]] bool build(const PackedImage& image, uint32_t maxColors);

  /// Sizes `palette` to `maxColors` and writes the first colorCount() entries, in the byte order of
  /// the image and with a top byte of 255. False when there is no palette or no memory for it.
  [[nodiscard]] bool getPalette(Vector<uint32_t>& palette) const;

  uint32_t colorCount() const { return mNextIndex; }

  /// The palette entry for a colour of the image. A colour that leads to no leaf gives 0.
  uint32_t colorIndex(uint32_t color) const;

 private:
  struct ColorNode {
    std::array<std::unique_ptr<ColorNode>, 8> children;
    uint32_t childCount = 0;
    bool leaf = false;
    // The rest is for leaves only.
    uint32_t index = 0;
    uint64_t count = 0;
    std::array<uint64_t, kColourBytes> sums{};
  };

  /// Visits what has no children below `node`, in the order of the palette.
  template <class Visitor>
  static void forEachLeaf(ColorNode& node, const Visitor& visit);
  static uint32_t leafColor(const ColorNode& leaf);

  void addColor(uint32_t color);
  void addChild(ColorNode& parent, uint32_t level, uint32_t slot);
  void foldDeepestBranch();
  void numberLeaves();

  uint32_t mDepth;
  uint32_t mMaxColors = 0;
  uint32_t mLeafCount = 0;
  uint32_t mNextIndex = 0;
  std::unique_ptr<ColorNode> mRoot = std::make_unique<ColorNode>();
  /// For each level, the nodes with several children, in the order in which they got their second.
  std::array<std::vector<ColorNode*>, kMaxDepth - 1> mReducible;
};

}  // namespace vopa
