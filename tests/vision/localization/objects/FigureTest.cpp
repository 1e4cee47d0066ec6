/*
 * Checks figures, the shapes that can be attached to tracked objects, alone and in chains. A chain
 * is owned through its head and each figure leads to the next; queries and building walk it from
 * there and stop at the first figure that succeeds. Figures are created by type name and take
 * their proportions from a stored frame, whose width counts as 1.
 */
#include "vision/localization/objects/Figure.h"

#include <gtest/gtest.h>

#include <vector>

#include "storedFrames.h"
#include "vision/localization/objects/ImageFigure.h"
#include "vision/localization/objects/TruncatedCone.h"
#include "vision/localization/objects/createFigure.h"

namespace vopa {
namespace {

using Figures = std::vector<Figure*>;

// The ids follow the order in which twoFrames() stores its images.
constexpr uint32_t kWideFrame = 0;
constexpr uint32_t kFrameWithoutImage = 1;

FrameDBPtr twoFrames() {
  FrameDBPtr db = makeRef<FrameDB>();
  test::storeImage(*db, blankImage(64, 48, media::FORMAT_GRAY8));
  test::storeImage(*db, nullptr);
  return db;
}

std::unique_ptr<Figure> chainOf(std::initializer_list<const char*> typeNames) {
  std::unique_ptr<Figure> head;
  for (const char* name : typeNames) EXPECT_TRUE(Figure::append(head, createFigure(name)));
  return head;
}

// The pointers own nothing and hold only while their figures live.
Figures linksOf(const std::unique_ptr<Figure>& head) {
  Figures links;
  for (Figure* figure = head.get(); figure; figure = figure->next()) links.push_back(figure);
  return links;
}

template <class Kind>
const Kind& as(const Figure& figure) {
  // static_cast checks nothing itself, so the type name is compared first.
  EXPECT_TRUE(figure.isOfType(Kind::typeName));
  return static_cast<const Kind&>(figure);
}

TEST(Figure, EachClassAnswersToItsOwnNameOnly) {
  const std::vector<const char*> names = {"Image", "Polyhedron", "TruncatedCone"};
  for (const char* name : names) {
    const std::unique_ptr<Figure> figure = createFigure(name);
    ASSERT_TRUE(figure) << name;
    for (const char* asked : names) {
      FigureAnswer answer;
      // Comparing the pointers is enough, because both names come from the same vector.
      EXPECT_EQ(figure->queryType(asked, &answer), asked == name) << name << " as " << asked;
      EXPECT_EQ(answer.figure, asked == name ? figure.get() : nullptr);
    }
    // A null answer merely asks whether the type fits. The polyhedron does not answer to the
    // common name, so a chain has to look past it.
    EXPECT_EQ(figure->queryType("Figure", nullptr), !figure->isOfType("Polyhedron")) << name;
    EXPECT_FALSE(figure->queryType(nullptr, nullptr));
  }
  for (const char* name : {"image", "", "Figure", "Mesh"}) EXPECT_FALSE(createFigure(name)) << name;
  EXPECT_FALSE(createFigure(nullptr));
}

TEST(Figure, TheFirstOfAChainThatCanAnswersAQuery) {
  const auto head = chainOf({"Polyhedron", "TruncatedCone", "Image"});
  FigureAnswer answer;
  EXPECT_TRUE(Figure::query(head.get(), "Image", &answer));
  EXPECT_EQ(answer.figure, linksOf(head)[2]);
  // The polyhedron passes, so the cone answers with its surface, and the figure left in `answer`
  // by the previous query is cleared.
  EXPECT_TRUE(Figure::query(head.get(), "Figure", &answer));
  EXPECT_EQ(answer.surface, &as<TruncatedCone>(*head->next()).surface());
  EXPECT_EQ(answer.figure, nullptr);
  EXPECT_FALSE(Figure::query(head.get(), "Sphere", &answer));
}

TEST(Figure, RemovalUnlinksOneFigure) {
  for (const int position : {0, 1, 2}) {
    auto head = chainOf({"Image", "Image", "Image"});
    Figures expected = linksOf(head);
    const auto removed = Figure::remove(head, expected[position]);
    // The removed figure must come away with its link cut, or it would take its successors along.
    EXPECT_EQ(linksOf(removed), Figures{expected[position]});
    expected.erase(expected.begin() + position);

    EXPECT_FALSE(Figure::remove(head, removed.get()));
    EXPECT_FALSE(Figure::remove(head, nullptr));
    EXPECT_FALSE(Figure::append(head, nullptr));
    EXPECT_EQ(linksOf(head), expected);
  }
}

TEST(Figure, AChainIsBuiltUpToItsFirstSuccess) {
  const auto head = chainOf({"TruncatedCone", "Image", "Image"});
  const Figures links = linksOf(head);
  EXPECT_FALSE(Figure::buildChainFromFrame(head.get(), 2, twoFrames()));
  EXPECT_FALSE(Figure::buildChainFromFrame(head.get(), kWideFrame, nullptr));

  // The cone cannot be built without an image and keeps height 0. The first image figure settles
  // for aspect 1 and ends the walk, so the second stays at 0.
  EXPECT_TRUE(Figure::buildChainFromFrame(head.get(), kFrameWithoutImage, twoFrames()));
  EXPECT_EQ(as<TruncatedCone>(*links[0]).surface().height(), 0);
  EXPECT_EQ(as<ImageFigure>(*links[1]).aspect(), 1);
  EXPECT_EQ(as<ImageFigure>(*links[2]).aspect(), 0);
}

TEST(ImageFigure, TakesTheFramesOutlineAndIsClonedAlone) {
  const auto head = chainOf({"Image", "Image"});
  ASSERT_TRUE(head->buildFromFrame(kWideFrame, twoFrames()));
  const std::unique_ptr<Figure> copy = head->clone();

  EXPECT_EQ(copy->next(), nullptr);
  // The aspect is height over width, 48 / 64, and with a width of 1 it is the area as well.
  EXPECT_FLOAT_EQ(as<ImageFigure>(*copy).aspect(), 0.75f);
  EXPECT_FLOAT_EQ(as<ImageFigure>(*copy).outline().area(), 0.75f);
}

TEST(TruncatedCone, RollsTheFrameIntoACylinderBehindIt) {
  TruncatedCone built;
  ASSERT_TRUE(built.buildFromFrame(kWideFrame, twoFrames()));
  const std::unique_ptr<Figure> copy = built.clone();
  const ConeSurface& surface = as<TruncatedCone>(*copy).surface();

  // The frame's width becomes the circumference: 2 * pi * radius = 1, so the radius is about
  // 0.159.
  const float radius = 0.5f / kPi;
  EXPECT_FLOAT_EQ(surface.topRadius(), radius);
  EXPECT_FLOAT_EQ(surface.bottomRadius(), radius);
  EXPECT_FLOAT_EQ(surface.height(), 0.75f);
  // The frame's own camera sees it touch the plane z = 1 over just the frame's height.
  for (const float y : {-0.38f, -0.37f, 0.0f, 0.37f, 0.38f}) {
    // Starting on the plane lets the check of z hold for the misses too, if they leave `hit`
    // alone. Half the height is 0.375, so 0.37 hits and 0.38 misses.
    Vector3f hit = {0, 0, 1};
    EXPECT_EQ(Surface::isHit(surface.rayIntersection({0, y}, {}, hit)), std::abs(y) < 0.375f) << y;
    EXPECT_NEAR(hit.z, 1, 1e-5f) << y;
  }
}

}  // namespace
}  // namespace vopa
