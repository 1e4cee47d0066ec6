#pragma once

#include <mutex>

namespace vopa {

/// Every lock of the library is recursive. Hold it with std::lock_guard or std::unique_lock.
using Mutex = std::recursive_mutex;

}  // namespace vopa
