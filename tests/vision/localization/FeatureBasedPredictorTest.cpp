/*
 * Checks motion prediction between two pictures by rendering views of one synthetic scene whose
 * shift, roll and zoom are known, and mapping a few points back through the predicted pose. Other
 * tests cover the inlier threshold, what survives a failed prediction, reuse of an image's
 * features and independence of the worker count. Exact comparisons hold only because std::rand is
 * seeded again before each run that is compared.
 */
#include "vision/localization/FeatureBasedPredictor.h"

#include <gmock/gmock.h>

#include <cmath>
#include <cstdlib>

#include "support/Images.h"
#include "vision/descriptors/NSF_Descriptor.h"
#include "vision/features/InvariantFAST_Detector.h"
#include "vision/localization/labelledFrames.h"

namespace vopa::test {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr float kThreshold = 2e-5f;

class FeatureBasedPredictorTest : public testing::Test {
 protected:
  void SetUp() override { std::srand(1); }
  // The pool is shared by the whole process, so the count set by the worker test is undone here,
  // even after a failed assertion.
  void TearDown() override { ThreadPool::instance().setThreadCount(ThreadPool::kOnePerCpu); }

  static ImagePtr picture(const View& view = {}) {
    static const Scene scene(kWidth, kHeight, 1);
    return sceneImage(scene, view);
  }

  static ImagePtr flat() {
    // The pixel vector lives only until this statement ends, so the picture relies on create()
    // copying it.
    return Image::create(std::vector<uint8_t>(kWidth * kHeight, 90).data(), kWidth, kHeight,
                         media::FORMAT_GRAY8);
  }

  /// In pixels: the most by which the prediction misses a few points of the picture before `view`.
  static float errorOf(const Predictor& predictor, const View& view) {
    Matrix3x3 bToA = predictor.prediction().rotation();
    // Points are row vectors, so row 2 is multiplied by their homogeneous 1. The product is
    // therefore p * R - t, with the picture taken as a plane at depth 1.
    bToA.setRow(2, bToA.row(2) - predictor.prediction().translation());
    const float c = view.zoom * std::cos(view.roll), s = view.zoom * std::sin(view.roll);
    float worst = 0;
    for (const Vector2f p : {Vector2f{160, 120}, {-160, 120}, {0, -120}}) {
      // Applies zoom and roll, then the shift. View {13, -7} takes (160, 120) to (173, 113), and a
      // perfect prediction brings it back with an error of 0.
      const Vector2f moved{c * p.x - s * p.y + view.dx, s * p.x + c * p.y + view.dy};
      // Both axes are scaled by the width; dividing y by the height would distort the rotation.
      const Vector2f back = (homogeneous(moved / kWidth) * bToA).dehomogenized() * kWidth;
      worst = std::max(worst, (back - p).norm());
    }
    return worst;
  }

