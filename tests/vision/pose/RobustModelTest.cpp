/*
 * Drives the search of RobustModel with a model so simple that its outcome can be worked out by
 * hand. MeanModel::run() passes the numbers and qualities to fitRobustly(), which calls back
 * fitSample() and nextSolution() for candidates, residual() to score them, and saveBestModel() and
 * restoreBestModel() to keep the winner. The tests read the recorded samples and the final value.
 * The draws come from rand(), which the constructor of the model seeds, so runs are comparable
 * only between freshly built models.
 */
#include "vision/pose/RobustModel.h"

#include <gmock/gmock.h>

#include <cmath>
#include <numeric>
#include <set>

#include "plantedMotion.h"

namespace vopa::test {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

/// Models numbers by one value, the mean of the sample, and records how it is driven.
class MeanModel : public RobustModel {
 public:
  MeanModel(uint32_t size, std::vector<float> data) : mSize(size), mData(std::move(data)) {
    std::srand(1);
  }

  bool run(RobustMethod method, const std::vector<int32_t>& qualities = {}) {
    return fitRobustly(static_cast<uint32_t>(mData.size()), qualities, method);
  }

  uint32_t sampleSize() const override { return mSize; }
  float threshold() const override { return 1; }
  void setThreshold(float) override {}
  float residual(uint32_t index) const override { return std::abs(mData.at(index) - value); }
  void saveBestModel() override { best = value; }
  void restoreBestModel() override { value = best; }

  // The sample is recorded before the fit can fail, so samples counts failed trials too, and a
  // failed fit leaves value as it was.
  bool fitSample(std::span<const uint32_t> indices) override {
    samples.emplace_back(indices.begin(), indices.end());
    if (!fits) return false;
    value = 0;
    for (const uint32_t i : indices) value += mData.at(i) / static_cast<float>(indices.size());
    mHasAlternative = offersNegationFirst;
    if (mHasAlternative) value = -value;
    return true;
  }

  // Flips the sign back once: after fitSample() offered the negated mean, the first call offers
  // the mean and the second returns false.
  bool nextSolution() override {
    if (mHasAlternative) value = -value;
    return std::exchange(mHasAlternative, false);
  }

  // The two start values differ so that a test can tell a model left alone (1000) from one
  // restored without a save (-1000).
  float value = 1000;
  float best = -1000;
  bool fits = true;
  bool offersNegationFirst = false;
  std::vector<Indices> samples;

