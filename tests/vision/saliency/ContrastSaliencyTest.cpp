#include "vision/saliency/ContrastSaliency.h"

#include <gmock/gmock.h>

#include <cmath>
#include <numeric>

#include "support/LogCapture.h"
#include "support/PackedPicture.h"

namespace vopa::test {
namespace {

/// Every patch of one colour is a region.
constexpr ContrastSaliencyParams kByColour = {
    .segmentCount = 0, .segmentK = 0, .segmentMinSize = 0, .colourOrder = ColourOrder::kRedLow};

/// Upright stripes, 4 pixels wide.
PackedPicture stripes(const std::vector<uint32_t>& colours) {
  return PackedPicture::paint(8, 4 * static_cast<int>(colours.size()),
                              [&](int, int x) { return colours[x / 4]; });
}

TEST(ContrastSaliencyTest, ARedDiscStandsOutFromANoisyGradient) {
  const Disc disc{100, 50, 18};
  const ContrastSaliencyParams kCoarse = {120, 150, 20, 2, ColourOrder::kRedHigh, false};
  for (const ContrastSaliencyParams& params : {ContrastSaliencyParams{}, kCoarse}) {
    Matrix<float> map;
    ASSERT_TRUE(ContrastSaliency(params).saliency(discOnGradient(120, 160, disc), map));
    ASSERT_TRUE(map.hasShape(120, 160));
    double sums[2] = {}, counts[2] = {};
    for (int i = 0; i < 120 * 160; ++i) {
      const int inside = disc.contains(i / 160, i % 160) ? 1 : 0;
      sums[inside] += map[i];
      ++counts[inside];
    }
    EXPECT_GT(sums[1] / counts[1], 0.6);
    EXPECT_LT(sums[0] / counts[0], 0.25);
  }
}

/// An upright stripe of a picture of 100 x 20 pixels, in a colour that others may share.
struct Stripe {
  int left, right;
  uint32_t colour;

