/*
 * Creates a uniquely named file in the system's temporary directory, fills it and deletes it with
 * the object; content() reopens the file, so it sees what other code has written since.
 */
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace vopa::test {

/// A file with a name of its own, removed with the object.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string_view content = {}) {
    // mkstemp replaces the X's inside mPath and creates the file; the stream below opens it again
    // by name.
    close(mkstemp(mPath.data()));
    std::ofstream(mPath, std::ios::binary) << content;
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() { std::remove(mPath.c_str()); }

  const std::string& path() const { return mPath; }

  std::string content() const {
    std::ostringstream bytes;
    bytes << std::ifstream(mPath, std::ios::binary).rdbuf();
    return bytes.str();
  }

 private:
  std::string mPath = std::filesystem::temp_directory_path() / "vopa-XXXXXX";
};

}  // namespace vopa::test
