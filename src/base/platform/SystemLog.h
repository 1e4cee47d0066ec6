#pragma once

/// The system log. Android has its own; elsewhere a stand-in takes the same call and writes each
/// entry to standard error, as one line of the form "I/tag: text".

#ifdef __ANDROID__
#include <android/log.h>
#else
// NOLINTNEXTLINE(bugprone-reserved-identifier): the name is the platform's.
extern "C" int __android_log_write(int priority, const char* tag, const char* text);
#endif

namespace vopa {

inline constexpr int kLogPriorityDebug = 3;
inline constexpr int kLogPriorityInfo = 4;
inline constexpr int kLogPriorityError = 6;

#ifndef __ANDROID__
using SystemLogWriter = void (*)(int priority, const char* tag, const char* text);

/// Hands the stand-in's entries to `writer` instead of standard error, until called with null.
void redirectSystemLog(SystemLogWriter writer);
#endif

}  // namespace vopa
