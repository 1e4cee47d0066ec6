#pragma once

#include <cstdint>

#include "base/core/ThreadPool.h"

namespace vopa {

/// Sets how many worker threads all stabilisers share: 0 for none, or ThreadPool::kOnePerCpu.
inline void applyProcessingMode(int32_t workerCount) {
  ThreadPool::instance().setThreadCount(workerCount);
}

}  // namespace vopa
