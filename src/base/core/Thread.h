#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <thread>

namespace vopa {

/// The number of online processors; 0 when the system does not say.
uint32_t cpuCount();

/// A thread that can be pinned to a processor and asked to stop. Cores count from 1: core k is the
/// system's CPU k - 1. A started thread must be joined before the derived object is destroyed.
class Thread {
 public:
  static constexpr int kAnyCore = -1;
  static constexpr int kLastCore = 32;

  /// The thread pins itself to `core` as it starts, and runs unpinned when that fails.
  explicit Thread(int core = kAnyCore) : mCore(core) {}
  virtual ~Thread() = default;

  /// Calls run() on a new thread. False when the system has none to give or the previous one has
  /// not been joined.
  [[nodiscard]] bool start();

  void requestStop() { mStop = true; }
  bool stopRequested() const { return mStop; }

  /// Whether the caller runs on this thread. Not during start() or join() on another.
  bool isCurrent() const { return mThread.get_id() == std::this_thread::get_id(); }

  /// Requests a stop and waits until run() has returned. Does nothing without a running thread.
  void join();

  /// False, and nothing changes, before the thread runs, for a core outside 1 to kLastCore and when
  /// the system refuses.
  bool setAffinity(int core);

 protected:
  /// Must not throw.
  virtual void run() = 0;

 private:
  void threadEntry();

  int mCore;
  std::atomic<bool> mStop = false;
  std::atomic<pid_t> mKernelId = 0;
  std::thread mThread;
};

}  // namespace vopa
