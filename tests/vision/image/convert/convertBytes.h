#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "vision/image/Image.h"
#include "vision/image/convert/ImageConverters.h"

namespace vopa::test {

using Bytes = std::vector<uint8_t>;

/// The result of convert() on a destination full of `prefill`; nothing if it refuses. Both buffers
/// start at odd addresses and end with their allocations, where the sanitizers watch.
inline std::optional<Bytes> convertBytes(const Bytes& bytes, int width, int height,
                                         media::PixelFormat from, media::PixelFormat to,
                                         uint8_t prefill = 0) {
  EXPECT_EQ(bytes.size(), bufferSize(from, width, height));
  Bytes input(1 + bytes.size());
  std::copy(bytes.begin(), bytes.end(), input.begin() + 1);
  const Bytes untouched(1 + bufferSize(to, width, height), prefill);
  Bytes output = untouched;

  if (!convert(Image::wrap(&input[1], width, height, from).get(),
               Image::wrap(&output[1], width, height, to).get())) {
    EXPECT_EQ(output, untouched);
    return std::nullopt;
  }
  EXPECT_EQ(output[0], prefill);
  return Bytes(output.begin() + 1, output.end());
}

}  // namespace vopa::test
