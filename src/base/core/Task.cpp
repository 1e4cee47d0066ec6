#include "base/core/Task.h"

#include <utility>

namespace vopa {

void Task::waitDone() {
  const std::lock_guard guard(mLock);
  while (mRunners != 0) mDone.wait(mLock);
  if (mFailure) std::rethrow_exception(std::exchange(mFailure, nullptr));
}

void Task::markPending() {
  const std::lock_guard guard(mLock);
  mRunners = kPending;
}

void Task::runOnce(Mutex& poolLock) {
  if (!addRunner()) return;
  poolLock.unlock();
  try {
    run();
  } catch (...) {
    const std::lock_guard guard(mLock);
    if (!mFailure) mFailure = std::current_exception();
  }
  poolLock.lock();
  removeRunner();
}

bool Task::addRunner() {
  const std::lock_guard guard(mLock);
  if (mRunners == 0 || (mMaxRunners >= 0 && mRunners >= mMaxRunners)) return false;
  mRunners = mRunners == kPending ? 1 : mRunners + 1;
  return true;
}

void Task::removeRunner() {
  const std::lock_guard guard(mLock);
  if (--mRunners == 0) mDone.notifyAll();
}

}  // namespace vopa
