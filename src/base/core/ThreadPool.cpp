#include "base/core/ThreadPool.h"

#include <algorithm>
#include <iterator>

namespace vopa {

ThreadPool& ThreadPool::instance() { return Immortal<ThreadPool>::instance(); }

void ThreadPool::setThreadCount(int count) {
  mThreadCount = count >= 0 ? count : std::max(static_cast<int>(cpuCount()), 1);
}

void ThreadPool::run(Task& task) {
  if (busyCount() == threadCount()) {
    task.run();
  } else {
    submit(task);
    task.waitDone();
  }
}

void ThreadPool::submit(Task& task) {
  Workers surplus;  // Outlives the guard.
  const std::lock_guard guard(mLock);
  task.markPending();
  // A worker that resized the pool or waited for it could end up waiting for itself.
  const bool fromWorker = std::any_of(mWorkers.begin(), mWorkers.end(),
                                      [](const Thread& worker) { return worker.isCurrent(); });
  if (!fromWorker) surplus = resize(threadCount());
  if (fromWorker || mWorkers.empty()) {
    task.runOnce(mLock);
  } else {
    mQueue.push_back(&task);
    mWork.notifyAll();
  }
}

void ThreadPool::onExit() {
  Workers surplus;  // Outlives the guard.
  const std::lock_guard guard(mLock);
  setThreadCount(0);
  surplus = resize(0);
}

ThreadPool::Workers ThreadPool::resize(int count) {
  while (std::ssize(mWorkers) < count && addWorker()) continue;

  Workers surplus;
  while (std::ssize(mWorkers) > count) {
    mWorkers.back().requestStop();
    surplus.splice(surplus.end(), mWorkers, std::prev(mWorkers.end()));
  }
  if (!surplus.empty()) mWork.notifyAll();
  return surplus;
}

bool ThreadPool::addWorker() {
  const size_t number = mWorkers.size() + 1;
  const int core = number <= cpuCount() ? static_cast<int>(number) : Thread::kAnyCore;
  if (!mWorkers.emplace_back(*this, core).start()) {
    mWorkers.pop_back();
    return false;
  }
  ++mBusy;
  return true;
}

bool ThreadPool::workOnce(const WorkerThread& worker) {
  const std::lock_guard guard(mLock);
  // A worker told to stop leaves the queue to those that stay, or empties it when none do.
  while (!mQueue.empty() && (!worker.stopRequested() || mWorkers.empty())) {
    Task* task = mQueue.front();
    task->runOnce(mLock);
    // Whoever comes back first has found no work left to claim, or no room for another runner.
    if (!mQueue.empty() && mQueue.front() == task) mQueue.pop_front();
  }

  --mBusy;
  if (worker.stopRequested()) return false;
  mWork.wait(mLock);
  ++mBusy;
  return true;
}

void ThreadPool::WorkerThread::run() {
  while (mPool.workOnce(*this)) continue;
}

}  // namespace vopa
