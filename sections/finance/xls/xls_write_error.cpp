/*
 * Builds the text of a write failure twice from the same parts, as UTF-8 for what() and as a
 * QString for message(), so both read the same.
 */
#include "sections/finance/xls/xls_write_error.h"

namespace zentavo::finance::xls {

namespace {

QString messageOf(XlsWriteFailure failure, const QString& targetError) {
  QString text = XlsWriteError::notWrittenText();
  // A target's text given with another failure is left out.
  if (failure == XlsWriteFailure::TargetFailed && !targetError.isEmpty()) text += QLatin1Char(' ') + targetError;
  return text;
}

}  // namespace

QString XlsWriteError::notWrittenText() { return QStringLiteral("The workbook could not be written."); }

XlsWriteError::XlsWriteError(XlsWriteFailure failure, const QString& targetError)
    : std::runtime_error(messageOf(failure, targetError).toStdString()),
      failure_(failure),
      message_(messageOf(failure, targetError)) {}

}  // namespace zentavo::finance::xls
