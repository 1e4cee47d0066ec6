#pragma once

#include <vector>

#include "vision/saliency/labels.h"

namespace vopa::test {

/// Compact labels, row after row.
inline std::vector<int> listOf(const Labels& labels) {
  return {labels.data(), labels.data() + labels.capacity()};
}

}  // namespace vopa::test
