#include "base/core/Time.h"

#include <atomic>
#include <cerrno>
#include <ctime>

#include "base/core/Logger.h"

namespace vopa {
namespace {

constexpr int64_t kMsPerSecond = 1000;
constexpr int64_t kUsPerMs = 1000;
constexpr long kNsPerMs = 1'000'000;

/// Logging reads the clock too, so a failure causes further ones: the short bursts end that chain.
void reportClockFailure(int error) {
  constexpr long long kBurstPeriod = 5'000'000;
  constexpr long long kBurstLength = 10;
  static std::atomic<long long> failures = 0;

  const long long count = ++failures;
  if (count % kBurstPeriod < kBurstLength) {
    VOPA_LOG_ERROR_AT(__FILE__, __LINE__, "mtime",
                      "gettimeofday() failure (errno=%d, err_cnt=%lld).\n", error, count);
  }
}

}  // namespace

uint64_t mtime() {
  timeval now{};
  if (gettimeofday(&now, nullptr) != 0) {
    reportClockFailure(errno);
    return 0;
  }
  return now.tv_sec * kMsPerSecond + (now.tv_usec + kUsPerMs / 2) / kUsPerMs;
}

int msleep(uint32_t ms) {
  const timespec duration{static_cast<time_t>(ms / kMsPerSecond),
                          static_cast<long>(ms % kMsPerSecond) * kNsPerMs};
  return nanosleep(&duration, nullptr);
}

void Stopwatch::start() { gettimeofday(&mStart, nullptr); }

uint64_t Stopwatch::startMs() const {
  return mStart.tv_sec * kMsPerSecond + mStart.tv_usec / kUsPerMs;
}

int64_t Stopwatch::elapsedMs() const {
  const timeval now = Stopwatch().mStart;
  return (now.tv_sec - mStart.tv_sec) * kMsPerSecond + (now.tv_usec - mStart.tv_usec) / kUsPerMs;
}

const char* Stopwatch::dateTime() {
  const time_t now = Stopwatch().mStart.tv_sec;
  tm local{};
  if (!localtime_r(&now, &local) ||
      std::strftime(mDateText, sizeof mDateText, "%d.%m.%Y %H:%M:%S", &local) == 0) {
    mDateText[0] = '\0';
  }
  return mDateText;
}

}  // namespace vopa
