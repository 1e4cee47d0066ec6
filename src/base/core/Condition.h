#pragma once

#include <condition_variable>

#include "base/core/Mutex.h"

namespace vopa {

/// A condition variable for a Mutex. No wake-up is lost as long as the awaited state is changed and
/// tested under the mutex that the waiters pass in.
///
/// Unlike std::condition_variable_any it owns no heap memory, which an Immortal would leak when the
/// library is unloaded.
class Condition {
 public:
  void notifyOne() {
    const std::lock_guard guard(mLock);
    mCondition.notify_one();
  }

  void notifyAll() {
    const std::lock_guard guard(mLock);
    mCondition.notify_all();
  }

  /// Sleeps with `held` unlocked, which the caller must hold exactly once. May wake for no reason.
  void wait(Mutex& held) {
    std::unique_lock guard(mLock);
    held.unlock();
    mCondition.wait(guard);
    guard.unlock();
    held.lock();
  }

 private:
  std::mutex mLock;  ///< Keeps notifications out between unlocking `held` and falling asleep.
  std::condition_variable mCondition;
};

}  // namespace vopa
