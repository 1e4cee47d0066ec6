#include "vision/saliency/OctreeColorQuantizer.h"

#include <gmock/gmock.h>

#include "support/PackedPicture.h"

namespace vopa::test {
namespace {

using testing::ElementsAre;

std::vector<uint32_t> paletteOf(std::initializer_list<uint32_t> pixels, uint32_t maxColors,
                                uint32_t depth = 8) {
  OctreeColorQuantizer quantizer(depth);
  Vector<uint32_t> palette;
  EXPECT_TRUE(
      quantizer.build(PackedPicture(1, static_cast<int>(pixels.size()), pixels), maxColors));
  EXPECT_TRUE(quantizer.getPalette(palette));
  EXPECT_EQ(palette.size(), maxColors);
  return {palette.data(), palette.data() + quantizer.colorCount()};
}

TEST(OctreeColorQuantizerTest, EntriesAreRoundedMeansInTreeOrder) {
  EXPECT_THAT(paletteOf({0x800000, 0x1e140a, 0x000080, 0x551f150b, 0x008000}, 128),
              ElementsAre(0xff1f150b, 0xff000080, 0xff008000, 0xff800000));
  EXPECT_THAT(paletteOf({0x00, 0x7e, 0x80}, 128, 2), ElementsAre(0xff00003f, 0xff000080));
}

TEST(OctreeColorQuantizerTest, FoldsTheDeepestBranchThatFormedLastGoingBackwards) {
  EXPECT_THAT(paletteOf({0x00, 0x02, 0x80, 0x82}, 3),
              ElementsAre(0xff000001, 0xff000080, 0xff000082));
  EXPECT_THAT(paletteOf({0x00, 0x04, 0x80, 0x82}, 3),
              ElementsAre(0xff000000, 0xff000004, 0xff000081));
  EXPECT_THAT(paletteOf({0x0c, 0x000090, 0x009000, 0x900000}, 2), ElementsAre(0xff242427));
}

TEST(OctreeColorQuantizerTest, EachEntryIsTheMeanOfThePixelsThatMapToIt) {
  OctreeColorQuantizer quantizer(8);
  for (const uint32_t maxColors : {128, 9, 2}) {
    const PackedPicture picture = noisyScene(60, 80, maxColors);
    Vector<uint32_t> palette;
    ASSERT_TRUE(quantizer.build(picture, maxColors) && quantizer.getPalette(palette));
    EXPECT_LE(quantizer.colorCount(), maxColors);
    EXPECT_GE(quantizer.colorCount() + 7, maxColors / 2);

    std::vector<std::array<int, 4>> sums(quantizer.colorCount());
    for (uint32_t i = 0; i < picture.capacity(); ++i) {
      auto& sum = sums.at(quantizer.colorIndex(picture[i]));
      for (int byte = 0; byte < 3; ++byte) sum[byte] += colourByte(picture[i], byte);
      ++sum[3];
    }
    for (uint32_t i = 0; i < sums.size(); ++i) {
      ASSERT_GT(sums[i][3], 0);
      const auto mean = [&](int byte) {
        return (2 * sums[i][byte] + sums[i][3]) / (2 * sums[i][3]);
      };
      EXPECT_EQ(palette[i], rgb(mean(0), mean(1), mean(2)));
    }
  }
}

TEST(OctreeColorQuantizerTest, RefusalsLeaveNoPaletteAndStrangeColoursGiveZero) {
  const PackedPicture picture(1, 2, {0, 0xffffff});
  for (const uint32_t depth : {0, 1, 9})
    EXPECT_FALSE(OctreeColorQuantizer(depth).build(picture, 8));

  OctreeColorQuantizer quantizer(8);
  ASSERT_TRUE(quantizer.build(picture, 2));
  EXPECT_EQ(quantizer.colorIndex(0xfefefe), 1u);
  EXPECT_EQ(quantizer.colorIndex(0xfffffd), 0u);

  EXPECT_FALSE(quantizer.build(picture, 1));
  EXPECT_FALSE(quantizer.build(PackedPicture(), 8));
  Vector<uint32_t> palette;
  EXPECT_FALSE(quantizer.getPalette(palette));
  EXPECT_EQ(quantizer.colorIndex(0xffffff), 0u);
}

}  // namespace
}  // namespace vopa::test
