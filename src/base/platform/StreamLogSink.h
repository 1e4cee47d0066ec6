#pragma once

#include <fstream>
#include <optional>

#include "base/core/Logger.h"

namespace vopa {

/// Sends what is logged while it lives to the system log or to a file.
class StreamLogSink final : public LogSink {
 public:
  /// With a null or empty name records go to the system log, those whose level begins with 'E', 'I'
  /// or 'D' only. Otherwise the file is created or emptied and takes every record as
  /// "level:tag:text"; when it cannot be opened the records are lost without a report.
  explicit StreamLogSink(const char* fileName = nullptr);
  ~StreamLogSink() override;

  void write(const LogRecord& record) override;

  /// Flushes the file, or without one standard output and standard error.
  void flush() override;

 private:
  std::optional<std::ofstream> mFile;
};

}  // namespace vopa
