#include "base/core/ThreadPool.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <functional>
#include <new>
#include <thread>
#include <vector>

#include "base/core/FailingAllocation.h"
#include "base/core/Time.h"

namespace vopa {
namespace {

class FunctionTask final : public Task {
 public:
  explicit FunctionTask(std::function<void()> body, int maxRunners = kUnlimited)
      : Task(maxRunners), mBody(std::move(body)) {}

  void run() override { mBody(); }

 private:
  std::function<void()> mBody;
};

template <class Predicate>
void waitUntil(const Predicate& holds) {
  while (!holds()) msleep(1);
}

/// Keeps `count` workers busy from its construction until release().
class Occupation {
 public:
  explicit Occupation(int count) : mTask([this] { occupy(); }, count) {
    ThreadPool::instance().submit(mTask);
    waitUntil([&] { return mEntered >= count; });
  }
  ~Occupation() {
    release();
    mTask.waitDone();
  }

  int entered() const { return mEntered; }
  void release() { mReleased = true; }

 private:
  void occupy() {
    ++mEntered;
    waitUntil([this] { return mReleased.load(); });
  }

  std::atomic<int> mEntered = 0;
  std::atomic<bool> mReleased = false;
  FunctionTask mTask;
};

class Pool : public testing::Test {
 protected:
  void TearDown() override { pool.setThreadCount(ThreadPool::kOnePerCpu); }

  void submitAndWait(Task& task) {
    pool.submit(task);
    task.waitDone();
  }

  /// Leaves the pool with `count` idle workers.
  void resizeTo(int count) {
    pool.setThreadCount(count);
    FunctionTask nothing([] {});
    submitAndWait(nothing);
    waitUntil([&] { return pool.busyCount() == 0; });
  }

  bool runsOnTheCaller() {
    std::thread::id runner;
    FunctionTask task([&] { runner = std::this_thread::get_id(); }, 1);
    pool.run(task);
    return runner == std::this_thread::get_id();
  }

  ThreadPool& pool = ThreadPool::instance();
};

TEST_F(Pool, RunsOnTheCallerOnlyWhenNoWorkerIsFree) {
  EXPECT_EQ(pool.threadCount(), sysconf(_SC_NPROCESSORS_ONLN));
  resizeTo(0);
  EXPECT_TRUE(runsOnTheCaller());
  resizeTo(2);
  EXPECT_FALSE(runsOnTheCaller());
  const Occupation all(2);
  EXPECT_EQ(pool.busyCount(), 2);
  EXPECT_TRUE(runsOnTheCaller());
}

TEST_F(Pool, AdmitsNoMoreRunnersThanTheTaskAllows) {
  resizeTo(4);
  const Occupation two(2);
  // The other workers have to pass that task on their way to this one.
  FunctionTask behind([] {});
  submitAndWait(behind);
  EXPECT_EQ(two.entered(), 2);
}

TEST_F(Pool, QueuedTasksStartInOrderAndSurviveTheLastWorker) {
  resizeTo(1);
  Occupation occupation(1);
  std::vector<int> order;
  FunctionTask first([&] { order.push_back(1); });
  FunctionTask second([&] { order.push_back(2); });
  pool.submit(first);
  pool.submit(second);

  // This submission dismisses the worker, and so has to run its task itself.
  pool.setThreadCount(0);
  FunctionTask last([&] { occupation.release(); });
  submitAndWait(last);
  first.waitDone();
  second.waitDone();
  EXPECT_EQ(order, (std::vector{1, 2}));
}

TEST_F(Pool, CarriesAnExceptionBackAndRunsTheTaskAgain) {
  for (const int count : {0, 1, 3}) {
    resizeTo(count);
    bool throwing = true;
    std::atomic<int> cleanRuns = 0;
    FunctionTask task([&] {
      if (throwing) throw std::bad_alloc();
      ++cleanRuns;
    });
    EXPECT_THROW(pool.run(task), std::bad_alloc);
    EXPECT_THROW(submitAndWait(task), std::bad_alloc);
    throwing = false;
    submitAndWait(task);
    EXPECT_GT(cleanRuns, 0);
  }
}

TEST_F(Pool, ATaskMayUseAndResizeThePool) {
  resizeTo(1);
  bool ran = false;
  FunctionTask inner([&] { ran = true; });
  FunctionTask outer([&] {
    pool.setThreadCount(0);
    pool.run(inner);
  });
  submitAndWait(outer);
  EXPECT_TRUE(ran);
}

TEST_F(Pool, StaysUsableWhenAWorkerCannotStart) {
  bool failed = true;
  for (int successes = 0; failed; ++successes) {
    resizeTo(0);
    pool.setThreadCount(2);
    std::atomic<bool> ran = false;
    bool threw = false;
    FunctionTask task([&] { ran = true; });
    try {
      const test::FailingAllocation failure(successes);
      pool.run(task);
      failed = failure.happened();
    } catch (const std::bad_alloc&) {
      threw = true;
    }
    EXPECT_NE(ran, threw) << successes;
  }
}

TEST_F(Pool, DoesEveryIndexOnceWhileItsSizeChanges) {
  const auto submitter = [&](int offset) {
    constexpr std::array kSizes = {-1, 0, 1, 3};
    for (int round = 0; round < 60; ++round) {
      pool.setThreadCount(kSizes[(round / 2 + offset) % kSizes.size()]);
      std::array<int, 200> visits{};
      std::atomic<size_t> next = 0;
      FunctionTask task([&] {
        for (size_t i = next++; i < visits.size(); i = next++) ++visits[i];
      });
      pool.run(task);
      ASSERT_EQ(std::count(visits.begin(), visits.end(), 1), std::ssize(visits));
    }
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) threads.emplace_back(submitter, i);
  for (std::thread& thread : threads) thread.join();
}

TEST(Thread, IsPinnedToItsCoreWhenThereIsSuchACore) {
  struct Probe final : Thread {
    using Thread::Thread;
    void run() override { sched_getaffinity(0, sizeof cpus, &cpus); }
    cpu_set_t cpus{};
  };
  const auto cpusOfThreadOn = [](int core) {
    Probe probe(core);
    EXPECT_FALSE(probe.setAffinity(1));
    EXPECT_TRUE(probe.start());
    probe.join();
    return probe.cpus;
  };

  cpu_set_t allowed;
  sched_getaffinity(0, sizeof allowed, &allowed);
  for (int core = -1; core <= Thread::kLastCore + 1; ++core) {
    const bool pinnable = core >= 1 && core <= Thread::kLastCore;
    if (pinnable && !CPU_ISSET(core - 1, &allowed)) continue;
    cpu_set_t expected = allowed;
    if (pinnable) {
      CPU_ZERO(&expected);
      CPU_SET(core - 1, &expected);
    }
    const cpu_set_t actual = cpusOfThreadOn(core);
    EXPECT_TRUE(CPU_EQUAL(&actual, &expected)) << core;
  }
}

}  // namespace
}  // namespace vopa
