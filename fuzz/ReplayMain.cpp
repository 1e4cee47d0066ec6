// Takes libFuzzer's place in the test builds: runs a target once on each file of a folder.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <vector>

#include "Fuzzer.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 2 || !fs::is_directory(argv[1]) || fs::is_empty(argv[1])) {
    std::cerr << "Expected one argument: a folder with at least one input\n";
    return EXIT_FAILURE;
  }

  const std::set<fs::path> inputs(fs::directory_iterator(argv[1]), fs::directory_iterator{});
  for (const fs::path& input : inputs) {
    std::cout << input.filename().string() << std::endl;
    // Sized exactly, so that the sanitizers see a read past the end.
    std::vector<uint8_t> bytes(fs::file_size(input));
    std::ifstream file(input, std::ios::binary);
    VOPA_FUZZ_CHECK(file.read(reinterpret_cast<char*>(bytes.data()), std::ssize(bytes)));
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  }
  return EXIT_SUCCESS;
}
