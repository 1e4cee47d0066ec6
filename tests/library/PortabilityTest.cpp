// Every build is held to the same recorded results, and so x86-64 and ARM are held to each other.

#include <gtest/gtest.h>

#include "support/Random.h"
#include "support/Scene.h"
#include "support/Stabilizer.h"

namespace vopa::test {
namespace {

using Edges = std::array<int32_t, 4>;

TEST(Portability, TheDefaultSettingsGiveTheSameRectanglesOnEveryProcessor) {
  // Recorded on x86-64. A change that is meant to move them records them there again.
  const std::vector<Edges> expected{
      {9, 4, 627, 459},   {12, 23, 630, 478}, {8, 8, 626, 463},  {3, 18, 621, 473},
      {7, 12, 625, 467},  {15, 20, 633, 475}, {3, 12, 621, 467}, {4, 18, 622, 473},
      {20, 14, 638, 469}, {20, 3, 638, 458},  {11, 6, 629, 461}, {9, 2, 627, 457},
      {2, 12, 620, 467},  {3, 4, 621, 459},   {3, 14, 621, 469}, {9, 8, 627, 463}};

  // Fractions of a pixel, roll and zoom blur the peaks, which leaves the most to the arithmetic.
  const Scene scene(640, 480, 1);
  Random random(2);
  Stabilizer stabilizer;
  for (size_t i = 0; i < expected.size(); ++i) {
    const View view{random.real(-12, 12), random.real(-12, 12), random.real(-0.01f, 0.01f),
                    random.real(0.995f, 1.005f)};
    stabilizer.add({scene.width(), scene.height(), VOPA_FORMAT_RGBA32, scene.rgba(view)});
  }
  std::vector<Edges> rects;
  while (const std::optional<Edges> rect = stabilizer.nextRect()) rects.push_back(*rect);
  EXPECT_EQ(rects, expected);
}

}  // namespace
}  // namespace vopa::test
