/*
 * Cuts an image into superpixels by letting seeds compete for pixels over several rounds. Both
 * entry points shape the labels, lay out a grid, put a seed in each cell and hand the seeds to
 * Clustering; they differ in the metric, in the jitter and in the claims made before the windows.
 * A round clears all claims, lets each seed bid for the pixels around it, gives leftover pixels to
 * their cheapest seed and moves the seeds to their centroids. Costs and labels are written
 * together, so a pixel's cost belongs to the seed that its label names.
 */
#include "vision/saliency/clustering.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

#include "base/math/scalar.h"

namespace vopa {
namespace {

// Negative, so that it cannot be mistaken for the index of a seed. It marks pixels within a round
// and is gone before the centroids are taken.
constexpr int32_t kNoSeed = -1;

struct Position {
  int x;
  int y;

  bool operator==(const Position&) const = default;
};

struct Grid {
  int cols;
  int rows;
  /// How many pixels to each side of itself a seed competes for.
  int reach;
};

/// `Real` decides which way sizes round that lie almost halfway. A count of 0 gives one endless
/// cell.
template <class Real>
Grid layOutGrid(const PackedImage& image, uint32_t count) {
  // The side of a square cell that holds an equal share of the pixels. For 640 by 480 pixels and a
  // count of 300 it is sqrt(1024) = 32, which makes 20 by 15 cells and a reach of 33.
  const Real cellSide = std::sqrt(static_cast<Real>(pixelCount(image)) / static_cast<Real>(count));
  const auto cellsAlong = [&](int side) {
    return std::clamp(saturateCast<int>(static_cast<Real>(side) / cellSide + Real{0.5}), 1, side);
  };
  const int longerSide = std::max(image.rows(), image.cols());
  // The reach is limited before 1 is added, so that a saturated cell side cannot overflow.
  return {cellsAlong(image.cols()), cellsAlong(image.rows()),
          std::min(saturateCast<int>(cellSide), longerSide - 1) + 1};
}

// Takes 64-bit coordinates so that callers can add a reach or an offset without overflow. The
// image must have at least one pixel, or the limits would cross.
Position clampToImage(const PackedImage& image, int64_t x, int64_t y) {
  return {static_cast<int>(std::clamp<int64_t>(x, 0, image.cols() - 1)),
          static_cast<int>(std::clamp<int64_t>(y, 0, image.rows() - 1))};
}

// A seed's index is column * grid.rows + row: with 15 rows, column 1 and row 2 give 17. With 20
// columns over 640 pixels, the first centre is 0.5 * 639 / 20 = 15.975, so x is 16.
std::vector<Position> cellCentres(const PackedImage& image, const Grid& grid) {
  const auto centre = [](int cell, int cells, int side) {
    return roundHalfUp((static_cast<float>(cell) + 0.5f) * static_cast<float>(side - 1) /
                       static_cast<float>(cells));
  };
  std::vector<Position> centres;
  centres.reserve(static_cast<size_t>(grid.cols) * grid.rows);
  for (int column = 0; column < grid.cols; ++column) {
    for (int row = 0; row < grid.rows; ++row) {
      centres.push_back(clampToImage(image, centre(column, grid.cols, image.cols()),
                                     centre(row, grid.rows, image.rows())));
    }
  }
  return centres;
}

/// Moves each seed by up to two pixels each way, less in small cells.
void jitter(const PackedImage& image, const Grid& grid, std::vector<Position>& seeds) {
  // A fixed start makes the offsets repeat in every call. They also depend on the order of the
  // draws, which is x before y, seed by seed.
  uint32_t state = 632;
  const auto drawOffset = [&](int cells, int side) {
    // At most 2, and 0 where cells are too narrow to leave room. For 20 cells along 640 pixels,
    // 319 / 20 = 15 is cut to 4, and (4 + 1) / 2 gives 2.
    const int radius = (std::min((side - 1) / 2 / cells, 4) + 1) / 2;
    state = (11 * state + 98495713) % (1u << 28);
    return int64_t{state} % (2 * radius + 1) - radius;
  };
  for (Position& seed : seeds) {
    const int64_t x = seed.x + drawOffset(grid.cols, image.cols());
    const int64_t y = seed.y + drawOffset(grid.rows, image.rows());
    seed = clampToImage(image, x, y);
  }
}

/// The seeds' competition for the pixels. `Metric` gives the `Cost` of a pixel for a seed from
/// their colourDistance() and their offset, and `Metric::kUnclaimed` is the cost to beat.
template <class Metric>
class Clustering {
 public:
  using Cost = typename Metric::Cost;

