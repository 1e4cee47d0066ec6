#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#include "base/core/Immortal.h"
#include "base/core/Mutex.h"

/// Log one printf-style message, prefixed with the calling file, line and function.
#define VOPA_LOG_ERROR(...) VOPA_LOG_ERROR_AT(__FILE__, __LINE__, __func__, __VA_ARGS__)
#define VOPA_LOG_INFO(...) VOPA_LOG_INFO_AT(__FILE__, __LINE__, __func__, __VA_ARGS__)

/// The same with the prefix spelt out, for the messages that log readers match on.
#define VOPA_LOG_ERROR_AT(source, line, function, ...) \
  ::vopa::Logger::log("ERROR", ::vopa::Logger::tag(), source, line, function, __VA_ARGS__)
#define VOPA_LOG_INFO_AT(source, line, function, ...) \
  ::vopa::Logger::log("INFO", ::vopa::Logger::tag(), source, line, function, __VA_ARGS__)

namespace vopa {

/// What one log call hands to the sinks. It lives only as long as the call.
class LogRecord {
 public:
  LogRecord(std::string level, std::string tag);
  virtual ~LogRecord() = default;

  /// When the record was made, in milliseconds since the epoch.
  uint64_t time() const { return mTime; }
  const std::string& level() const { return mLevel; }
  const std::string& tag() const { return mTag; }
  virtual std::string text() const { return mLevel; }

 private:
  uint64_t mTime;
  std::string mLevel;
  std::string mTag;
};

class MessageLogRecord final : public LogRecord {
 public:
  MessageLogRecord(std::string level, std::string tag, std::string message);

  std::string text() const override { return mMessage; }

 private:
  std::string mMessage;
};

/// A destination of log records. Other threads may call a registered sink at any moment, so a
/// concrete sink calls Logger::addSink last in its constructor and Logger::removeSink first in its
/// destructor.
class LogSink {
 public:
  LogSink() = default;
  LogSink(const LogSink&) = delete;
  LogSink& operator=(const LogSink&) = delete;
  virtual ~LogSink() = default;

  virtual void write(const LogRecord& record) = 0;
  virtual void flush() = 0;
};

/// The process-wide logger. Every record reaches every sink, in one order, before log() returns.
/// Any thread may log at any time: from within a sink, and while the process exits.
class Logger {
 public:
  static Logger& instance();

  /// The pointer stays valid for the life of the process.
  static const char* tag();
  /// Keeps at most 99 characters; null restores the default. Not while other threads log.
  static void setTag(const char* tag);

  /// The sinks see "basename(line): functionName: message". Null texts count as empty. A record
  /// that there is no memory for is dropped, and a sink that throws loses only its own output.
  [[gnu::format(printf, 6, 7)]] static void log(const char* level, const char* tag,
                                                const char* sourcePath, int64_t line,
                                                const char* functionName, const char* format,
                                                ...) noexcept;

  /// The sink stays the caller's. Null and already registered sinks are ignored.
  void addSink(LogSink* sink);
  void removeSink(LogSink* sink);
  void dispatch(const LogRecord& record);
  void flush();

 private:
  friend class Immortal<Logger>;

  Logger() = default;
  void onExit() { flush(); }

  template <class Action>
  void forEachSink(const Action& action);

  Mutex mLock;
  std::vector<LogSink*> mSinks;
};

/// What follows the last '/' or '\' of `path`; empty for null.
const char* basename(const char* path);

/// vsnprintf into `out`, however long the text. Returns its length, negative on failure.
int formatString(std::string& out, const char* format, va_list arguments);

}  // namespace vopa