  // The share of inliers must exceed the minimum, so 0 here still demands some.
  FeatureBasedPredictor mPredictor{600, true, 0, kThreshold};
};

TEST_F(FeatureBasedPredictorTest, EitherEstimatorFindsShiftsTurnsAndZoomsWithinACoarsePixel) {
  const ImagePtr first = picture();
  for (const View& view : {View{}, {13, -7}, {-41.5f, 30}, {5, 3, 0.02f}, {20, 0, -0.5f, 1.1f}}) {
    const ImagePtr second = picture(view);
    for (const bool useBearingPose : {true, false}) {
      SCOPED_TRACE(testing::Message() << view.dx << ", bearings: " << useBearingPose);
      FeatureBasedPredictor predictor(600, useBearingPose, 0, kThreshold);
      ASSERT_TRUE(predictor.predict(first.get(), second.get()));
      EXPECT_TRUE(predictor.isValid());
      EXPECT_GT(predictor.confidence(), 0.15);
      EXPECT_LT(errorOf(predictor, view), 4);
    }
  }
}

TEST_F(FeatureBasedPredictorTest, TheShareOfInliersMustExceedTheMinimum) {
  const ImagePtr a = picture(), b = picture({13, -7});
  ASSERT_TRUE(mPredictor.predict(a.get(), b.get()));
  const float share = mPredictor.confidence();
  // The two minimums are neighbouring floats, so only a strict comparison accepts the first and
  // refuses the second.
  for (const float minimum : {std::nextafter(share, 0.0f), share}) {
    // Repeats the random draws, so that the share comes out exactly as before.
    std::srand(1);
    FeatureBasedPredictor predictor(600, true, minimum, kThreshold);
    EXPECT_EQ(predictor.predict(a.get(), b.get()), minimum < share);
    EXPECT_EQ(predictor.confidence(), minimum < share ? share : 0);
  }
}

TEST_F(FeatureBasedPredictorTest, AFailureKeepsThePredictionButWithdrawsItsValidity) {
  const ImagePtr a = picture(), b = picture({13, -7}), bare = flat();
  const ImagePtr tiny = Image::create("\1\2\3\4", 2, 2, media::FORMAT_GRAY8);
  const ImagePtr empty = blankImage(0, 0, media::FORMAT_GRAY8);
  for (const ImagePtr& useless : {bare, tiny, empty, ImagePtr()}) {
    // Each round needs a fresh success, so that there is a valid pose for the two failing calls to
    // leave in place.
    ASSERT_TRUE(mPredictor.predict(a.get(), b.get()));
    const Matrix4x4 pose = mPredictor.prediction().toPose4x4();
    EXPECT_FALSE(mPredictor.predict(b.get(), useless.get()));
    EXPECT_FALSE(mPredictor.predict(useless.get(), a.get()));
    EXPECT_FALSE(mPredictor.isValid());
    EXPECT_EQ(mPredictor.confidence(), 0);
    EXPECT_EQ(mPredictor.prediction().toPose4x4(), pose);
  }
}

TEST_F(FeatureBasedPredictorTest, OnlyTheVerySameImageIsSparedASecondDetection) {
  // Wiping an image shows whether its pixels are looked at again.
  const ImagePtr later = picture({13, -7});
  for (const bool isSame : {true, false}) {
    const ImagePtr image = picture();
    // Fails for want of features in the flat picture, yet those found in `image` stay available to
    // the next call.
    EXPECT_FALSE(mPredictor.predict(flat().get(), image.get()));
    std::fill_n(image->writableData(), kWidth * kHeight, 0);
    // The clone has the same wiped pixels but is another object, so it is detected anew and yields
    // nothing to match.
    EXPECT_EQ(mPredictor.predict((isSame ? image : image->clone()).get(), later.get()), isSame);
  }
}

TEST_F(FeatureBasedPredictorTest, ADetectorsFailureBecomesTheStatusOfTheFrame) {
  struct FailingDetector : IdleDetector {
    int32_t detect(Frame* frame, uint32_t) override { return frame->status() == 7 ? -3 : 1; }
  } detector;
  const ImagePtr image = flat();
  // The frame has its status before detect() runs, so 7 selects the failure. The negative result
  // then replaces the status, while the result 1 below leaves the 2 in place.
  EXPECT_EQ(FeatureBasedPredictor::createFrame(&detector, image.get(), 7, 9)->status(), -3u);
  EXPECT_EQ(FeatureBasedPredictor::createFrame(&detector, image.get(), 2, 9)->status(), 2);
  EXPECT_FALSE(FeatureBasedPredictor::createFrame(nullptr, image.get(), 0, 9));
}

TEST_F(FeatureBasedPredictorTest, MatchesAndPosesDoNotDependOnTheNumberOfWorkers) {
  const ImagePtr a = picture(), b = picture({13, -7, 0.03f});
  const auto outcome = [&](int workers) {
    ThreadPool::instance().setThreadCount(workers);
    std::srand(1);
    const auto map = makeRef<KDTreeLocalizingMap>("PointerlessKDForest", 5, 30, 10, 1200);
    InvariantFAST_Detector detector({.gridCells = -1}, {.bottomWidth = 200, .scale = 1.8f});
    map->setDescriptor(std::make_unique<NSF_Descriptor>(16, true, 600));
    const auto frameOf = [&](const ImagePtr& image) {
      return FeatureBasedPredictor::createFrame(&detector, image.get(), 0, 600);
    };
    EXPECT_EQ(map->insertFrame(frameOf(a).get()), 0);
    EXPECT_GT(map->matchFrame(frameOf(b).get()), 100);
    std::vector<std::array<int32_t, 3>> matches;
    for (const KeypointMatch& match : map->matches()) {
      matches.push_back({match.queryIndex, match.storedNumber, match.distance});
    }
    EXPECT_TRUE(mPredictor.predict(a.get(), b.get()));
    return std::tuple(matches, mPredictor.prediction().toPose4x4(), mPredictor.confidence());
  };
  const auto alone = outcome(0);
  // Poses are compared exactly, so not even rounding may vary with the workers. Running 8 twice
  // also shows differences between equal runs.
  for (const int workers : {2, 8, 8}) EXPECT_EQ(outcome(workers), alone) << workers;
}

}  // namespace
}  // namespace vopa::test
