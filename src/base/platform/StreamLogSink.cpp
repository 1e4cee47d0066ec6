/*
 * Registers itself with the Logger for its lifetime and picks the destination once, at
 * construction. write() and flush() both go by whether mFile is set, which it remains even when
 * opening failed, so records do not switch to the system log.
 */
#include "base/platform/StreamLogSink.h"

#include <cstdio>
#include <string_view>

#include "base/platform/SystemLog.h"

namespace vopa {
namespace {

std::optional<int> priorityOf(std::string_view level) {
  if (level.starts_with('E')) return kLogPriorityError;
  if (level.starts_with('I')) return kLogPriorityInfo;
  if (level.starts_with('D')) return kLogPriorityDebug;
  return std::nullopt;
}

}  // namespace

StreamLogSink::StreamLogSink(const char* fileName) {
  if (fileName && *fileName) mFile.emplace(fileName);
  // Comes after mFile is settled, because records can arrive from here on.
  Logger::instance().addSink(this);
}

StreamLogSink::~StreamLogSink() { Logger::instance().removeSink(this); }

void StreamLogSink::write(const LogRecord& record) {
  if (mFile) {
    *mFile << record.level() << ':' << record.tag() << ':' << record.text();
  } else if (const std::optional<int> priority = priorityOf(record.level())) {
    __android_log_write(*priority, record.tag().c_str(), record.text().c_str());
  }
}

void StreamLogSink::flush() {
  if (mFile) {
    mFile->flush();
  } else {
    std::fflush(stdout);
    std::fflush(stderr);
  }
}

}  // namespace vopa
