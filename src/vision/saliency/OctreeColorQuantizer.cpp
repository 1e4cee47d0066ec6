/*
 * Grows a colour tree pixel by pixel and keeps it within the wanted number of leaves all the
 * while. Each pixel walks down from the root, making missing nodes on its way, and adds its colour
 * bytes to the leaf it ends in. When that makes one leaf too many, the deepest branch collapses
 * into a leaf. The leaves get their numbers after the last pixel, and the palette and the index
 * lookup rest on those numbers.
 */
#include "vision/saliency/OctreeColorQuantizer.h"

#include <algorithm>

#include "base/math/saturate.h"

namespace vopa {
namespace {

/// Which child of a node at `level` a colour belongs to.
constexpr uint32_t childSlot(uint32_t color, uint32_t level) {
  // Gathers one bit of each byte into a number from 0 to 7, the lowest byte giving the lowest bit.
  // At level 0 the colour 0xff0080 leaves 0x010001 here, which the shifts below turn into 1 | 4 =
  // 5.
  const uint32_t bits = (color >> (7 - level)) & 0x010101;
  return (bits | bits >> 7 | bits >> 14) & 7;
}

}  // namespace

template <class Visitor>
void OctreeColorQuantizer::forEachLeaf(ColorNode& node, const Visitor& visit) {
  if (node.childCount == 0) return visit(node);
  for (const auto& child : node.children) {
    if (child) forEachLeaf(*child, visit);
  }
}

bool OctreeColorQuantizer::build(const PackedImage& image, uint32_t maxColors) {
  *this = OctreeColorQuantizer(mDepth);
  if (image.empty() || maxColors < 2 || mDepth < kMinDepth || mDepth > kMaxDepth) return false;
  mMaxColors = maxColors;

  // Deliberately backwards: the order decides which branches are folded, and so the palette.
  for (int y = image.rows() - 1; y >= 0; --y) {
    for (int x = image.cols() - 1; x >= 0; --x) {
      addColor(image(y, x));
      // One fold is enough: a pixel adds at most one leaf, and a fold removes at least one.
      if (mLeafCount > mMaxColors) foldDeepestBranch();
    }
  }
  numberLeaves();
  return true;
}

bool OctreeColorQuantizer::getPalette(Vector<uint32_t>& palette) const {
  // An unbuilt tree has to stop here: its bare root would pass for a leaf with a count of 0, and
  // leafColor() divides by the count.
  if (colorCount() == 0 || !palette.resize(saturateCast<int>(mMaxColors))) return false;
  forEachLeaf(*mRoot, [&](const ColorNode& leaf) { palette[leaf.index] = leafColor(leaf); });
  return true;
}

uint32_t OctreeColorQuantizer::colorIndex(uint32_t color) const {
  const ColorNode* node = mRoot.get();
  for (uint32_t level = 0; node && !node->leaf; ++level) {
    node = node->children[childSlot(color, level)].get();
  }
  return node ? node->index : 0;
}

uint32_t OctreeColorQuantizer::leafColor(const ColorNode& leaf) {
  uint32_t color = 0xff000000;
  for (int i = 0; i < kColourBytes; ++i) {
    const float mean = static_cast<float>(leaf.sums[i]) / static_cast<float>(leaf.count);
    color |= uint32_t{saturateCast<uint8_t>(mean + 0.5f)} << (8 * i);
  }
  return color;
}

void OctreeColorQuantizer::addColor(uint32_t color) {
  ColorNode* node = mRoot.get();
  for (uint32_t level = 0; !node->leaf; ++level) {
    const uint32_t slot = childSlot(color, level);
    if (!node->children[slot]) addChild(*node, level, slot);
    node = node->children[slot].get();
  }
  for (int i = 0; i < kColourBytes; ++i) node->sums[i] += colourByte(color, i);
  // A folded node already has a count, so later pixels that end in it do not add a leaf.
  if (++node->count == 1) ++mLeafCount;
}

void OctreeColorQuantizer::addChild(ColorNode& parent, uint32_t level, uint32_t slot) {
  parent.children[slot] = std::make_unique<ColorNode>();
  parent.children[slot]->leaf = level + 1 == mDepth - 1;
  if (++parent.childCount == 2) mReducible[level].push_back(&parent);
}

void OctreeColorQuantizer::foldDeepestBranch() {
  // Several leaves part somewhere, so there is a branch; and none below it is left to dangle.
  const auto branches = std::find_if(mReducible.rbegin(), mReducible.rend(),
                                     [](const auto& nodes) { return !nodes.empty(); });
  ColorNode& branch = *branches->back();
  branches->pop_back();

  forEachLeaf(branch, [&](const ColorNode& leaf) {
    for (int i = 0; i < kColourBytes; ++i) branch.sums[i] += leaf.sums[i];
    branch.count += leaf.count;
  });
  // No node below branches again, so each child led to exactly one leaf. Folding three children
  // turns three leaves into one and takes 2 off the count.
  mLeafCount -= branch.childCount - 1;
  branch.children = {};
  branch.childCount = 0;
  branch.leaf = true;
}

void OctreeColorQuantizer::numberLeaves() {
  forEachLeaf(*mRoot, [this](ColorNode& leaf) { leaf.index = mNextIndex++; });
}

}  // namespace vopa
