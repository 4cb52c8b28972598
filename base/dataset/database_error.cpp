// The database error and the application's exception hook; see
// database_error.h.
#include "base/dataset/database_error.h"

#include <iostream>
#include <mutex>

#include "base/dataset/component.h"

namespace {

// Holds one process-wide handler for exceptions that have nowhere to go and falls back to standard
// error. The lock and the handler are function-local statics, created on first use, so installing
// or reporting during start-up does not depend on initialisation order.
std::mutex& HandlerLock() {
  static std::mutex lock;
  return lock;
}

TExceptionHandler& InstalledHandler() {
  static TExceptionHandler handler;
  return handler;
}

std::string Describe(std::exception_ptr exception) {
  try {
    // Rethrowing is the way to reach the object behind an exception_ptr; the pointer must not be
    // null here.
    std::rethrow_exception(exception);
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace

void DatabaseError(const std::string& message, const TComponent* component) {
  if (component && !component->Name().empty()) throw EDatabaseError(component->Name() + ": " + message);
  throw EDatabaseError(message);
}

TExceptionHandler SetApplicationExceptionHandler(TExceptionHandler handler) {
  std::lock_guard<std::mutex> guard(HandlerLock());
  TExceptionHandler previous = std::move(InstalledHandler());
  InstalledHandler() = std::move(handler);
  return previous;
}

void HandleApplicationException(std::exception_ptr exception) {
  if (!exception) return;
  TExceptionHandler handler;
  {
    std::lock_guard<std::mutex> guard(HandlerLock());
    // Copied under the lock and run outside it, so a handler that installs another handler does
    // not deadlock on the mutex.
    handler = InstalledHandler();
  }
  if (!handler) {
    std::cerr << Describe(exception) << std::endl;
    return;
  }
  try {
    handler(exception);
  } catch (...) {
    std::cerr << Describe(exception) << " (the exception handler failed: " << Describe(std::current_exception())
              << ")" << std::endl;
  }
}
