// The container of a workbook file: a compound file of sectors linked by
// allocation tables, holding named streams. Only the workbook stream is
// wanted; it is found by name in the directory and gathered along its
// chain. The bytes come from outside, so every sector number, chain and size
// is checked against the file before anything is read or allocated.
#pragma once

#include <QByteArray>

namespace zentavo::finance::xls {

class XlsCompoundFileReader {
 public:
  // Keeps a reference to `file`, which must outlive the reader.
  explicit XlsCompoundFileReader(const QByteArray& file) : file_(file) {}

  // The "Workbook" stream's bytes. Throws XlsReadError (NotReadable) for a
  // file that is no compound file, is damaged, or holds no workbook stream
  // (also for the "Book" stream of older workbook versions).
  QByteArray workbookStream() const;

 private:
  const QByteArray& file_;
};

}  // namespace zentavo::finance::xls
