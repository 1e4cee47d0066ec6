/*
 * Exercises matrices and vectors that either own their block or look into somebody else's memory
 * through strides. Several tests write through one object and then read the raw array beneath,
 * which is what tells a view from a copy. The others cover shapes that cannot exist, indices that
 * miss, and products.
 */
#include "base/math/Matrix.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <vector>

#include "base/math/Vector.h"

namespace vopa {
namespace {

using ::testing::ElementsAre;

// Reads through the call operator in row order, so strides and transposition are already resolved
// in the result. A matrix without columns never enters the loop, which keeps the division by
// cols() away from zero.
template <class T>
std::vector<T> elements(const Matrix<T>& m) {
  std::vector<T> result;
  for (int i = 0; i < m.rows() * m.cols(); ++i) result.push_back(m(i / m.cols(), i % m.cols()));
  return result;
}

bool isAligned(const void* block) { return reinterpret_cast<uintptr_t>(block) % 64 == 0; }

TEST(Matrix, ImpossibleShapesGiveAnEmptyMatrix) {
  // 65536 * 65536 is 2^32, which wraps to 0 in 32 bits, so a check of the wrapped product alone
  // would accept it.
  for (const auto& [rows, cols] : {std::pair{-2, -3}, {2, -3}, {65536, 65536}, {INT_MAX, 2}}) {
    const Matrix<float> m(rows, cols);
    EXPECT_TRUE(m.hasShape(0, 0));
    EXPECT_EQ(m.data(), nullptr);
  }
  EXPECT_TRUE(Matrix<float>(nullptr, 2, 2).hasShape(0, 0));
  const Matrix<float> noRows(0, 7);
  EXPECT_TRUE(noRows.hasShape(0, 7));
  EXPECT_FALSE(noRows.owns());
}

TEST(Matrix, AMissYieldsAFreshInvalidElement) {
  Matrix<float> m(2, 3);
  // In a 2 x 3 matrix (0, 3) has the flat index 3, which is element (1, 0). Row and column have to
  // be checked separately.
  for (const auto& [r, c] : {std::pair{-1, 0}, {2, 0}, {0, 3}, {0, -1}}) {
    // The pattern is a NaN, which equals nothing, so the bits are compared. From the second round
    // on this also shows that the 5 written below did not stick.
    EXPECT_EQ(std::bit_cast<uint32_t>(m.at(r, c)), 0x7f810000u);
    m.at(r, c) = 5;
  }
  EXPECT_THAT(elements(m), testing::Each(0));
}

TEST(Matrix, AssignBetweenEqualShapesWritesThroughTheStrides) {
  int storage[] = {0, 0, 9, 0, 0};
  // With a row stride of 3 the view covers indices 0, 1, 3 and 4. The 9 at index 2 lies between
  // the rows and has to survive.
  Matrix<int> view(storage, 2, 2, 3);
  Matrix<int> source(2, 2, {1, 2, 3, 4});
  view.assign(source);
  EXPECT_THAT(storage, ElementsAre(1, 2, 9, 3, 4));
  view.assign(source.transposedView());
  EXPECT_THAT(storage, ElementsAre(1, 3, 9, 2, 4));
  // The source reads the block being written. A plain copy in order would store 3 at (0, 1) and
  // then read it back for (1, 0), giving 1, 3, 3, 4.
  source.assign(source.transposedView());
  EXPECT_THAT(elements(source), ElementsAre(1, 3, 2, 4));
}

TEST(Matrix, AssignBetweenOtherShapesTakesTheLayoutIntoAnOwnedBlock) {
  int storage[] = {1, 2, 3, 4, 5, 6};
  int spare[8] = {};
  Matrix<int> target(spare, 2, 4);
  target.assign(Matrix<int>(storage, 2, 3).transposedView());
  EXPECT_THAT(elements(target), ElementsAre(1, 4, 2, 5, 3, 6));
  EXPECT_EQ(target.colStride(), 3);
  EXPECT_TRUE(target.owns() && isAligned(target.data()));
  EXPECT_THAT(spare, testing::Each(0));

  const int* block = target.data();
  // Two elements fit into the block that held six, so it is used again.
  target.assign(Matrix<int>(1, 2, {7, 8}));
  EXPECT_EQ(target.data(), block);
  EXPECT_THAT(elements(target), ElementsAre(7, 8));
  EXPECT_EQ(target.assign(Matrix<int>()).data(), nullptr);
}

TEST(Matrix, ACopyOfAViewOwnsItsElements) {
  int storage[] = {1, 2, 3, 4};
  const Matrix<int> view(storage, 2, 2);
  Matrix<int> copy = view;
  copy.setIdentity();
  EXPECT_THAT(elements(copy), ElementsAre(1, 0, 0, 1));
  EXPECT_THAT(storage, ElementsAre(1, 2, 3, 4));
}

TEST(Matrix, FreeingTheDataLeavesNoShapeBehind) {
  Matrix<int> m(2, 2, {1, 2, 3, 4});
  Vector<int> row = m.rowView(1);
  // The row only looks into m, so freeing it drops the view and leaves the elements of m alone.
  row.freeData();
  EXPECT_TRUE(row.empty());
  EXPECT_THAT(elements(m), ElementsAre(1, 2, 3, 4));
  m.freeData();
  EXPECT_TRUE(m.hasShape(0, 0) && m.data() == nullptr);
}

TEST(Matrix, ProductsSumInDoublePrecisionAndCheckTheirShapes) {
  // The first element is 1e8 + 1 - 1e8. Summed in float the 1 would be lost and the result would
  // be 0.
  const Matrix<float> a(2, 3, {1e8f, 1, -1e8f, 1, 2, 3});
  const Matrix<float> b(3, 2, {1, 0, 1, 2, 1, 0});
  EXPECT_THAT(elements(a * b), ElementsAre(1, 2, 6, 4));
  EXPECT_TRUE((a * a).hasShape(0, 0));

  Matrix<float> gram(2, 2);
  ASSERT_TRUE(gramMatrix(b, gram));
  EXPECT_THAT(elements(gram), ElementsAre(3, 2, 2, 4));
  // The Gram matrix of three columns is 3 x 3 and does not fit the 2 x 2 output, which keeps its
  // former content.
  EXPECT_FALSE(gramMatrix(a, gram));
  EXPECT_THAT(elements(gram), ElementsAre(3, 2, 2, 4));
}

TEST(Vector, ResizeKeepsTheOldElementsAndClearsTheNewOnes) {
  int storage[] = {1, 9, 2};
  // Stride 2 picks 1 and 2. Growing has to gather them into a new block, and the skipped 9 must
  // not turn up as the third element.
  Vector<int> v(storage, 2, 2);
  ASSERT_TRUE(v.resize(3));
  EXPECT_THAT((std::vector{v[0], v[1], v[2]}), ElementsAre(1, 2, 0));
  EXPECT_TRUE(v.owns() && isAligned(v.data()));

  EXPECT_FALSE(v.resize(INT_MAX));
  EXPECT_EQ(v.size(), 3);
  EXPECT_EQ(v[1], 2);

  ASSERT_TRUE(v.resize(-1));
  EXPECT_TRUE(v.empty());
  ASSERT_TRUE(v.resize(2));
  EXPECT_EQ(v[1], 0);
}

TEST(Vector, CopyFromKeepsTheSizeAndAssignTakesIt) {
  Vector<int> v{1, 2, 3, 4};
  v.copyFrom({7, 8});
  EXPECT_THAT(std::vector(v.data(), v.data() + 4), ElementsAre(7, 8, 0, 0));

  // The target starts one element behind its source. Copying forwards would read the 7 just
  // written and spread it. Only three of the four elements fit.
  Vector<int> tail(v.data() + 1, 3);
  tail.copyFrom(v);
  EXPECT_THAT(std::vector(v.data(), v.data() + 4), ElementsAre(7, 7, 8, 0));

  v.assign({1, 2, 3, 4, 5});
  // Here the source is a view of every second element of v itself: indices 0, 2 and 4.
  v.assign(Vector<int>(v.data(), 3, 2));
  EXPECT_THAT(std::vector(v.data(), v.data() + v.size()), ElementsAre(1, 3, 5));
}

}  // namespace
}  // namespace vopa