  // Keeps references to `image` and `labels`, so both must outlive this object, and `labels` must
  // already have the shape of the image.
  Clustering(const PackedImage& image, Labels& labels, std::vector<Position> seeds, int reach,
             Metric metric)
      : mImage(image),
        mLabels(labels),
        mSeeds(std::move(seeds)),
        mCosts(static_cast<size_t>(pixelCount(image))),
        mReach(reach),
        mMetric(metric) {}

  /// Each iteration begins with `makeFirstClaims`. Returns the number of seeds.
  template <class Step>
  int32_t iterate(uint32_t iterations, Step makeFirstClaims) {
    for (auto left = static_cast<int32_t>(iterations); left > 0; --left) {
      std::fill(mCosts.begin(), mCosts.end(), Metric::kUnclaimed);
      mLabels.fill(kNoSeed);
      makeFirstClaims();
      for (int32_t seed = 0; seed < seedCount(); ++seed) claimWindow(seed);
      // Has to come before the centroids, which use each label as an index and could not take
      // kNoSeed.
      assignUnclaimed();
      if (!moveSeedsToCentroids()) break;
    }
    return seedCount();
  }

  /// Lets the seeds claim pixels at the cost of the colour changes on the way there, in one sweep
  /// for each direction.
  void spreadAlongPaths() {
    // Each sweep builds on the costs of the one before, so their order limits the paths: right,
    // then down, then left, then up, with any of these legs left out. If two seeds share a pixel,
    // the later one holds it.
    for (int32_t seed = 0; seed < seedCount(); ++seed) claim(mSeeds[seed], seed, 0);
    const int rows = mImage.rows();
    const int cols = mImage.cols();
    for (int y = 0; y < rows; ++y) {
      for (int x = 1; x < cols; ++x) spread({x - 1, y}, {x, y});
    }
    for (int y = 1; y < rows; ++y) {
      for (int x = 0; x < cols; ++x) spread({x, y - 1}, {x, y});
    }
    for (int y = 0; y < rows; ++y) {
      for (int x = cols - 1; x > 0; --x) spread({x, y}, {x - 1, y});
    }
    for (int y = rows - 1; y > 0; --y) {
      for (int x = 0; x < cols; ++x) spread({x, y}, {x, y - 1});
    }
  }

 private:
  int32_t seedCount() const { return static_cast<int32_t>(mSeeds.size()); }
  Cost& costAt(Position pixel) { return mCosts[pixel.y * mImage.cols() + pixel.x]; }
  uint32_t colourChange(Position a, Position b) const {
    return colourDistance(mImage(a.y, a.x), mImage(b.y, b.x));
  }
  Cost costFor(Position seed, Position pixel) const {
    return mMetric(colourChange(seed, pixel), pixel.x - seed.x, pixel.y - seed.y);
  }

  void claim(Position pixel, int32_t seed, Cost cost) {
    costAt(pixel) = cost;
    mLabels(pixel.y, pixel.x) = seed;
  }
  void claimIfCheaper(Position pixel, int32_t seed, Cost cost) {
    if (cost < costAt(pixel)) claim(pixel, seed, cost);
  }
  void spread(Position from, Position to) {
    // A pixel without a seed passes nothing on: its cost is already kUnclaimed, and no sum that
    // starts there is below that.
    claimIfCheaper(to, mLabels(from.y, from.x), costAt(from) + colourChange(from, to));
  }

  // Windows of neighbouring seeds overlap, and a later seed takes a pixel only when it is strictly
  // cheaper than the present holder, be that an earlier window or a path.
  void claimWindow(int32_t seed) {
    const Position centre = mSeeds[seed];
    const int64_t reach = mReach;
    const Position first = clampToImage(mImage, centre.x - reach, centre.y - reach);
    const Position last = clampToImage(mImage, centre.x + reach, centre.y + reach);
    for (int y = first.y; y <= last.y; ++y) {
      for (int x = first.x; x <= last.x; ++x) claimIfCheaper({x, y}, seed, costFor(centre, {x, y}));
    }
  }

