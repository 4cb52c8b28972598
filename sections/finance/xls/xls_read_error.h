// The failures of reading a workbook file, each with the text the user is
// shown. They are thrown out of the reader; what the book holds afterwards
// is the caller's business (the spreadsheet pane reads into a book of its
// own and keeps the one on screen).
#pragma once

#include <QString>

#include <stdexcept>

namespace zentavo::finance::xls {

enum class XlsReadFailure { NotReadable, Encrypted, UnknownFunctions, SharedStrings };

class XlsReadError : public std::runtime_error {
 public:
  explicit XlsReadError(XlsReadFailure failure);

  XlsReadFailure failure() const { return failure_; }
  QString message() const;

  static QString messageFor(XlsReadFailure failure);

 private:
  XlsReadFailure failure_;
};

}  // namespace zentavo::finance::xls
