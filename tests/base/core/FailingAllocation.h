#pragma once

namespace vopa::test {

/// While it lives, allocations fail: `operator new` throws and alignedMalloc() gives null. Only one
/// may live at a time.
class FailingAllocation {
 public:
  enum class Extent {
    kOnce,        ///< One allocation of this thread; other threads are left alone.
    kOnceOfAll,   ///< One allocation, whichever thread makes it.
    kFromThenOn,  ///< That one and all later ones, of every thread.
  };

  /// The first to fail is the one after `successes` others.
  explicit FailingAllocation(int successes, Extent extent = Extent::kOnce);
  ~FailingAllocation();

  bool happened() const;
};

}  // namespace vopa::test