  // Compares all seeds, without regard to reach or kUnclaimed, so a pixel that was too far or too
  // costly for every window still gets one. It needs at least one seed, which the grid ensures.
  int32_t cheapestSeed(Position pixel) const {
    const auto cheapest = std::min_element(
        mSeeds.begin(), mSeeds.end(),
        [&](Position a, Position b) { return costFor(a, pixel) < costFor(b, pixel); });
    return static_cast<int32_t>(cheapest - mSeeds.begin());
  }

  void assignUnclaimed() {
    mLabels.generate([this](int y, int x) {
      return mLabels(y, x) == kNoSeed ? cheapestSeed({x, y}) : mLabels(y, x);
    });
  }

  /// False when none moved, after which further iterations would change nothing.
  bool moveSeedsToCentroids() {
    struct Sums {
      int64_t x = 0;
      int64_t y = 0;
      int64_t pixels = 0;
    };
    std::vector<Sums> members(mSeeds.size());
    for (int y = 0; y < mImage.rows(); ++y) {
      for (int x = 0; x < mImage.cols(); ++x) {
        Sums& sums = members[mLabels(y, x)];
        sums = {sums.x + x, sums.y + y, sums.pixels + 1};
      }
    }

    bool moved = false;
    for (int32_t seed = 0; seed < seedCount(); ++seed) {
      const Sums& sums = members[seed];
      // A seed that lost all its pixels has no mean and stays where it is, free to win some in the
      // next round.
      if (sums.pixels == 0) continue;
      const auto mean = [&](int64_t sum) {
        return roundHalfUp(static_cast<float>(sum) / static_cast<float>(sums.pixels));
      };
      const Position centroid = clampToImage(mImage, mean(sums.x), mean(sums.y));
      // The exchange must run for every seed, which `|=` ensures; a short-circuiting `||` would
      // leave the rest in place once one had moved. Members at x = 3 and x = 4 have the mean 3.5
      // and move the seed to 4.
      moved |= std::exchange(mSeeds[seed], centroid) != centroid;
    }
    return moved;
  }

  const PackedImage& mImage;
  Labels& mLabels;
  std::vector<Position> mSeeds;
  /// For each pixel, what it costs the seed that holds it.
  std::vector<Cost> mCosts;
  int mReach;
  Metric mMetric;
};

struct SquaredMetric {
  using Cost = float;
  static constexpr Cost kUnclaimed = std::numeric_limits<float>::max();

  // An offset of (3, 4) and a colour change of 30 cost 9 + 16 + 30 = 55. The 64-bit offsets keep
  // the squares from overflowing.
  Cost operator()(uint32_t colourChange, int64_t dx, int64_t dy) const {
    return static_cast<float>(dx * dx + dy * dy) + static_cast<float>(colourChange);
  }
};

struct CityBlockMetric {
  using Cost = uint32_t;
  /// No path or window claims a pixel at this cost or more.
  static constexpr Cost kUnclaimed = 0x7f7f;

  // With a step cost of 10, an offset of (-3, 4) and a colour change of 30 cost 30 + 7 * 10 = 100.
  // The sum is made in 64 bits and saturates, so a huge cost cannot wrap round to a cheap one.
  Cost operator()(uint32_t colourChange, int64_t dx, int64_t dy) const {
    return saturateCast<Cost>(colourChange + (std::abs(dx) + std::abs(dy)) * stepCost);
  }

  uint16_t stepCost;
};

}  // namespace

int32_t gridClustering(const SuperpixelParams& params, const PackedImage& image, Labels& labels) {
  // The grid and the clamping need at least one pixel, so an empty image has to leave here.
  if (image.empty()) return 0;
  if (!reshapeLabels(image, labels)) return -1;
  const Grid grid = layOutGrid<float>(image, params.count);
  Clustering<SquaredMetric> clustering(image, labels, cellCentres(image, grid), grid.reach, {});
  return clustering.iterate(params.minSize, [] {});
}

int32_t geodesicClustering(const SuperpixelParams& params, const PackedImage& image,
                           Labels& labels) {
  if (image.empty()) return 0;
  if (!reshapeLabels(image, labels)) return -1;
  const Grid grid = layOutGrid<double>(image, params.count);
  std::vector<Position> seeds = cellCentres(image, grid);
  jitter(image, grid, seeds);
  Clustering<CityBlockMetric> clustering(image, labels, std::move(seeds), grid.reach, {params.k});
  // The paths are spread anew in each round, from wherever the seeds have moved to.
  return clustering.iterate(params.minSize, [&] { clustering.spreadAlongPaths(); });
}

}  // namespace vopa
