#pragma once

#include <cstddef>
#include <new>

namespace vopa {

/// The one instance of a process-wide service, built on first use and never destroyed: other
/// statics, other threads and the unload hook may still call it while the process exits.
///
/// `Service::onExit()` runs where the destructor would have, at exit or when the library is
/// unloaded. It leaves the service usable, holding no heap memory beyond what its remaining users
/// will give back. The service makes this class its friend.
template <class Service>
class Immortal {
 public:
  static Service& instance() {
    static Service& service = create();
    return service;
  }

 private:
  struct ExitStep {
    Service* service;
    ~ExitStep() { service->onExit(); }
  };

  static Service& create() {
    alignas(Service) static std::byte storage[sizeof(Service)];
    static const ExitStep exitStep{new (storage) Service};
    return *exitStep.service;
  }
};

}  // namespace vopa
