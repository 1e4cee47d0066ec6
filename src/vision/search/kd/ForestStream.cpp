/*
 * Moves raw bytes between memory and streams and works out the spaces that align padded arrays.
 * Writer and reader each derive the padding from their own stream position, so the two positions
 * must agree modulo 8.
 */
#include "vision/search/kd/ForestStream.h"

#include <array>
#include <istream>
#include <ostream>
#include <string_view>

namespace vopa {
namespace {

constexpr std::string_view kSpaces = "        ";

std::string_view paddingAt(std::streamoff position) {
  if (position < 0) return kSpaces.substr(0, 1);
  // At position 13 the remainder is 5, which leaves 3 spaces up to 16. At 16 it is 0, so all 8 are
  // used.
  return kSpaces.substr(static_cast<size_t>(position) % kSpaces.size());
}

}  // namespace

void StreamWriter::bytes(const void* data, size_t size) {
  if (size > 0) mOut.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void StreamWriter::padding() {
  const std::string_view spaces = paddingAt(mOut.tellp());
  bytes(spaces.data(), spaces.size());
}

bool StreamReader::bytes(void* data, size_t size) {
  return !mIn.read(static_cast<char*>(data), static_cast<std::streamsize>(size)).fail();
}

bool StreamReader::padding() {
  const std::string_view expected = paddingAt(mIn.tellg());
  std::array<char, kSpaces.size()> found{};
  return bytes(found.data(), expected.size()) &&
         std::string_view(found.data(), expected.size()) == expected;
}

}  // namespace vopa
