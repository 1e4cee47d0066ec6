// Uses the logger, the pool and the arenas from several threads, and again after their exit steps
// have run. It passes by ending with status 0, and under the sanitizers without a report.

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "base/core/Arena.h"
#include "base/core/Logger.h"
#include "base/core/ThreadPool.h"

namespace vopa {
namespace {

void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "Does not hold: %s\n", what);
  std::_Exit(EXIT_FAILURE);
}

struct CountingSink final : LogSink {
  void write(const LogRecord&) override { ++records; }
  void flush() override { ++flushes; }

  int records = 0;
  int flushes = 0;
};

constexpr int kItems = 20;
constexpr int kThreads = 4;

struct Job final : Task {
  void run() override {
    while (next++ < kItems) {
      require(arenaAllocate(this, 100) != nullptr, "the arena hands out blocks");
      VOPA_LOG_INFO("One item\n");
    }
  }

  std::atomic<int> next = 0;
};

void useEverything() {
  Job job;
  arenaReserve(&job, 1000);
  ThreadPool::instance().run(job);
  arenaRelease(&job);
}

/// Built before any of the services, and so destroyed after all of their exit steps.
struct LastUser {
  ~LastUser() {
    require(sink.flushes == 1, "the logger flushes at exit");
    require(ThreadPool::instance().threadCount() == 0, "the pool gives up its workers at exit");
    useEverything();
    require(sink.records == (kThreads + 1) * kItems, "every record arrives");
    Logger::instance().removeSink(&sink);
  }

  CountingSink sink;
} gLastUser;

}  // namespace
}  // namespace vopa

int main() {
  vopa::Logger::instance().addSink(&vopa::gLastUser.sink);
  std::vector<std::thread> threads(vopa::kThreads);
  for (std::thread& thread : threads) thread = std::thread(vopa::useEverything);
  for (std::thread& thread : threads) thread.join();
}
