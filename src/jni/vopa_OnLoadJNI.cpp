// What happens when the dynamic loader, and then the virtual machine, takes the library in or lets
// it go.

#include <jni.h>

#include <memory>
#include <utility>

#include "base/core/Logger.h"
#include "base/platform/MappedMemoryManager.h"
#include "base/platform/StreamLogSink.h"
#include "stabilizer/guarded.h"

namespace vopa {
namespace {

[[maybe_unused]] constinit JavaVM* gJavaVM = nullptr;

/// A plain pointer, because a static with a destructor might be gone before onUnload() has logged.
constinit StreamLogSink* gSystemLogSink = nullptr;

// The C runtime keeps the symbols _init and _fini for itself, so the hooks only log under them.

[[gnu::constructor]] void onLoad() {
  guarded("_init", [] {
    gSystemLogSink = std::make_unique<StreamLogSink>().release();
    Logger::setTag("[vopa 1.1]");
    VOPA_LOG_INFO_AT(__FILE__, __LINE__, "_init", "Version 1.1 Build CUSTOM");
    MappedMemoryManager::initialize(nullptr, "_binary");
    VOPA_LOG_INFO_AT(__FILE__, __LINE__, "_init", "_init() was called\n");
  });
}

[[gnu::destructor]] void onUnload() {
  const std::unique_ptr<StreamLogSink> sink(std::exchange(gSystemLogSink, nullptr));
  VOPA_LOG_INFO_AT(__FILE__, __LINE__, "_fini", "_fini() was called\n");
  MappedMemoryManager::shutdown();
}

}  // namespace
}  // namespace vopa

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
  vopa::gJavaVM = vm;
  return JNI_VERSION_1_4;
}

extern "C" JNIEXPORT void JNICALL JNI_OnUnload(JavaVM* /*vm*/, void* /*reserved*/) {
  vopa::gJavaVM = nullptr;
}
