#pragma once

#include "vision/pose/AffineHomography.h"

namespace vopa {

/// Robustly estimates the scale, rotation and shift that take each `from` to its `to`; `z` is
/// ignored on both sides. The model is [[a, b, 0], [-b, a, 0], [tx, ty, 1]], and the threshold
/// starts at 0.01.
class SimilarityTransformation : public AffineHomography {
 public:
  enum Algorithm : uint32_t {
    OnePointAlgorithm = 0,   ///< One point to a sample where there are scale-and-angle records.
    TwoPointsAlgorithm = 1,  ///< Always two; so does any other value.
  };

  explicit SimilarityTransformation(Algorithm algorithm);

  /// Takes the tilt out of `pose`, which leaves a turn about the optical axis.
  void setModel(const Matrix4x4& pose) override;

  /// Writes the pose: the model's rotation about the optical axis, and for a model of scale s the
  /// translation (tx / s, ty / s, 1 / s - 1). False only for a model that collapses to a point.
  [[nodiscard]] bool acceptModel(const std::vector<bool>& inlierMask) override;

  std::string description() const override;
  uint32_t sampleSize() const override;

  /// Exact for one point with its keypoints' record and for two distinct points that the keypoints
  /// do not contradict; least squares for more.
  [[nodiscard]] bool fitSample(std::span<const uint32_t> indices) override;

  /// The squared distance on the side of the smaller scale; twice the threshold when the keypoints
  /// contradict the model.
  float residual(uint32_t index) const override;

  void restoreBestModel() override;

 private:
  bool fitOnePoint(uint32_t index);
  bool fitTwoPoints(uint32_t first, uint32_t second);
  bool fitManyPoints(std::span<const uint32_t> indices);
  void measureSimilarity();

  Algorithm mAlgorithm;
};

}  // namespace vopa
