#pragma once

namespace vopa::test {

/// While it lives, one `operator new` on this thread throws: the one after `successes` others.
class FailingAllocation {
 public:
  explicit FailingAllocation(int successes);
  ~FailingAllocation();

  bool happened() const;
};

}  // namespace vopa::test
