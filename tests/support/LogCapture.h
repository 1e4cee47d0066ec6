#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/Logger.h"

namespace vopa::test {

/// Collects what is logged while it lives, each record as "LEVEL source(line): function: text".
class LogCapture final : public LogSink {
 public:
  LogCapture() { Logger::instance().addSink(this); }
  ~LogCapture() override { Logger::instance().removeSink(this); }

  const std::vector<std::string>& lines() const { return mLines; }
  void clear() { mLines.clear(); }

  /// How many records hold `text`.
  int count(std::string_view text) const {
    return static_cast<int>(std::count_if(mLines.begin(), mLines.end(), [&](const auto& line) {
      return line.find(text) != std::string::npos;
    }));
  }
  bool contains(std::string_view text) const { return count(text) > 0; }
  int errorCount() const { return count("ERROR "); }

  void write(const LogRecord& record) override {
    mLines.push_back(record.level() + " " + record.text());
  }
  void flush() override {}

 private:
  std::vector<std::string> mLines;
};

}  // namespace vopa::test