  double share() const { return (right - left) / 100.0; }
  double centre() const { return (left + right) / 200.0; }
  double borderShare() const {
    const int borderColumns = left == 0 || right == 100 ? 5 : 0;
    return 1 - 0.9 * (right - left - borderColumns) / (right - left);
  }
};

std::vector<double> expectedSaliency(const std::vector<Stripe>& all, double sigma, bool centred) {
  const auto rarity = [&](const Stripe& of) {
    double share = 0;
    for (const Stripe& stripe : all) share += stripe.colour == of.colour ? stripe.share() : 0;
    return -std::log(share);
  };
  std::vector<double> values;
  double weightedCentre = 0;
  for (const Stripe& a : all) {
    double sum = 0;
    for (const Stripe& b : all) {
      if (a.colour == b.colour) continue;
      const double nearness = std::exp(-2 * std::pow((a.centre() - b.centre()) / sigma, 2));
      sum += nearness * (rarity(a) + rarity(b)) * b.share();
    }
    values.push_back(sum * std::exp(-2 * a.share()));
    weightedCentre += values.back() * a.centre();
  }
  const double centre = weightedCentre / std::accumulate(values.begin(), values.end(), 0.0);
  for (size_t i = 0; i < all.size(); ++i) {
    values[i] *= std::exp(-0.5 * all[i].borderShare());
    if (centred) values[i] *= std::exp(-2 * std::pow(all[i].centre() - centre, 2));
  }
  const double least = *std::min_element(values.begin(), values.end());
  const double range = *std::max_element(values.begin(), values.end()) - least;
  for (double& value : values) value = (value - least) / range * ((value - least) / range + 1) / 2;
  return values;
}

TEST(ContrastSaliencyTest, FlatStripesGetTheValuesOfTheClosedForm) {
  const std::vector<Stripe> all = {{0, 8, 0xff0000},   {8, 40, 0x00ff00},  {40, 46, 0x0000ff},
                                   {46, 70, 0x00ff00}, {70, 85, 0xffffff}, {85, 100, 0xff0000}};
  const auto picture = PackedPicture::paint(20, 100, [&](int, int x) {
    return std::find_if(all.begin(), all.end(), [&](auto& s) { return x < s.right; })->colour;
  });
  for (const bool centrePrior : {false, true}) {
    ContrastSaliencyParams params = kByColour;
    params.spatialSigma = 0.7f;
    params.centrePrior = centrePrior;
    Matrix<float> map;
    ASSERT_TRUE(ContrastSaliency(params).saliency(picture, map));
    const std::vector<double> expected = expectedSaliency(all, 0.7, centrePrior);
    for (size_t i = 0; i < all.size(); ++i) EXPECT_NEAR(map(9, all[i].left), expected[i], 1e-5);
  }
}

TEST(ContrastSaliencyTest, ColoursTooCloseToTellApartCountAsOne) {
  const auto isHomogeneous = [](const std::vector<uint32_t>& colours, ColourOrder order) {
    ContrastSaliencyParams params = kByColour;
    params.colourOrder = order;
    const LogCapture log;
    Matrix<float> map;
    const bool found = ContrastSaliency(params).saliency(stripes(colours), map);
    return !found && log.contains("regionContrast: Fully homogeneous image was detected.\n") &&
           log.contains("saliency: Region constrast calculation failed");
  };
  // These grays are 0.8 apart in lightness from one to the next.
  EXPECT_TRUE(isHomogeneous({0x646464, 0x686868, 0x666666}, ColourOrder::kRedLow));
  EXPECT_FALSE(isHomogeneous({0x646464, 0x686868, 0x646464}, ColourOrder::kRedLow));
  // In a bright green, a little red shows less than as much blue.
  EXPECT_TRUE(isHomogeneous({0x00ff00, 0x00ff14, 0x00ff00}, ColourOrder::kRedLow));
  EXPECT_FALSE(isHomogeneous({0x00ff00, 0x00ff14, 0x00ff00}, ColourOrder::kRedHigh));
}

TEST(ContrastSaliencyTest, FailuresAreLoggedAndEmptyTheMap) {
  const struct {
    PackedPicture picture;
    float sigma;
    const char* message;
  } kCases[] = {{PackedPicture(), 2, "Cannot build segmentation"},
                {PackedPicture(30, 40), 2, "Cannot build segmentation"},
                {stripes({0, 0xffffff}), 2, "Equal max and min value for saliency\n"},
                {stripes({0, 0xffffff, 0}), 0.01f, "Total image saliency sum is zero\n"},
                {stripes({0, 0xffffff, 0}), NAN, "Saliency distance is nan"}};
  for (const auto& c : kCases) {
    ContrastSaliencyParams params = kByColour;
    params.spatialSigma = c.sigma;
    const LogCapture log;
    Matrix<float> map(2, 2);
    EXPECT_FALSE(ContrastSaliency(params).saliency(c.picture, map));
    EXPECT_TRUE(map.hasShape(0, 0));
    EXPECT_TRUE(log.contains(c.message)) << c.message;
  }
}

TEST(ContrastSaliencyTest, ASingleRowOrColumnHasAMap) {
  const auto row = PackedPicture::paint(1, 160, [](int, int x) { return x / 25 == 3 ? 0xff : 0; });
  for (const PackedImage& image : {PackedImage(row), PackedImage(row.data(), 160, 1)}) {
    Matrix<float> map;
    ASSERT_TRUE(ContrastSaliency({}).saliency(image, map));
    EXPECT_EQ(map[80], 1);
    EXPECT_EQ(std::min(map[0], map[159]), 0);
  }
}

TEST(ContrastSaliencyTest, FastExpIsCloseUpToTwentyAndZeroBeyond) {
  for (int step = -160; step <= 160; ++step) {
    const float x = static_cast<float>(step) / 8;
    EXPECT_NEAR(fastExp(x) / std::exp(x), 1, 1e-5) << x;
  }
  EXPECT_EQ(fastExp(0), 1);
  for (const float x : {-20.5f, 20.5f, -INFINITY}) EXPECT_EQ(fastExp(x), 0);
}

}  // namespace
}  // namespace vopa::test
