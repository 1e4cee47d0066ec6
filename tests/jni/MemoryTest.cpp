// The native methods of MemoryTest.java.

#include <jni.h>

#include <optional>

#include "base/core/FailingAllocation.h"

namespace {

std::optional<vopa::test::FailingAllocation> gFailure;

}  // namespace

extern "C" JNIEXPORT void JNICALL Java_MemoryTest_failAfter(JNIEnv*, jclass, jint successes) {
  gFailure.emplace(successes);
}

// Needs a preceding failAfter, since it reads gFailure unchecked. The answer is fetched before
// reset() destroys the object that holds it and ends the failures.
extern "C" JNIEXPORT jboolean JNICALL Java_MemoryTest_stopFailing(JNIEnv*, jclass) {
  const bool happened = gFailure->happened();
  gFailure.reset();
  return happened;
}
