#include <bit>
#include <streambuf>

#include "forests.h"
#include "support/LogCapture.h"

namespace vopa::test {
namespace {

// The streams, spelt out by hand.

constexpr uint32_t kEmpty = 0x03000000;
constexpr uint32_t single(uint32_t id) { return 0x01000000 | id; }
constexpr uint32_t pooled(uint32_t payload) { return 0x02000000 | payload; }
constexpr uint32_t inner(uint32_t dimension, uint32_t threshold) {
  return dimension | threshold << 8;
}
constexpr uint32_t kPlainInner = 0xFFFE0000;

std::string words(const Ids& values) {
  std::string bytes;
  for (const uint32_t value : values) {
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>(value >> shift);
  }
  return bytes;
}

std::string counted(const Ids& values, size_t wordsEach = 1) {
  return words({static_cast<uint32_t>(values.size() / wordsEach)}) + words(values);
}

void appendPadded(std::string& bytes, const Ids& values, size_t wordsEach = 1) {
  bytes += counted(values, wordsEach).substr(0, 4);
  if (!values.empty()) bytes.append(8 - bytes.size() % 8, ' ');
  bytes += words(values);
}

/// One component of length 2.
std::string header() { return words({1}) + '\2'; }

std::string oneTree(char depth, const Ids& nodes) {
  return header() + words({1}) + depth + words(nodes);
}

std::string pointerlessStream(char depth, const Ids& nodes, const Ids& pool = {}) {
  return oneTree(depth, nodes) + counted(pool, 2);
}

std::string packedStream(char depth, const Ids& nodes, const Ids& pool = {},
                         const Ids& freePairs = {}, const Ids& freeSingles = {}) {
  std::string bytes = oneTree(depth, nodes);
  appendPadded(bytes, pool, 2);
  appendPadded(bytes, freePairs);
  appendPadded(bytes, freeSingles);
  return bytes;
}

std::string plainStream(const Ids& roots, const Ids& nodes, const Ids& freeNodes = {},
                        uint32_t capacity = 1) {
  std::string bytes = header() + words({capacity}) + counted(roots);
  appendPadded(bytes, nodes, 4);
  return bytes + counted(freeNodes);
}

/// A plain tree that goes down its upper side.
std::string plainLadder(uint32_t splits) {
  Ids nodes;
  for (uint32_t i = 0; i < splits; ++i) {
    nodes.insert(nodes.end(), {kPlainInner, 0, 2 * i + 1, 2 * i + 2, kNoId, i, kNoId, 0});
  }
  nodes.insert(nodes.end(), {kNoId, splits, kNoId, 0});
  return plainStream({0}, nodes);
}

struct Formats : testing::Test {
  Table<> table{{{0, 10}, {0, 21}, {0, 21}, {0, 21}, {0, 21}, {0, 21}, {8, 10}}};
  PointerlessKDForestB pointerless{table.store, table.length()};
  PackedKDForestB packed{table.store, table.length()};
  PlainKDForestByte plain{table.store, table.length()};
  LogCapture log;

