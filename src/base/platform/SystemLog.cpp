/*
 * Outside Android, defines __android_log_write() and forwards each entry through one replaceable
 * function pointer. It is atomic, so a redirection may coincide with logging, and never null.
 */
#include "base/platform/SystemLog.h"

#ifndef __ANDROID__

#include <atomic>
#include <cstdio>
#include <string_view>

namespace vopa {
namespace {

char priorityLetter(int priority) {
  if (priority >= kLogPriorityError) return 'E';
  return priority >= kLogPriorityInfo ? 'I' : 'D';
}

void writeToStandardError(int priority, const char* tag, const char* text) {
  const char* lineEnd = std::string_view(text).ends_with('\n') ? "" : "\n";
  std::fprintf(stderr, "%c/%s: %s%s", priorityLetter(priority), tag, text, lineEnd);
}

// Initialized at compile time, so constructors of other globals can already log.
constinit std::atomic<SystemLogWriter> gWriter = writeToStandardError;

}  // namespace

void redirectSystemLog(SystemLogWriter writer) { gWriter = writer ? writer : writeToStandardError; }

}  // namespace vopa

// NOLINTNEXTLINE(bugprone-reserved-identifier): the name is the platform's.
int __android_log_write(int priority, const char* tag, const char* text) {
  // Null becomes empty, as the default writer builds a string_view from the text.
  vopa::gWriter.load()(priority, tag ? tag : "", text ? text : "");
  return 1;
}

#endif
