#pragma once

namespace vopa {

/// What the platform needs done for MappedMemoryRegion when the library is loaded and unloaded.
/// Linux and Android need nothing.
struct MappedMemoryManager {
  /// Returns 0, for success.
  static int initialize(void* /*context*/, const char* /*name*/) { return 0; }
  static void shutdown() {}
};

}  // namespace vopa
