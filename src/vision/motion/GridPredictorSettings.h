#pragma once

#include <cstdint>

namespace vopa {

struct GridPredictorSettings {
  /// What measures the shift of the whole image and of each cell.
  enum class Mode : uint32_t { kPhaseCorrelation = 1, kMutualInformation = 2 };

  Mode mode;
  /// The fit counts only when more than this share of the reliable cells agree with it.
  float minInlierRatio;
  /// A cell agrees with the fit below this squared distance, in units of the longer image side.
  float similarityThreshold;

  /// Mutual information only: the extra pyramid levels and the search range (see
  /// MutualInfoPredictor) for the whole image and for the cells.
  int16_t mainLevel;
  int16_t subLevel;
  float mainSearchRange;
  float subSearchRange;

  /// The least mean weight of the cells, and the weight that a cell must exceed to enter the fit.
  float minReliability;
  /// Cells across and down.
  uint32_t gridSize;
  /// Working size of the cells' predictor, in pixels.
  uint32_t subSize;
  /// The least confidence at which the whole image's runner-up shift is worth a second attempt.
  float minRetryConfidence;
};

inline constexpr GridPredictorSettings kPhaseCorrelationGrid{
    .mode = GridPredictorSettings::Mode::kPhaseCorrelation,
    .minInlierRatio = 0.19f,
    .similarityThreshold = 2e-6f,
    .mainLevel = 2,
    .subLevel = 1,
    .mainSearchRange = 0.7f,
    .subSearchRange = 0.3f,
    .minReliability = 0.05f,
    .gridSize = 4,
    .subSize = 48,
    .minRetryConfidence = 0.5f,
};

inline constexpr GridPredictorSettings kMutualInformationGrid{
    .mode = GridPredictorSettings::Mode::kMutualInformation,
    .minInlierRatio = 0.2f,
    .similarityThreshold = 4e-5f,
    .mainLevel = 2,
    .subLevel = 1,
    .mainSearchRange = 0.7f,
    .subSearchRange = 0.3f,
    .minReliability = 0.1f,
    .gridSize = 5,
    .subSize = 64,
    .minRetryConfidence = 0.5f,
};

}  // namespace vopa