  void expectRefused(Forest& forest,
                     const std::vector<std::pair<const char*, std::string>>& cases) {
    for (const auto& [what, bytes] : cases) EXPECT_FALSE(load(forest, bytes)) << what;
  }
};

TEST_F(Formats, Pointerless) {
  add(pointerless, {0, 1});
  add(pointerless, {2});
  add(pointerless, {3, 4, 5});
  EXPECT_EQ(saved(pointerless), pointerlessStream(2, {0, inner(1, 15), single(0), pooled(0)},
                                                  {1, 2, 2, 1, 3, 3, 4, 4, kNoId, 5}));
  // In ascending order, the list's last id takes the place of each that leaves.
  pointerless.removeIds(0, 0, 3);
  EXPECT_EQ(saved(pointerless), pointerlessStream(2, {0, pooled(0), kEmpty, pooled(0)},
                                                  {1, 4, 2, 5, kNoId, 3, kNoId, 4, kNoId, 5}));
  pointerless.removeIds(0, 0, kNoId);
  EXPECT_EQ(saved(pointerless).substr(0, 18), oneTree(0, {0}) + words({5}));

  pointerless.clear();
  add(pointerless, {0, 6}, 0, 0, 0);
  EXPECT_EQ(saved(pointerless), pointerlessStream(1, {0, pooled(0)}, {1, 0, kNoId, 6}));
}

TEST_F(Formats, Packed) {
  add(packed, {0});
  EXPECT_EQ(saved(packed), packedStream(1, {0, single(0)}));
  add(packed, {1, 2});
  const Ids pool{inner(1, 15), 2, single(2), 0, single(0), 0, pooled(1), 1};
  EXPECT_EQ(saved(packed), packedStream(1, {0, pooled(0)}, pool));
  packed.optimize();
  EXPECT_EQ(saved(packed),
            packedStream(2, {0, inner(1, 15), single(0), pooled(3)}, pool, {}, {0, 2}));
  packed.clearGroup(0);
  EXPECT_EQ(saved(packed), packedStream(1, {0, kEmpty}, pool, {2, 0}));
}

TEST_F(Formats, Plain) {
  add(plain, idRange(0, 5), 1);
  const Ids nodes{kPlainInner | 1, 15, 1, 2, kNoId, 0, kNoId, 0, 3, 1, 2, 3, kNoId, 4, kNoId, 0};
  EXPECT_EQ(saved(plain), plainStream({kNoId, 0}, nodes));
  plain.removeIds(1, 0, 1);
  EXPECT_EQ(
      saved(plain),
      plainStream({kNoId, 0}, {3, 1, 2, 3, kNoId, kNoId, 0, 0, kNoId, 1, 2, 3, kNoId, 4, kNoId, 0},
                  {1, 2}, 0));

  const Table<float> floats({{0, 1}, {0, 2}});
  PlainKDForestFloat forest(floats.store, floats.length());
  add(forest, {1, 0});
  EXPECT_EQ(saved(forest), plainStream({0}, {kPlainInner | 1, std::bit_cast<uint32_t>(1.5f), 1, 2,
                                             kNoId, 0, kNoId, 0, kNoId, 1, kNoId, 0}));
}

TEST_F(Formats, GarbageThatNothingReachesIsAccepted) {
  EXPECT_TRUE(load(pointerless, pointerlessStream(2, {kNoId, single(1), kNoId, 0}, {0, kNoId})));
  EXPECT_TRUE(load(packed, packedStream(1, {kNoId, pooled(0)}, {single(1), 99, kNoId, kNoId})));
  EXPECT_TRUE(
      load(plain, plainStream({0}, {kNoId, 1, kNoId, 7, kPlainInner, 0, 1, 1}, {1}, kNoId)));
  for (const Forest* forest : std::array<Forest*, 3>{&pointerless, &packed, &plain}) {
    EXPECT_EQ(idsMet(*forest, table[0]), Ids{1});
  }
}

TEST_F(Formats, UnsoundPointerlessStreamsAreRefused) {
  const Ids twoLists{0, inner(0, 0), pooled(0), pooled(0)};
  expectRefused(
      pointerless,
      {{"no components", words({0, 0, 0})},
       {"too many components", words({101}) + std::string(101, '\2') + words({0, 0})},
       {"endless trees", header() + words({kNoId})},
       {"a huge tree", oneTree(29, {0, kEmpty})},
       {"too deep", pointerlessStream(32, {0})},
       {"a huge pool", oneTree(1, {0, kEmpty}) + words({kNoId})},
       {"an unknown kind", pointerlessStream(1, {0, 0x04000000})},
       {"a split on the deepest level", pointerlessStream(1, {0, inner(0, 0)})},
       {"an empty child", pointerlessStream(2, {0, inner(0, 0), single(0), kEmpty})},
       {"a dimension too far", pointerlessStream(2, {0, inner(2, 0), single(0), single(1)})},
       {"a list outside", pointerlessStream(1, {0, pooled(1)}, {kNoId, 0})},
       {"a cycle", pointerlessStream(1, {0, pooled(0)}, {1, 0, 0, 1})},
       {"a shared list", pointerlessStream(2, twoLists, {kNoId, 0})},
       {"an id too large", pointerlessStream(1, {0, pooled(0)}, {1, 0, kNoId, 1 << 24})}});
}

TEST_F(Formats, UnsoundPackedStreamsAreRefused) {
  const auto withPool = [](const Ids& pool, const Ids& freePairs = {},
                           const Ids& freeSingles = {}) {
    return packedStream(1, {0, pooled(0)}, pool, freePairs, freeSingles);
  };
  const uint32_t leaf = single(0);
  const Ids oneUsed{leaf, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_TRUE(load(packed, withPool(oneUsed, {2}, {1})));
  std::string badPadding = withPool(oneUsed);
  badPadding[badPadding.find(' ')] = '\0';
  expectRefused(packed,
                {{"depth 0", packedStream(0, {0})},
                 {"padding", badPadding},
                 {"half a pair", withPool({leaf, 0})},
                 {"no pool", withPool({})},
                 {"an empty node", withPool({kEmpty, 0, 0, 0})},
                 {"an odd pair", withPool({inner(0, 0), 1, leaf, 0, leaf, 0, leaf, 0})},
                 {"its own child", withPool({inner(0, 0), 0, leaf, 0})},
                 {"a dimension too far", withPool({inner(2, 0), 2, leaf, 0, leaf, 0, leaf, 0})},
                 {"a list in a cycle", withPool({pooled(0), 1, pooled(0), 0})},
                 {"a split in a list", withPool({pooled(0), 1, inner(0, 0), 2, leaf, 0, leaf, 0})},
                 {"used and free", withPool(oneUsed, {0})},
                 {"free twice", withPool(oneUsed, {2}, {3})},
                 {"an odd free pair", withPool(oneUsed, {1})},
                 {"free outside", withPool(oneUsed, {}, {4})}});
}

TEST_F(Formats, UnsoundPlainStreamsAreRefused) {
  const Ids leaf{kNoId, 0, kNoId, 0};
  const auto before2Leaves = [&](Ids nodes) {
    for (int i = 0; i < 2; ++i) nodes.insert(nodes.end(), leaf.begin(), leaf.end());
    return plainStream({0}, nodes);
  };
  ASSERT_TRUE(load(plain, plainLadder(255)));
  expectRefused(plain, {{"endless roots", header() + words({0, kNoId})},
                        {"a root outside", plainStream({1}, leaf)},
                        {"a shared root", plainStream({0, 0}, leaf)},
                        {"a shared child", before2Leaves({kPlainInner, 0, 1, 1})},
                        {"a missing child", before2Leaves({kPlainInner, 0, 1, kNoId})},
                        {"a dimension too far", before2Leaves({kPlainInner | 0x100, 0, 1, 2})},
                        {"a chain in a cycle", plainStream({0}, {0, 1, 2, 3})},
                        {"a split in a chain", before2Leaves({1, 1, 2, 3, kPlainInner, 0, 2, 3})},
                        {"too deep", plainLadder(256)},
                        {"used and free", plainStream({0}, leaf, {0})},
                        {"free outside", plainStream({0}, leaf, {1})}});
}

TEST_F(Formats, ADeepOverflowSubtreeNeedsNoRecursion) {
  constexpr uint32_t kSplits = 200'000;
  Ids pool;
  for (uint32_t i = 1; i <= kSplits; ++i)
    pool.insert(pool.end(), {inner(0, 255), 2 * i, single(1), 0});
  pool.insert(pool.end(), {single(0), 0, single(1), 0});
  ASSERT_TRUE(load(packed, packedStream(1, {0, pooled(0)}, pool)));
  packed.optimize();
  packed.removeIds(0, 2, 3);
  EXPECT_EQ(nearest(packed, table[0], 1, 1), (Found{0, 0}));
  packed.clearGroup(0);
  EXPECT_TRUE(load(packed, saved(packed)));
}

/// A stream buffer that knows no positions.
struct Pipe : std::stringbuf {
  pos_type seekoff(off_type, std::ios::seekdir, std::ios::openmode) override { return -1; }
};

template <class ForestType>
class SavedForest : public testing::Test {
 protected:
  SavedForest() {
    add(forest, idRange(0, 5), 0, 1);
    add(forest, idRange(5, 30), 0, 1);
    add(forest, idRange(30, 40), 1, 0);
    add(forest, {40}, 2, 0);
    forest.removeIds(0, 10, 20);
    forest.removeIds(2, 40, 41);
  }

  Table<ElementOf<ForestType>> table = Table<ElementOf<ForestType>>::random(41, 3, 2);
  ForestType forest{table.store, table.lengths};
  ForestType copy{table.store, std::array<uint8_t, 3>{2, 9, 9}};
};
TYPED_TEST_SUITE(SavedForest, KdForests);

TYPED_TEST(SavedForest, ComesBackAtAnyOffsetAndFromAPipe) {
  for (size_t offset = 0; offset <= 8; ++offset) {
    std::stringbuf file;
    Pipe pipe;
    std::iostream stream(offset < 8 ? &file : &pipe);
    stream << std::string(offset, '<');
    this->forest.save(stream);
    stream << '>';
    stream.ignore(static_cast<std::streamsize>(offset));
    ASSERT_TRUE(this->copy.load(stream, "ignored", 5)) << offset;
    EXPECT_EQ(stream.get(), '>');
    EXPECT_EQ(saved(this->copy), saved(this->forest));
  }
  EXPECT_EQ(idsMet(this->copy, this->table[0]), idRange(30, 40));
}

TYPED_TEST(SavedForest, FailsCleanlyWhenCutShort) {
  LogCapture log;
  Forest& target = this->copy;
  const std::string bytes = saved(this->forest);
  for (size_t size = 0; size < bytes.size(); ++size) {
    log.clear();
    std::istringstream in(bytes.substr(0, size));
    ASSERT_FALSE(target.load(in)) << size;
    EXPECT_TRUE(in.fail());
    EXPECT_EQ(log.errorCount(), 1);
    EXPECT_EQ(target.size(), 0u);
    EXPECT_EQ(target.componentCount(), 3u);
    EXPECT_EQ(target.componentLength(0), 2);
    add(target, {1, 2});
    EXPECT_EQ(idsMet(target, this->table[0]), (Ids{1, 2}));
  }
}

}  // namespace
}  // namespace vopa::test
