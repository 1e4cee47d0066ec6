#pragma once

#include <condition_variable>

#include "base/core/Mutex.h"

namespace vopa {

/// A condition variable for a Mutex. No wake-up is lost as long as the awaited state is changed and
/// tested under the mutex that the waiters pass in.
class Condition {
 public:
  void notifyOne() { mCondition.notify_one(); }
  void notifyAll() { mCondition.notify_all(); }

  /// Sleeps with `held` unlocked, which the caller must hold exactly once. May wake for no reason.
  void wait(Mutex& held) { mCondition.wait(held); }

 private:
  std::condition_variable_any mCondition;
};

}  // namespace vopa
