/*
 * Checks the Logger through sinks that receive its records: LogCapture keeps the lines,
 * CallbackSink runs a function for each record. The Logger is one shared instance, so sinks sign
 * off in their destructors and a changed tag is put back.
 */
#include "base/core/Logger.h"

#include <gmock/gmock.h>

#include <functional>
#include <optional>
#include <stdexcept>

#include "base/core/FailingAllocation.h"
#include "base/core/Time.h"
#include "support/LogCapture.h"

namespace vopa {
namespace {

using test::LogCapture;
using testing::ElementsAre;

class CallbackSink final : public LogSink {
 public:
  explicit CallbackSink(std::function<void(const LogRecord&)> onWrite)
      : mOnWrite(std::move(onWrite)) {
    // Registered last, when the callback is in place, as records may arrive from here on.
    Logger::instance().addSink(this);
  }
  ~CallbackSink() override { Logger::instance().removeSink(this); }

  void write(const LogRecord& record) override { mOnWrite(record); }
  void flush() override {}

 private:
  std::function<void(const LogRecord&)> mOnWrite;
};

TEST(Logger, PrefixesTheWholeMessageWithItsSource) {
  LogCapture log;
  const std::string longText(9000, 'x');
  VOPA_LOG_ERROR_AT("a\\b/File.cpp", 12, "f", "%d and %s\n", 7, longText.c_str());
  VOPA_LOG_INFO_AT("a/b\\File.cpp", 1, "g", "%s", "");
  // Null for every text still gives a record, with the missing parts left empty.
  Logger::log(nullptr, nullptr, nullptr, -1, nullptr, nullptr);
  // The line number is worked out by the very next statement, which must stay directly below this
  // one.
  VOPA_LOG_INFO("here");
  const std::string line = std::to_string(__LINE__ - 1);
  EXPECT_THAT(log.lines(), ElementsAre("ERROR File.cpp(12): f: 7 and " + longText + "\n",
                                       "INFO File.cpp(1): g: ", " (-1): : ",
                                       "INFO LoggerTest.cpp(" + line + "): TestBody: here"));
}

TEST(Logger, RecordsCarryTheTagAndTheTime) {
  std::string tag;
  uint64_t time = 0;
  const CallbackSink sink([&](const LogRecord& record) {
    tag = record.tag();
    time = record.time();
  });
  Logger::setTag(std::string(120, 't').c_str());
  VOPA_LOG_INFO("text");
  // A tag is cut to 99 characters.
  EXPECT_EQ(tag, std::string(99, 't'));
  EXPECT_NEAR(static_cast<double>(time), static_cast<double>(mtime()), 60'000);

  // Null brings back the default tag, also for the tests that follow.
  Logger::setTag(nullptr);
  EXPECT_STREQ(Logger::tag(), "[vopa 1.1]");
}

TEST(Logger, RegistersEachSinkOnce) {
  LogCapture log;
  // Were the sink registered twice, "first" would be captured twice, and one removal would let
  // "second" through.
  Logger::instance().addSink(&log);
  Logger::instance().addSink(nullptr);
  VOPA_LOG_INFO("first");
  Logger::instance().removeSink(&log);
  VOPA_LOG_INFO("second");
  EXPECT_EQ(log.lines().size(), 1u);
}

TEST(Logger, ASinkMayLogAddSinksAndThrow) {
  std::optional<LogCapture> added;
  const CallbackSink sink([&](const LogRecord& record) {
    // The nested message comes back to this callback; returning here keeps it from logging without
    // end.
    if (record.level() != "INFO") return;
    added.emplace();
    VOPA_LOG_ERROR_AT("s", 2, "f", "nested");
    throw std::runtime_error("broken sink");
  });
  // Registered after the throwing sink, so "outer" arrives only if the exception does not stop the
  // round. The nested line comes first because it is logged before this sink's turn.
  LogCapture log;
  VOPA_LOG_INFO_AT("s", 1, "f", "outer");
  EXPECT_THAT(log.lines(), ElementsAre("ERROR s(2): f: nested", "INFO s(1): f: outer"));
}

TEST(Logger, DropsTheRecordWhenMemoryRunsOut) {
  int records = 0;
  const CallbackSink sink([&](const LogRecord&) { ++records; });
  int successes = 0;
  // Each round lets one more allocation succeed, until a record gets through. More than one round
  // means that a failure did drop the record instead of escaping as an exception.
  while (records == 0) {
    const test::FailingAllocation failure(successes++);
    VOPA_LOG_ERROR("A message that is too long to be kept inside a string object\n");
  }
  EXPECT_GT(successes, 1);
}

}  // namespace
}  // namespace vopa
