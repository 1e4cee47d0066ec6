#pragma once

#include <atomic>
#include <list>

#include "base/core/Condition.h"
#include "base/core/Immortal.h"
#include "base/core/Mutex.h"
#include "base/core/Task.h"
#include "base/core/Thread.h"

namespace vopa {

/// The process-wide worker threads, each pinned to a processor of its own while those last. Every
/// call may come from any thread. At exit the workers are joined and later tasks run on the caller.
class ThreadPool {
 public:
  static constexpr int kOnePerCpu = -1;

  static ThreadPool& instance();

  /// How many workers the pool should have; any negative count means one for each online processor,
  /// which is the default. Workers start and stop at the next submission.
  void setThreadCount(int count);
  int threadCount() const { return mThreadCount; }

  /// How many workers are not waiting for work. Only a hint: it changes at any moment.
  int busyCount() const { return mBusy; }

  /// Returns when `task` is done, or throws what it threw. When every worker is busy, or there are
  /// none, it runs on the caller's thread; otherwise the caller only waits.
  void run(Task& task);

  /// Queues `task`, which must live until Task::waitDone() has returned. Tasks start in the order
  /// of their submission. A pool without workers runs it here and now, and so does a worker.
  void submit(Task& task);

 private:
  friend class Immortal<ThreadPool>;

  class WorkerThread final : public Thread {
   public:
    WorkerThread(ThreadPool& pool, int core) : Thread(core), mPool(pool) {}
    ~WorkerThread() override { join(); }

   private:
    void run() override;

    ThreadPool& mPool;
  };
  using Workers = std::list<WorkerThread>;

  ThreadPool() { setThreadCount(kOnePerCpu); }
  void onExit();

  /// Returns the surplus workers, told to stop. Destroying them waits for their threads, which need
  /// the lock to finish, so the caller releases it first.
  [[nodiscard]] Workers resize(int count);
  bool addWorker();

  /// Serves the queue and waits for one wake-up. False when `worker` is to end instead.
  bool workOnce(const WorkerThread& worker);

  Mutex mLock;  ///< Guards the two lists.
  Condition mWork;
  std::list<Task*> mQueue;
  Workers mWorkers;
  std::atomic<int> mBusy = 0;
  std::atomic<int> mThreadCount = 0;
};

}  // namespace vopa
