/*
 * Turns whatever a handler throws into one message; bad_alloc is caught before std::exception, its
 * base, to get a fixed text.
 */
#include "ui/Guard.h"

#include <exception>
#include <new>

void runGuarded(Platform& platform, const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::bad_alloc&) {
    platform.showException(QStringLiteral("Out of memory"));
  } catch (const std::exception& e) {
    platform.showException(QString::fromUtf8(e.what()));
  } catch (...) {
    platform.showException(QStringLiteral("Unknown error"));
  }
}
