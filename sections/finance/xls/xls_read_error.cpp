/*
 * Gives each reading failure its one user text; the exception passes that text to
 * std::runtime_error and keeps the failure value, from which message() builds the text again.
 */
#include "sections/finance/xls/xls_read_error.h"

namespace zentavo::finance::xls {

QString XlsReadError::messageFor(XlsReadFailure failure) {
  switch (failure) {
    case XlsReadFailure::NotReadable: return QStringLiteral("Not a readable XLS workbook.");
    case XlsReadFailure::Encrypted:
      return QStringLiteral("This workbook is protected by a password and cannot be read.");
    case XlsReadFailure::UnknownFunctions:
      return QStringLiteral("This workbook uses functions that the program does not know.");
    case XlsReadFailure::SharedStrings: return QStringLiteral("The shared strings of this workbook are damaged.");
  }
  // Reached just for a value that is none of the enumerators, as the switch has no default.
  return QString();
}

XlsReadError::XlsReadError(XlsReadFailure failure)
    : std::runtime_error(messageFor(failure).toStdString()), failure_(failure) {}

QString XlsReadError::message() const { return messageFor(failure_); }

}  // namespace zentavo::finance::xls
