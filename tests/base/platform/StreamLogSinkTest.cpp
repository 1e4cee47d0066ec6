/*
 * Follows log lines from the logger to a sink that writes either to the system log or to a file. A
 * sink receives lines simply by being alive, so each test constructs one, logs, and looks at what
 * came out.
 */
#include "base/platform/StreamLogSink.h"

#include <gmock/gmock.h>

#include <atomic>
#include <thread>

#include "base/platform/SystemLog.h"
#include "support/TemporaryFile.h"

namespace vopa {
namespace {

void logAtEachLevel() {
  for (const char* level : {"ERROR", "INFO", "DEBUG", "WARN", ""}) {
    // The INFO line has no line break, which shows that none is added.
    Logger::log(level, "tag", "s", 1, "f", "%s", *level == 'I' ? "open" : "line\n");
  }
}

TEST(StreamLogSink, WritesKnownLevelsToTheSystemLog) {
  // Static, so that the lambda can reach it without a capture.
  static std::vector<std::string> entries;
  redirectSystemLog([](int priority, const char* tag, const char* text) {
    entries.push_back(std::to_string(priority) + " " + tag + " " + text);
  });
  for (const char* noFile : {"", static_cast<const char*>(nullptr)}) {
    entries.clear();
    const StreamLogSink sink(noFile);
    logAtEachLevel();
    // WARN and the empty level have no priority here and are dropped.
    EXPECT_THAT(entries, testing::ElementsAre("6 tag s(1): f: line\n", "4 tag s(1): f: open",
                                              "3 tag s(1): f: line\n"));
  }
  redirectSystemLog(nullptr);
}

TEST(StreamLogSink, TheDesktopSystemLogIsStandardError) {
  const StreamLogSink sink;
  // Both sinks are alive, yet each line appears once: the one whose file could not be opened stays
  // silent.
  const StreamLogSink unopened("/no/such/folder/log");
  testing::internal::CaptureStderr();
  logAtEachLevel();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "E/tag: s(1): f: line\nI/tag: s(1): f: open\nD/tag: s(1): f: line\n");
}

TEST(StreamLogSink, WritesEveryLevelToAFile) {
  const test::TemporaryFile file("stale");
  const StreamLogSink sink(file.path().c_str());
  logAtEachLevel();
  Logger::instance().flush();
  // The old content is gone, and unknown levels are written as they are.
  EXPECT_EQ(file.content(),
            "ERROR:tag:s(1): f: line\nINFO:tag:s(1): f: openDEBUG:tag:s(1): f: line\n"
            "WARN:tag:s(1): f: line\n:tag:s(1): f: line\n");
}

TEST(StreamLogSink, ComesAndGoesWhileAnotherThreadLogs) {
  const test::TemporaryFile file;
  std::atomic<bool> done = false;
  std::thread writer([&] {
    while (!done) Logger::log("I", "t", "s", 1, "f", "\n");
  });
  for (int filled = 0; filled < 20;) {
    {
      const StreamLogSink sink(file.path().c_str());
      std::this_thread::yield();
    }
    const std::string content = file.content();
    // A size that is no multiple of one record would mean a torn line. Rounds in which the writer
    // logged nothing do not count towards the twenty.
    EXPECT_EQ(content.size() % std::string_view("I:t:s(1): f: \n").size(), 0u);
    filled += !content.empty();
  }
  done = true;
  writer.join();
}

}  // namespace
}  // namespace vopa
