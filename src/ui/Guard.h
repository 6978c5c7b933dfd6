#pragma once

#include <QObject>
#include <functional>

#include "ui/Platform.h"

// Runs a handler; whatever it throws ends it there and reaches the central error handler
// with its text, so the window stays usable.
void runGuarded(Platform& platform, const std::function<void()>& handler);

// A slot for connect() that calls `handler` on `owner` through runGuarded.
template <class Owner, class... Args>
auto guarded(Platform& platform, Owner* owner, void (Owner::*handler)(Args...)) {
  return [&platform, owner, handler](Args... args) {
    runGuarded(platform, [&] { (owner->*handler)(args...); });
  };
}

// The same for a handler that serves several controls and reads the one that raised the
// event (its Tag), passed as `sender`.
template <class Owner, class Sender>
auto guarded(Platform& platform, Owner* owner, void (Owner::*handler)(QObject*), Sender* sender) {
  return [&platform, owner, handler, sender] {
    runGuarded(platform, [&] { (owner->*handler)(sender); });
  };
}
