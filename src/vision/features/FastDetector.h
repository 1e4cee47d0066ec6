#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "vision/features/DetectionRegion.h"
#include "vision/features/FastKernel.h"
#include "vision/features/FeatureDetector.h"
#include "vision/features/GridCellSelector.h"
#include "vision/features/RegionOfInterest.h"

namespace vopa {

struct FastSettings {
  /// See FastKernel.
  uint32_t type = 9;
  /// No corner is found nearer to the image's edges than this, nor nearer than 3 pixels.
  int16_t border = 0;
  /// Above 0, corners are ranked by shiTomasiScore() and dropped when that is below this value.
  int32_t shiTomasiThreshold = 0;
  /// By how many the corners found may miss the number wanted before the threshold moves.
  int32_t tolerance = 50;
  /// Above 1, the side in pixels of the cells over which the keypoints are spread.
  /// InvariantFAST_Detector gives the other values a meaning too.
  int32_t gridCells = 0;
  FastSuppression mode = FastSuppression::kNonMaximum;
  bool orientationEnabled = false;
  uint8_t initialThreshold = 15;
};

/// Finds FAST corners at one scale, keeps the strongest, and moves its threshold from one detection
/// to the next so that it finds about as many as are wanted.
///
/// Images of any format are read as gray. One that is null, cannot be converted or has a side above
/// kMaxDetectionSide has no keypoints.
class FastDetector : public FeatureDetector {
 public:
  explicit FastDetector(const FastSettings& settings);

  /// A frame with status 0 starts the adaptation afresh from the initial threshold. The result is
  /// always 0; when memory runs out, no keypoints are added.
  int32_t detect(Frame* frame, uint32_t maxKeypoints) final;
  std::string description() const override;
  RegionOfInterest* regionOfInterest() override { return &mRoi; }

  /// Appends the keypoints of `image` to `keypoints` and returns how many there are then.
  virtual int32_t detectInImage(const Image* image, std::vector<Keypoint>& keypoints,
                                uint32_t maxKeypoints);

  /// Of the next detection; 0 stands for the initial threshold.
  uint8_t threshold() const { return mThreshold; }
  /// The lowest score that the last selection let through.
  uint8_t scoreCut() const { return mScoreCut; }

  /// Chooses the cut that leaves at most `wanted` candidates; the threshold when there are no more
  /// than that.
  void chooseScoreCut(std::span<const FastCandidate> candidates, uint32_t wanted);
  /// Raises the threshold halfway to the score cut after too many corners, and lowers it by a fifth
  /// after too few. A `wanted` of 0 stands for 1000.
  void updateThreshold(size_t found, uint32_t wanted);

 protected:
  /// `image`, or a form of it that begins with gray pixels; null if nothing can be detected in it.
  static ImagePtr detectable(const Image* image);

  /// The work of detect(), for a frame that has an image.
  virtual void detectInFrame(Frame& frame, uint32_t maxKeypoints);

  /// The region of interest, which is cut to the image for good, or else all but the border.
  DetectionRegion prepareRegion(const Image& image);
  FastCandidates findCorners(const DetectionRegion& region, uint8_t threshold) const;
  /// Runs the selector, which has its sizes, and takes its score cut.
  void applySelector(std::span<FastCandidate> candidates, uint32_t wanted);

  void lowerThreshold();

  bool usesShiTomasi() const { return mSettings.shiTomasiThreshold > 0; }
  /// Gives each candidate an eighth of its Shi-Tomasi score, or 0. Returns how many are above 0.
  size_t rescoreShiTomasi(const Image& image, std::span<FastCandidate> candidates,
                          const DetectionRegion& region) const;
  /// Rescores the candidates and returns the `wanted` best; all of them for 0. Some may score 0.
  std::span<FastCandidate> bestByShiTomasi(const Image& image, std::span<FastCandidate> candidates,
                                           const DetectionRegion& region, uint32_t wanted) const;

  /// The keypoint of a candidate, with its score and kind.
  static Keypoint makeKeypoint(const FastCandidate& candidate, Point position, float scale);

  const FastSettings mSettings;
  const FastKernel mKernel;
  uint8_t mThreshold;
  uint8_t mScoreCut = 0;
  /// The scale of a keypoint that is found in the image itself.
  float mScale = 1;
  /// Made by the first detection that needs one.
  std::unique_ptr<GridCellSelector> mSelector;
  RegionOfInterest mRoi;

 private:
  void scoreCutFromHistogram(std::span<const FastCandidate> candidates, uint32_t wanted);
  [[nodiscard]] bool selectPerCell(std::span<FastCandidate> candidates, Size size, uint32_t wanted);
  void collectKeypoints(std::span<const FastCandidate> candidates, const DetectionRegion& region,
                        uint8_t minScore, std::vector<Keypoint>& keypoints) const;
  void collectShiTomasiKeypoints(const Image& image, std::span<FastCandidate> candidates,
                                 const DetectionRegion& region, uint32_t wanted,
                                 std::vector<Keypoint>& keypoints) const;
};

}  // namespace vopa
