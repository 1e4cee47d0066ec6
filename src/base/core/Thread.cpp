#include "base/core/Thread.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <exception>

namespace vopa {

uint32_t cpuCount() {
  static std::atomic<uint32_t> count = 0;
  if (count == 0) count = static_cast<uint32_t>(std::max(sysconf(_SC_NPROCESSORS_ONLN), 0L));
  return count;
}

bool Thread::start() {
  if (mThread.joinable()) return false;
  mStop = false;
  try {
    mThread = std::thread([this] { threadEntry(); });
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

void Thread::join() {
  requestStop();
  if (!mThread.joinable()) return;
  // A thread cannot wait for itself, which it would when it is the one that ends the process.
  if (isCurrent()) {
    mThread.detach();
  } else {
    mThread.join();
  }
}

bool Thread::setAffinity(int core) {
  const pid_t kernelId = mKernelId;
  if (core < 1 || core > kLastCore || kernelId == 0) return false;
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  CPU_SET(core - 1, &cpus);
  return sched_setaffinity(kernelId, sizeof cpus, &cpus) == 0;
}

void Thread::threadEntry() {
  mKernelId = gettid();
  setAffinity(mCore);
  run();
  mKernelId = 0;
}

}  // namespace vopa
