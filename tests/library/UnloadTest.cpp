#include <dlfcn.h>
#include <gtest/gtest.h>
#include <malloc.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/Scene.h"
#include "vopa/vopa_vision_image_sequence_stabilization.h"

/// A function of the C interface, from the loaded `library`.
#define LOADED(name)                                               \
  find<decltype(vopa_vision_image_sequence_stabilization_##name)>( \
      library, "vopa_vision_image_sequence_stabilization_" #name)

namespace vopa::test {
namespace {

template <class Function>
Function* find(void* library, const char* name) {
  return reinterpret_cast<Function*>(dlsym(library, name));
}

size_t bytesInUse() { return mallinfo2().uordblks + mallinfo2().hblkhd; }

ptrdiff_t threadCount() {
  return std::distance(std::filesystem::directory_iterator("/proc/self/task"), {});
}

/// The kernel may list a thread for a moment after it was joined.
bool isOnlyThread() {
  for (int tries = 0; tries < 1000 && threadCount() > 1; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return threadCount() == 1;
}

/// Runs a sequence under each transformation type, each with another smoother, on the workers.
void use(void* library) {
  constexpr int kSide = 224;
  const Scene scene(kSide, kSide, 1);
  std::vector<uint8_t> frames[] = {scene.rgba(), scene.rgba({3, -2})};
  const auto recordOf = [](std::vector<uint8_t>& pixels) {
    return JniImage{kSide, kSide, pixels.data(), kSide * kSide * 4, VOPA_FORMAT_RGBA32, nullptr};
  };

  find<void(void*, void*, int64_t)>(
      library, "Java_com_corvane_android_vopa_vision_Utils_setProcessingMode")(nullptr, nullptr, 1);
  StabilizerHandle* handle = LOADED(create)();
  for (uint32_t type = 0; type <= VOPA_TRANSFORMATION_GRID_MUTUAL_INFO; ++type) {
    LOADED(clear)(handle);
    LOADED(setTransformationCalculationType)(handle, type);
    LOADED(setSmoothingType)(handle, type);
    LOADED(useSalientRegion)(handle, type == 0);
    for (std::vector<uint8_t>& pixels : frames) {
      const JniImage frame = recordOf(pixels);
      LOADED(addImage)(handle, &frame);
    }
    const JniImage first = recordOf(frames[0]);
    JniImage* stable = LOADED(getStableImage)(handle, &first);
    EXPECT_TRUE(stable);
    LOADED(releaseImage)(stable);
  }
  LOADED(release)(handle);
}

void loadUseAndUnload() {
  void* library = dlopen(VOPA_LIBRARY, RTLD_NOW);
  ASSERT_TRUE(library) << dlerror();
  use(library);
  EXPECT_TRUE(threadCount() > 1 || std::thread::hardware_concurrency() < 2) << "no worker started";
  ASSERT_EQ(dlclose(library), 0);
  EXPECT_FALSE(dlopen(VOPA_LIBRARY, RTLD_NOW | RTLD_NOLOAD)) << "still loaded";
  EXPECT_TRUE(isOnlyThread());
}

TEST(Unload, LeavesNoLibraryNoThreadAndNoMemoryBehind) {
  // The loader and the runtimes keep what they set up during the first two loads. The library
  // starts afresh with every load, so whatever it loses, it loses every time.
  for (int load = 0; load < 2; ++load) loadUseAndUnload();
  const size_t before = bytesInUse();
  ASSERT_GT(before, 0u) << "This allocator keeps no count.";
  for (int load = 0; load < 2; ++load) loadUseAndUnload();
  EXPECT_EQ(bytesInUse(), before);
}

}  // namespace
}  // namespace vopa::test
