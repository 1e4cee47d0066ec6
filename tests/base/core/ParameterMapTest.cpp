#include "base/core/ParameterMap.h"

#include <gtest/gtest.h>

namespace vopa {
namespace {

TEST(ParameterMap, JoinsKeysAndReplacesValues) {
  ParameterMap map;
  EXPECT_TRUE(setParameter(map, "a", "s", "b", "old"));
  EXPECT_TRUE(setParameter(map, "a", "s", "b", "new"));
  EXPECT_TRUE(setParameter(map, "a", "", "b", ""));
  EXPECT_TRUE(setParameterUnsigned(map, "", "s", "b", 42));
  EXPECT_TRUE(setParameterUnsigned(map, "", "", "b", 0xFFFFFFFF));
  EXPECT_FALSE(setParameterUnsigned(map, "a", "s", "", 1));
  EXPECT_EQ(map, (ParameterMap{{"a/s/b", "new"}, {"a/b", ""}, {"s/b", "42"}, {"b", "-1"}}));
}

}  // namespace
}  // namespace vopa
