#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/geometry/Polygon.h"
#include "vision/features/FastDetector.h"
#include "vision/features/PyramidLayer.h"

namespace vopa {

struct PyramidSettings {
  /// The layers end with the first halving that has no more pixels than a square of this side.
  /// At least 13.
  uint16_t topWidth = 80;
  /// They begin with the first that has no more than a square of this side; with the image itself
  /// when this is below `topWidth`.
  uint16_t bottomWidth = 0;
  /// Its magnitude is the scale of a keypoint in the image itself. A negative sign asks for the
  /// search through scale space.
  float scale = 1;
};

/// Finds FAST corners on up to nine layers that shrink by a factor of sqrt(2), so that keypoints
/// carry a scale. Each detection starts from the initial threshold. What detect() does:
///
/// - For status 0 it shares the keypoints out among the layers. When the first closed contour in
///   the coarsest layer spans a quarter of it or more, that is taken for the object of interest and
///   only keypoints in its bounding box are kept. FastSettings::gridCells chooses the selection in
///   each layer: a RankedGridSelector below 0, a score cut for 0, a QuotaGridSelector above.
/// - With a negative scale it keeps instead the corners that are stronger than in the layers above
///   and below, and interpolates their scale.
/// - For any other status it detects like FastDetector, in a reduced image from a width of 400.
class InvariantFAST_Detector final : public FastDetector {
 public:
  InvariantFAST_Detector(const FastSettings& settings, const PyramidSettings& pyramid);

  std::string description() const override;

  /// Replaces `keypoints` by the corners of the finest layer that keep their orientation into the
  /// next, each at the scale where it scores best. They are always oriented and all of kind 0. In
  /// place of `maxKeypoints`, each cell of a 7 x 7 grid keeps its seven strongest.
  int32_t detectInImage(const Image* image, std::vector<Keypoint>& keypoints,
                        uint32_t maxKeypoints) override;

  /// Like updateThreshold(), but raises the threshold at once to the score at which `keypoints`
  /// become too many. A `wanted` of 0 stands for 1500.
  void updateThresholdFromKeypoints(std::span<const Keypoint> keypoints, uint32_t wanted);

  /// The finest first, as far as they have room for a corner. A region of interest is deliberately
  /// taken in each layer's own pixels, and so cut to the smallest: it is meant for the detection in
  /// one level.
  std::vector<PyramidLayer> buildLayers(const Image* image);

 private:
  void detectInFrame(Frame& frame, uint32_t maxKeypoints) override;
  void detectInOneLevel(const Image& image, std::vector<Keypoint>& keypoints, uint32_t wanted);

  void detectInLayers(const Image& image, std::vector<Keypoint>& keypoints, uint32_t wanted);
  FastCandidates selectByScore(const PyramidLayer& layer, uint32_t wanted);
  void keepAboveScoreCut(FastCandidates& candidates, uint32_t wanted);
  FastCandidates selectByGrid(const PyramidLayer& layer, float finestFactor, uint32_t wanted);
  Keypoint orientedKeypoint(const PyramidLayer& layer, const FastCandidate& candidate,
                            float factor) const;
  void addOrientedKeypoint(const PyramidLayer& layer, const FastCandidate& candidate,
                           const Polygon& area, std::vector<Keypoint>& keypoints) const;

  void detectScaleSpace(const Image& image, std::vector<Keypoint>& keypoints, uint32_t wanted);
  void appendScaledKeypoint(const PyramidLayer& layer, const FastCandidate& candidate, float factor,
                            std::vector<Keypoint>& keypoints) const;

  int mTopWidth;
  int mBottomWidth;  ///< 0 for no limit.
  bool mScaleSpace;
};

}  // namespace vopa
