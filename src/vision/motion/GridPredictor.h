#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "vision/motion/GridPredictorSettings.h"
#include "vision/motion/Predictor.h"

namespace vopa {

class SimilarityTransformation;

/// Finds a translation and a roll from many local shifts. It measures the shift of the whole
/// image, lays a grid over what the two images share under that shift, measures the shift of every
/// cell, and fits a similarity to the reliable cells. The confidence is the share of those that
/// agree with the fit.
///
/// The prediction's translation runs from `a` to `b` but its rotation, deliberately, from `b` to
/// `a`: ObligatoryRectCorrector relies on both.
class GridPredictor final : public Predictor {
 public:
  /// Keeps a copy of `settings`, which is not null.
  explicit GridPredictor(const GridPredictorSettings* settings);
  ~GridPredictor() override;

  const char* name() const override { return "Multi View Predictor"; }

  /// False when the image or its cells are too small for the predictors that measure them.
  bool setSize(const Size& size) override;

  /// False when the whole image shows no shift, or too few cells are reliable or agree. A failure
  /// may leave the shift that the grid started from in prediction().
  [[nodiscard]] bool predict(const Image* a, const Image* b) override;

 private:
  struct Cell;
  struct Layout;

  bool gridElaboration(const Image& a, const Image& b, Vector3f start);
  std::optional<Layout> layOut(Size imageSize, Point shift) const;
  std::optional<std::vector<Cell>> measureCells(const Image& a, const Image& b,
                                                const Layout& layout);
  float centrality(int column, int row) const;
  float fitSimilarity(const std::vector<Cell>& cells, float longerSide);

  GridPredictorSettings mSettings;
  uint16_t mWidthNumber;
  uint16_t mHeightNumber;
  std::unique_ptr<Predictor> mSubPredictor;
  std::unique_ptr<Predictor> mWholePredictor;
  std::unique_ptr<SimilarityTransformation> mSimilarity;
  /// The size announced to mSubPredictor, and the largest window of a cell.
  Size mSubSize;
};

}  // namespace vopa