 private:
  uint32_t mSize;
  std::vector<float> mData;
  bool mHasAlternative = false;
};

constexpr RobustMethod kRandomMethods[] = {RobustMethod::kRansac, RobustMethod::kProsac,
                                           RobustMethod::kWeightedProsac};

/// `inliers` zeros, then numbers whose means agree with no more than one of them.
std::vector<float> zerosThenScatter(int inliers, int count) {
  std::vector<float> data(count);
  for (int i = inliers; i < count; ++i) data[i] = 10000 + 100 * static_cast<float>(i);
  return data;
}

// Ranks the points in index order, smallest quality first; a count of 0 gives an empty list,
// meaning no qualities.
std::vector<int32_t> ascending(int count) {
  std::vector<int32_t> qualities(count);
  std::iota(qualities.begin(), qualities.end(), 0);
  return qualities;
}

TEST(RobustModel, ExhaustiveSearchFitsEverySubsetInColexicographicOrder) {
  MeanModel model(3, zerosThenScatter(3, 5));
  EXPECT_TRUE(model.run(RobustMethod::kExhaustive));
  // Later samples overwrite value, {0, 1, 3} for example with 10300 / 3, so a 0 shows that the
  // best model was restored at the end.
  EXPECT_EQ(model.value, 0);
  const std::vector<Indices> expected{{0, 1, 2}, {0, 1, 3}, {0, 2, 3}, {1, 2, 3}, {0, 1, 4},
                                      {0, 2, 4}, {1, 2, 4}, {0, 3, 4}, {1, 3, 4}, {2, 3, 4}};
  EXPECT_EQ(model.samples, expected);
}

TEST(RobustModel, APriorWithoutOutliersEndsTheSearchEarly) {
  for (const auto& [method, fits] : {std::pair{RobustMethod::kExhaustive, 0u},
                                     {RobustMethod::kProsac, 0u},
                                     {RobustMethod::kRansac, 1u},
                                     {RobustMethod::kWeightedProsac, 1u}}) {
    MeanModel model(2, std::vector<float>(20, 1000));
    EXPECT_TRUE(model.run(method, ascending(20)));
    EXPECT_EQ(model.samples.size(), fits);
    EXPECT_EQ(model.value, 1000);
  }
}

TEST(RobustModel, TheInlierRatioAndMaxTrialsBoundTheTrials) {
  for (const RobustMethod method : kRandomMethods) {
    // Half are inliers of the prior: ceil(ln 0.01 / ln 0.75) = 17 samples. Failed fits count.
    for (const auto& [maxTrials, fits] : {std::pair{1000u, 17u}, {5u, 4u}, {1u, 0u}}) {
      // The fits fail, so the prior 0 stays the only model, and its 20 inliers of 40 give a good
      // pair the chance 0.5 * 0.5 = 0.25. Scoring the prior uses up one trial, which is why the
      // limits 5 and 1 leave 4 and 0 samples.
      MeanModel model(2, zerosThenScatter(20, 40));
      model.value = 0;
      model.fits = false;
      model.setMaxTrials(maxTrials);
      EXPECT_TRUE(model.run(method, ascending(40)));
      EXPECT_EQ(model.samples.size(), fits);
      for (const Indices& sample : model.samples) EXPECT_NE(sample[0], sample[1]);
    }

    MeanModel model(2, zerosThenScatter(20, 40));
    model.setMaxTrials(0);
    EXPECT_FALSE(model.run(method, ascending(40)));
    EXPECT_EQ(model.value, -1000);
  }
}

TEST(RobustModel, RefusalsLeaveTheModelAlone) {
  const struct {
    RobustMethod method;
    uint32_t sampleSize;
    int points, qualities;
  } cases[] = {{RobustMethod::kExhaustive, 3, 2, 2},     {RobustMethod::kExhaustive, 10, 12, 12},
               {RobustMethod::kRansac, 3, 2, 2},         {RobustMethod::kRansac, 10, 12, 12},
               {RobustMethod::kRansac, 0, 5, 5},         {RobustMethod::kProsac, 2, 5, 4},
               {RobustMethod::kWeightedProsac, 2, 5, 6}, {RobustMethod{77}, 2, 5, 0}};
  for (const auto& refused : cases) {
    MeanModel model(refused.sampleSize, std::vector<float>(refused.points));
    EXPECT_FALSE(model.run(refused.method, ascending(refused.qualities)));
    EXPECT_TRUE(model.samples.empty());
    EXPECT_EQ(model.value, 1000);
  }
}

TEST(RobustModel, FurtherSolutionsOfAFitAreScored) {
  for (const RobustMethod method : {RobustMethod::kExhaustive, RobustMethod::kRansac,
                                    RobustMethod::kProsac, RobustMethod::kWeightedProsac}) {
    // A sample of 5 yields -5 first and 5 only through nextSolution(), so the result needs both to
    // be scored. A NaN residual compares false with the threshold and must not count as an inlier.
    MeanModel model(1, {5, 5, NAN, 5, 5, 70, 5, 5});
    model.offersNegationFirst = true;
    EXPECT_TRUE(model.run(method, ascending(8)));
    EXPECT_EQ(model.value, 5);
  }
}

TEST(RobustModel, ProgressiveSamplingStartsWithTheSmallestQualitiesAndWidens) {
  std::vector<int32_t> qualities(200);
  // 67 shares no factor with 200, so the qualities are a shuffle of -100 to 99 and quality + 100
  // is the rank.
  for (int i = 0; i < 200; ++i) qualities[i] = (i * 67 + 13) % 200 - 100;
  for (const RobustMethod method : {RobustMethod::kProsac, RobustMethod::kWeightedProsac}) {
    MeanModel model(4, zerosThenScatter(0, 200));
    model.fits = false;
    model.setMaxTrials(10);
    EXPECT_FALSE(model.run(method, qualities));

    std::set<int32_t> ranksSeen;
    for (size_t trial = 0; trial < model.samples.size(); ++trial) {
      for (const uint32_t i : model.samples[trial]) ranksSeen.insert(qualities[i] + 100);
      // Trial 0 may draw from ranks 0 to 3 alone, and each further trial may widen the pool by one
      // rank.
      EXPECT_LT(*ranksSeen.rbegin(), 4 + static_cast<int>(trial));
    }
    EXPECT_GE(*ranksSeen.rbegin(), 8);
  }
}

TEST(RobustModel, ProsacStopsSoonerWhenTheBestPointsAreRichInInliers) {
  // 119 of the best 120 points are inliers, but under a third of all.
  std::vector<float> data = zerosThenScatter(120, 400);
  // The ratio over all points, 119 / 400, would ask for ceil(ln 0.01 / ln(1 - 0.2975^2)) = 50
  // samples; the rich start of the ranking cuts this to one.
  data[50] = 500;
  MeanModel model(2, data);
  EXPECT_TRUE(model.run(RobustMethod::kProsac, ascending(400)));
  ASSERT_EQ(model.samples.size(), 1u);
  EXPECT_THAT(model.samples[0], UnorderedElementsAre(0, 1));
}

TEST(RobustModel, ProsacIgnoresBestPointsThatAreRichOnlyByChance) {
  // Chance gives a wrong model up to 6 inliers among 120 points, so the trials follow from the
  // ratios 6 / 400 and 7 / 120.
  for (const auto& [inliers, fits] : {std::pair{6, 305u}, {7, 77u}}) {
    std::vector<float> data = zerosThenScatter(inliers - 1, 400);
    // Puts the last inlier at rank 119, so only a stretch of 120 points or more holds them all.
    // With samples of one, 6 / 400 gives ceil(ln 0.01 / ln 0.985) = 305 and 7 / 120 gives ceil(ln
    // 0.01 / ln 0.9417) = 77.
    data[119] = 0;
    MeanModel model(1, data);
    model.value = 0;
    model.fits = false;
    EXPECT_TRUE(model.run(RobustMethod::kProsac, ascending(400)));
    EXPECT_EQ(model.samples.size(), fits);
  }
}

TEST(RobustModel, WeightedProsacInflatesResidualsOfQualitiesAboveAMillion) {
  for (const auto& [quality, isInlier] : {std::pair{1'000'000, true}, {4'000'000, false}}) {
    // The prior 0 has three inliers until a quality of 4 million lifts the residual 0.6 above the
    // threshold 1. The two zeros left are no more than a sample, so the run fails.
    MeanModel model(2, {0, 0, 0.6f, 50});
    model.value = 0;
    model.fits = false;
    EXPECT_EQ(model.run(RobustMethod::kWeightedProsac, {0, 0, quality, 0}), isInlier);
  }
}

TEST(RobustModel, AutomaticChoosesByTheNumberOfPoints) {
  const struct {
    int points, qualities;
    RobustMethod expected;
  } cases[] = {{9, 9, RobustMethod::kExhaustive},
               {10, 10, RobustMethod::kRansac},
               {59, 59, RobustMethod::kRansac},
               {60, 60, RobustMethod::kWeightedProsac},
               {60, 0, RobustMethod::kRansac}};
  for (const auto& choice : cases) {
    const auto samplesOf = [&](RobustMethod method) {
      MeanModel model(2, zerosThenScatter(5, choice.points));
      model.run(method, ascending(choice.qualities));
      return model.samples;
    };
    EXPECT_EQ(samplesOf(RobustMethod::kAutomatic), samplesOf(choice.expected)) << choice.points;
  }

  // Two points are just one sample, so PROSAC takes them in order even without qualities; their
  // mean 1.5 is 0.5 from both.
  MeanModel minimal(2, {1, 2});
  EXPECT_TRUE(minimal.run(RobustMethod::kProsac));
  EXPECT_THAT(minimal.samples, ElementsAre(Indices{0, 1}));
}

}  // namespace
}  // namespace vopa::test
