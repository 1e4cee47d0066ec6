#include "vision/descriptors/nsfKernels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "base/math/scalar.h"

namespace vopa::nsf {
namespace {

struct Offset {
  int x;
  int y;
};

/// The gradient along the patch's first and second axis, times the scale. Zero where not usable.
struct Sample {
  float p;
  float q;
  bool usable;
};

/// Samples the image about a placement.
class PatchSampler {
 public:
  PatchSampler(const HaarSampler& sampler, const Placement& placement)
      : mSampler(sampler),
        mCentre{placement.x, placement.y},
        mHalfSize(roundHalfUp(placement.scale)),
        mStepX(placement.scale * std::cos(placement.angle)),
        mStepY(placement.scale * std::sin(placement.angle)) {}

  /// One step along the first axis; along the second it is (-stepY, stepX).
  float stepX() const { return mStepX; }
  float stepY() const { return mStepY; }

  Sample at(Offset offset) const { return along(offset, mStepX, mStepY); }

  /// With (axisX, axisY) in place of the patch's first axis.
  Sample along(Offset offset, float axisX, float axisY) const {
    const int x = mCentre.x + offset.x;
    const int y = mCentre.y + offset.y;
    if (!mSampler.isUsable(x, y, mHalfSize)) return {0, 0, false};
    const HaarResponse response = mSampler.at(x, y, mHalfSize);
    const auto gx = static_cast<float>(response.gx);
    const auto gy = static_cast<float>(response.gy);
    return {axisX * gx + axisY * gy, axisX * gy - axisY * gx, true};
  }

 private:
  HaarSampler mSampler;
  Offset mCentre;
  int mHalfSize;
  float mStepX;
  float mStepY;
};

/// What a cell, a sector or a ring contributes to the descriptor.
using Sums = float __attribute__((vector_size(4 * sizeof(float))));

/// P+, Q+, |P-|, |Q-|.
Sums splitBySign(float p, float q) {
  const Sums both = {p, q, -p, -q};
  return both > 0 ? both : Sums{};
}

Sums withMagnitudes(const Sample& sample) {
  return Sums{sample.p, sample.q, std::abs(sample.p), std::abs(sample.q)};
}

/// Fills a kernel's output in order.
class ValueWriter {
 public:
  ValueWriter(std::span<float> values, float& sumOfSquares)
      : mNext(values.data()), mSumOfSquares(sumOfSquares) {}

  void append(const Sums& sums, float factor = 1) {
    float squares = 0;
    for (int i = 0; i < 4; ++i) {
      const float value = factor * sums[i];
      *mNext++ = value;
      squares += value * value;
    }
    mSumOfSquares += squares;
  }

