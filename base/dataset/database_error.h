// The database error of the dataset layer and the application-wide hook that
// takes exceptions which must not leave a call (a filter handler's failure, a
// BLOB stream's release).
//
// Texts the components give are raised as they stand; the layer's own
// refusals are plain sentences naming the dataset and the operation.
#pragma once

#include <exception>
#include <functional>
#include <stdexcept>
#include <string>

class TComponent;

class EDatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raises EDatabaseError with message, preceded by the component's name and
// ": " when a component with a non-empty name is given.
[[noreturn]] void DatabaseError(const std::string& message, const TComponent* component = nullptr);

// The application's exception handler: the program installs its message
// dialog, tests a recorder. Installing an empty function restores the
// default, which writes the message to standard error. Returns the previous
// handler. Safe to call from any thread.
using TExceptionHandler = std::function<void(std::exception_ptr)>;
TExceptionHandler SetApplicationExceptionHandler(TExceptionHandler handler);

// Hands the exception to the installed handler; never throws (a handler
// that throws is itself reported to standard error).
void HandleApplicationException(std::exception_ptr exception);
