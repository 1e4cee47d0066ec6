#pragma once

#include <exception>

#include "base/core/Condition.h"
#include "base/core/Mutex.h"

namespace vopa {

/// A parallel job for the ThreadPool. Every idle worker that finds it calls run(), so run() divides
/// the work itself, typically by claiming indices from an atomic counter until none is left. The
/// job is done when all those calls have returned, and may then be run again.
class Task {
 public:
  static constexpr int kUnlimited = -1;

  /// At most `maxRunners` workers are inside run() at once; any negative number sets no limit.
  explicit Task(int maxRunners = kUnlimited) : mMaxRunners(maxRunners) {}
  virtual ~Task() = default;

  /// Called with no lock held, at least once for each submission. Each call returns only when no
  /// work is left to claim.
  virtual void run() = 0;

  /// After ThreadPool::submit(): waits until the job is done, then throws the first exception that
  /// escaped from run(), if any.
  void waitDone();

 private:
  friend class ThreadPool;

  static constexpr int kPending = -1;

  void markPending();

  /// Calls run() with `poolLock`, which the caller holds once, released, unless the task already
  /// has all the runners it may have. The task may be gone by the time this returns.
  void runOnce(Mutex& poolLock);
  bool addRunner();
  void removeRunner();

  const int mMaxRunners;
  Mutex mLock;  ///< Taken after the pool's.
  Condition mDone;
  int mRunners = kPending;  ///< Calls of run() in progress; 0 once the job is done.
  std::exception_ptr mFailure;
};

}  // namespace vopa
