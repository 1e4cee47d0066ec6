#pragma once

#include <exception>

#include "base/core/Logger.h"

namespace vopa {

/// Runs `body` where the caller is C or Java, which no exception may reach. If it throws, that is
/// logged under `function` and the result is zero, null, false or nothing.
template <class Body>
auto guarded(const char* function, Body body) noexcept {
  try {
    return body();
  } catch (const std::exception& error) {
    VOPA_LOG_ERROR_AT(__FILE__, __LINE__, function, "Failed: %s\n", error.what());
  } catch (...) {
    VOPA_LOG_ERROR_AT(__FILE__, __LINE__, function, "Failed\n");
  }
  return decltype(body())();
}

}  // namespace vopa
