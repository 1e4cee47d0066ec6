#include "base/core/Logger.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <utility>

#include "base/core/Time.h"

namespace vopa {
namespace {

struct Tag {
  char text[100];
};

constexpr Tag kDefaultTag{"[vopa 1.1]"};
constinit Tag gTag = kDefaultTag;

const char* orEmpty(const char* text) { return text ? text : ""; }

std::string sourcePrefix(const char* sourcePath, int64_t line, const char* functionName) {
  return std::string(basename(sourcePath)) + "(" + std::to_string(line) +
         "): " + orEmpty(functionName) + ": ";
}

}  // namespace

LogRecord::LogRecord(std::string level, std::string tag)
    : mTime(mtime()), mLevel(std::move(level)), mTag(std::move(tag)) {}

MessageLogRecord::MessageLogRecord(std::string level, std::string tag, std::string message)
    : LogRecord(std::move(level), std::move(tag)), mMessage(std::move(message)) {}

Logger& Logger::instance() { return Immortal<Logger>::instance(); }

const char* Logger::tag() { return gTag.text; }

void Logger::setTag(const char* tag) {
  Tag copy = kDefaultTag;  // `tag` may point into the current one.
  if (tag) std::snprintf(copy.text, sizeof copy.text, "%s", tag);
  gTag = copy;
}

void Logger::log(const char* level, const char* tag, const char* sourcePath, int64_t line,
                 const char* functionName, const char* format, ...) noexcept {
  va_list arguments;
  va_start(arguments, format);
  try {
    std::string message;
    formatString(message, orEmpty(format), arguments);
    instance().dispatch(MessageLogRecord(orEmpty(level), orEmpty(tag),
                                         sourcePrefix(sourcePath, line, functionName) + message));
  } catch (const std::bad_alloc&) {
    // There is nowhere left to report this.
  }
  va_end(arguments);
}

void Logger::addSink(LogSink* sink) {
  const std::lock_guard guard(mLock);
  if (sink && std::find(mSinks.begin(), mSinks.end(), sink) == mSinks.end()) mSinks.push_back(sink);
}

void Logger::removeSink(LogSink* sink) {
  const std::lock_guard guard(mLock);
  std::erase(mSinks, sink);
  // The logger is never destroyed, so the last sink to leave frees the list.
  if (mSinks.empty()) mSinks = std::vector<LogSink*>();
}

template <class Action>
void Logger::forEachSink(const Action& action) {
  const std::lock_guard guard(mLock);
  // By index, because a sink may add or remove sinks while it is called.
  for (size_t i = 0; i < mSinks.size(); ++i) {
    try {
      action(*mSinks[i]);
    } catch (...) {
      // The other sinks still get their turn.
    }
  }
}

void Logger::dispatch(const LogRecord& record) {
  forEachSink([&](LogSink& sink) { sink.write(record); });
}

void Logger::flush() {
  forEachSink([](LogSink& sink) { sink.flush(); });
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