 private:
  float* mNext;
  float& mSumOfSquares;
};

template <class T, size_t kSide>
using Square = std::array<std::array<T, kSide>, kSide>;

/// exp(-falloff * d^2), with d the distance from the middle of the square.
template <size_t kSide>
Square<float, kSide> gaussianSquare(float falloff) {
  constexpr float kMiddle = (kSide - 1) / 2.0f;
  Square<float, kSide> weights{};
  for (size_t row = 0; row < kSide; ++row) {
    for (size_t column = 0; column < kSide; ++column) {
      const float i = static_cast<float>(row) - kMiddle;
      const float j = static_cast<float>(column) - kMiddle;
      weights[row][column] = std::exp(-falloff * (i * i + j * j));
    }
  }
  return weights;
}

const Square<float, 7>& cellWeights() {
  static const auto weights = gaussianSquare<7>(0.08f);
  return weights;
}

/// Calls `visit(sample, weight)` for the points of one cell, row by row.
template <size_t kGridSide, size_t kCellSide, class Visitor>
void visitCell(const Square<Sample, kGridSide>& grid, const Square<float, kCellSide>& weights,
               size_t cellRow, size_t cellColumn, Visitor visit) {
  constexpr size_t kCellStep = kCellSide - 2;  // Neighbours share two rows or columns.
  for (size_t i = 0; i < kCellSide; ++i) {
    for (size_t j = 0; j < kCellSide; ++j) {
      visit(grid[cellRow * kCellStep + i][cellColumn * kCellStep + j], weights[i][j]);
    }
  }
}

/// The points -6 to 5 on both axes: deliberately half a step off centre, as in all stored values.
/// Positions are counted from the corner of a square that holds the grid at any angle, so that
/// they are positive and truncation rounds them.
Square<Sample, 12> sampleSmallGrid(const PatchSampler& patch, float scale) {
  constexpr int kFirst = -6;
  const int reach = static_cast<int>(std::ceil(-kFirst * std::numbers::sqrt2 * scale));
  const float centre = static_cast<float>(reach) + 0.5f;
  float rowX = std::fma(patch.stepX() - patch.stepY(), float{kFirst}, centre);
  float rowY = std::fma(patch.stepX() + patch.stepY(), float{kFirst}, centre);

  Square<Sample, 12> grid;
  for (auto& row : grid) {
    float x = rowX;
    float y = rowY;
    for (Sample& sample : row) {
      sample = patch.at({static_cast<int>(x) - reach, static_cast<int>(y) - reach});
      x -= patch.stepY();
      y += patch.stepX();
    }
    rowX += patch.stepX();
    rowY += patch.stepY();
  }
  return grid;
}

/// The points from -11 on both axes. One quadrant is rounded and the others are its quarter turns.
template <size_t kSide>
Square<Sample, kSide> sampleLargeGrid(const PatchSampler& patch) {
  constexpr int kReach = 11;
  Square<Offset, kReach + 1> quadrant;  // Entry [i][j] is the point (-i, -j).
  for (int i = 0; i <= kReach; ++i) {
    for (int j = 0; j <= kReach; ++j) {
      const auto a = static_cast<float>(-i);
      const auto b = static_cast<float>(-j);
      quadrant[i][j] = {roundHalfUp(a * patch.stepX() - b * patch.stepY()),
                        roundHalfUp(a * patch.stepY() + b * patch.stepX())};
    }
  }
  const auto offsetOf = [&quadrant](int a, int b) -> Offset {
    if (a <= 0 && b <= 0) return quadrant[-a][-b];
    if (b <= 0) return {-quadrant[-b][a].y, quadrant[-b][a].x};
    if (a <= 0) return {quadrant[b][-a].y, -quadrant[b][-a].x};
    return {-quadrant[a][b].x, -quadrant[a][b].y};
  };

  Square<Sample, kSide> grid;
  for (int i = 0; i < int{kSide}; ++i) {
    for (int j = 0; j < int{kSide}; ++j) grid[i][j] = patch.at(offsetOf(i - kReach, j - kReach));
  }
  return grid;
}

/// The 4 x 4 cells of the 22 x 22 grid. `accumulate(sums, p, q)` adds a weighted sample to the
/// `kGroups` sums of its cell.
template <size_t kGroups, class Accumulator>
void sumSixteenCells(const PatchSampler& patch, ValueWriter out, Accumulator accumulate) {
  static const auto cellFactors = gaussianSquare<4>(4.0f / 18);
  const auto grid = sampleLargeGrid<22>(patch);
  for (size_t row = 0; row < cellFactors.size(); ++row) {
    for (size_t column = 0; column < cellFactors.size(); ++column) {
      std::array<Sums, kGroups> sums{};
      visitCell(grid, cellWeights(), row, column, [&](const Sample& sample, float weight) {
        accumulate(sums, weight * sample.p, weight * sample.q);
      });
      for (const Sums& group : sums) out.append(group, cellFactors[row][column]);
    }
  }
}

constexpr int kRingCount = 6;
constexpr int kSectorCount = 4;

/// Ring k has k samples in each quarter turn. Odd rings are shifted by half a step.
float ringAngle(int ring, int index) {
  return static_cast<float>((2 * index + ring % 2) * (std::numbers::pi / 4) / ring);
}

}  // namespace

void kernel16(const HaarSampler& sampler, const Placement& placement, std::span<float> values,
              float& sumOfSquares) {
  const auto grid = sampleSmallGrid({sampler, placement}, placement.scale);
  ValueWriter out(values, sumOfSquares);
  for (size_t row = 0; row < 2; ++row) {
    for (size_t column = 0; column < 2; ++column) {
      Sums sums{};
      float weightSum = 0;
      visitCell(grid, cellWeights(), row, column, [&](const Sample& sample, float weight) {
        if (!sample.usable) return;
        weightSum += weight;
        sums += weight * splitBySign(sample.p, sample.q);
      });
      out.append(sums, weightSum > 0 ? reciprocal(weightSum) : 1);
    }
  }
}

void kernel36(const HaarSampler& sampler, const Placement& placement, std::span<float> values,
              float& sumOfSquares) {
  static const auto weights = gaussianSquare<9>(0.040816326f);
  static const auto cellFactors = gaussianSquare<3>(0.5f);
  const auto grid = sampleLargeGrid<23>({sampler, placement});
  ValueWriter out(values, sumOfSquares);
  for (size_t row = 0; row < cellFactors.size(); ++row) {
    for (size_t column = 0; column < cellFactors.size(); ++column) {
      Sums sums{};
      visitCell(grid, weights, row, column, [&sums](const Sample& sample, float weight) {
        // The second axis deliberately stays 0: stored values of this code have that layout.
        const float p = weight * sample.p;
        sums += Sums{std::max(p, 0.0f), 0, std::min(p, 0.0f), 0};
      });
      out.append(sums, cellFactors[row][column]);
    }
  }
}

void kernel64(const HaarSampler& sampler, const Placement& placement, std::span<float> values,
              float& sumOfSquares) {
  sumSixteenCells<1>({sampler, placement}, {values, sumOfSquares},
                     [](auto& sums, float p, float q) { sums[0] += splitBySign(p, q); });
}

void kernel128(const HaarSampler& sampler, const Placement& placement, std::span<float> values,
               float& sumOfSquares) {
  sumSixteenCells<2>({sampler, placement}, {values, sumOfSquares},
                     [](auto& sums, float p, float q) {
                       sums[q < 0 ? 0 : 1] += splitBySign(p, 0);
                       sums[p < 0 ? 0 : 1] += splitBySign(0, q);
                     });
}

void kernel144(const HaarSampler& sampler, const Placement& placement, std::span<float> values,
               float& sumOfSquares) {
  const PatchSampler patch(sampler, placement);
  ValueWriter out(values, sumOfSquares);
  for (int sector = 0; sector < kSectorCount; ++sector) {
    Sums sectorSums{};
    for (int ring = 1; ring <= kRingCount; ++ring) {
      const float radius = static_cast<float>(ring) * placement.scale;
      Sums ringSums{};
      for (int index = sector * ring; index < (sector + 1) * ring; ++index) {
        const float angle = ringAngle(ring, index) + placement.angle;
        ringSums += withMagnitudes(patch.at(
            {roundHalfUp(std::cos(angle) * radius), roundHalfUp(std::sin(angle) * radius)}));
      }
      sectorSums += ringSums;
    }
    out.append(sectorSums);
  }
}

void kernel152(const HaarSampler& sampler, const Placement& placement, std::span<float> values,
               float& sumOfSquares) {
  const PatchSampler patch(sampler, placement);
  ValueWriter out(values, sumOfSquares);
  for (int ring = 1; ring <= kRingCount; ++ring) {
    const auto steps = static_cast<float>(ring);
    Sums sums{};
    for (int index = 0; index < kSectorCount * ring; ++index) {
      const float angle = ringAngle(ring, index);
      const float stepX = placement.scale * std::cos(angle);
      const float stepY = placement.scale * std::sin(angle);
      const Offset offset = {roundHalfUp(steps * stepX), roundHalfUp(steps * stepY)};
      // The axis is the radius mirrored in x, not the radius, so the sums change as the image
      // turns. Deliberately kept: stored values of this code depend on it.
      sums += withMagnitudes(patch.along(offset, stepX, -stepY));
    }
    out.append(sums);
  }
}

}  // namespace vopa::nsf
