/*
 * Reduces rand() by remainder, and adds a scaled second draw when the bound exceeds kLargestDraw.
 */
#include "base/math/scalar.h"

#include <cstdlib>

namespace vopa {

uint32_t randomBelow(uint32_t n) {
  constexpr uint32_t kLargestDraw = 0x7fffffff;
  auto draw = static_cast<uint32_t>(std::rand());
  if (n > kLargestDraw) draw += static_cast<uint32_t>(std::rand()) * kLargestDraw;
  return n == 0 ? draw : draw % n;
}

}  // namespace vopa
