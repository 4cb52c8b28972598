// The failures of writing a workbook file. The writer throws them; the
// caller tells the user and keeps the workbook it asked to write.
#pragma once

#include <QString>

#include <stdexcept>

namespace zentavo::finance::xls {

enum class XlsWriteFailure {
  // No target, or nothing to write into it.
  NotWritable,
  // The target refused the bytes (a full disk and the like); the message is
  // the target's own.
  TargetFailed,
};

class XlsWriteError : public std::runtime_error {
 public:
  explicit XlsWriteError(XlsWriteFailure failure, const QString& targetError = QString());

  XlsWriteFailure failure() const { return failure_; }
  // "The workbook could not be written.", followed by the target's error
  // when it gave one.
  QString message() const { return message_; }

  static QString notWrittenText();

 private:
  XlsWriteFailure failure_;
  QString message_;
};

}  // namespace zentavo::finance::xls
