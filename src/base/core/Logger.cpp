#include "base/core/Logger.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <utility>

namespace vopa {
namespace {

constexpr char kDefaultTag[] = "[vopa 1.1]";
char gTag[100] = "[vopa 1.1]";

const char* orEmpty(const char* text) { return text ? text : ""; }

}  // namespace

LogRecord::LogRecord(std::string level, std::string tag)
    : mTime(0), mLevel(std::move(level)), mTag(std::move(tag)) {}

MessageLogRecord::MessageLogRecord(std::string level, std::string tag, std::string message)
    : LogRecord(std::move(level), std::move(tag)), mMessage(std::move(message)) {}

Logger& Logger::instance() {
  static Logger logger;
  return logger;
}

const char* Logger::tag() { return gTag; }

void Logger::setTag(const char* tag) {
  std::snprintf(gTag, sizeof gTag, "%s", tag ? tag : kDefaultTag);
}

void Logger::log(const char* level, const char* tag, const char* sourcePath, int64_t line,
                 const char* functionName, const char* format, ...) noexcept {
  std::string message;
  va_list arguments;
  va_start(arguments, format);
  formatString(message, orEmpty(format), arguments);
  va_end(arguments);
  const std::string prefix = std::string(basename(sourcePath)) + "(" + std::to_string(line) +
                             "): " + orEmpty(functionName) + ": ";
  instance().dispatch(MessageLogRecord(orEmpty(level), orEmpty(tag), prefix + message));
}

void Logger::addSink(LogSink* sink) {
  const std::lock_guard guard(mLock);
  if (sink && std::find(mSinks.begin(), mSinks.end(), sink) == mSinks.end()) mSinks.push_back(sink);
}

void Logger::removeSink(LogSink* sink) {
  const std::lock_guard guard(mLock);
  std::erase(mSinks, sink);
}

void Logger::dispatch(const LogRecord& record) {
  const std::lock_guard guard(mLock);
  for (LogSink* sink : mSinks) sink->write(record);
}

void Logger::flush() {
  const std::lock_guard guard(mLock);
  for (LogSink* sink : mSinks) sink->flush();
}

const char* basename(const char* path) {
  const char* name = orEmpty(path);
  for (const char* c = name; *c; ++c) {
    if (*c == '/' || *c == '\\') name = c + 1;
  }
  return name;
}

int formatString(std::string& out, const char* format, va_list arguments) {
  va_list copy;
  va_copy(copy, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  out.resize(std::max(length, 0));
  return length < 0 ? length : std::vsnprintf(out.data(), out.size() + 1, format, arguments);
}

}  // namespace vopa
