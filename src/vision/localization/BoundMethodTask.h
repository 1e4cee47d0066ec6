#pragma once

#include "base/core/Task.h"

namespace vopa {

/// A task whose every runner calls one method of one object with one argument, all borrowed.
template <class Object, class Argument>
class BoundMethodTask final : public Task {
 public:
  using Method = void (Object::*)(Argument&);

  BoundMethodTask(Object& object, Method method, Argument& argument)
      : mObject(object), mMethod(method), mArgument(argument) {}

  void run() override { (mObject.*mMethod)(mArgument); }

 private:
  Object& mObject;
  Method mMethod;
  Argument& mArgument;
};

}  // namespace vopa
