#pragma once

#include <sys/time.h>

#include <cstdint>

namespace vopa {

/// The wall clock in milliseconds since the epoch, rounded to the nearest. 0 when the clock cannot
/// be read; the first nine such failures are logged, then ten in every five million.
uint64_t mtime();

/// Sleeps for `ms` milliseconds. Returns 0, or -1 when a signal cut the sleep short.
int msleep(uint32_t ms);

/// Measures wall-clock time from its construction or the latest start(). For one thread at a time.
class Stopwatch {
 public:
  Stopwatch() { start(); }

  void start();

  /// The start in milliseconds since the epoch, rounded down.
  uint64_t startMs() const;
  int64_t elapsedMs() const;

  /// The current local time, as in "03.03.2021 04:05:06"; empty when it cannot be had. The text
  /// lives in the stopwatch, until the next call.
  const char* dateTime();

 private:
  timeval mStart{};
  char mDateText[80]{};
};

}  // namespace vopa
