#include "base/core/Time.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <optional>

#include "support/LogCapture.h"

namespace {

constexpr timeval kBrokenClock{-1, 0};

/// What the clock shows to this thread; the real time when empty.
thread_local std::optional<timeval> tPlantedTime;

}  // namespace

int gettimeofday(timeval* time, void*) noexcept {
  timespec real{};
  clock_gettime(CLOCK_REALTIME, &real);
  *time = tPlantedTime.value_or(timeval{real.tv_sec, real.tv_nsec / 1000});
  if (time->tv_sec != kBrokenClock.tv_sec) return 0;
  errno = EINVAL;
  return -1;
}

namespace vopa {
namespace {

class Time : public testing::Test {
  void TearDown() override { tPlantedTime.reset(); }
};

TEST_F(Time, MtimeRoundsAndTheStopwatchTruncates) {
  tPlantedTime = {12, 999'499};
  EXPECT_EQ(mtime(), 12'999u);
  tPlantedTime = {12, 999'500};
  EXPECT_EQ(mtime(), 13'000u);

  Stopwatch watch;
  EXPECT_EQ(watch.startMs(), 12'999u);
  tPlantedTime = {14, 100'000};
  EXPECT_EQ(watch.elapsedMs(), 2000 - 899);
  watch.start();
  EXPECT_EQ(watch.elapsedMs(), 0);
}

TEST_F(Time, DateTimeIsLocal) {
  tm local{};
  strptime("2021-11-03 04:05:06", "%F %T", &local);
  local.tm_isdst = -1;
  tPlantedTime = {mktime(&local), 0};
  EXPECT_STREQ(Stopwatch().dateTime(), "03.11.2021 04:05:06");

  tPlantedTime = {INT64_MAX, 0};
  EXPECT_STREQ(Stopwatch().dateTime(), "");
}

TEST_F(Time, ABrokenClockIsReportedNineTimes) {
  const test::LogCapture log;
  tPlantedTime = kBrokenClock;
  for (int i = 0; i < 20; ++i) EXPECT_EQ(mtime(), 0u);
  EXPECT_EQ(log.errorCount(), 9);
  EXPECT_TRUE(log.contains("mtime: gettimeofday() failure (errno=22, err_cnt=9).\n"));
}

TEST_F(Time, SleepsAtLeastAsLongAsAsked) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(msleep(5), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5));
}

}  // namespace
}  // namespace vopa
