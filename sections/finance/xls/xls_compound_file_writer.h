// The container a written workbook goes into: a compound file (version 3,
// 512-byte sectors) holding one stream, "Workbook". A stream under 4,096
// bytes lives in the small-stream area, made of 64-byte sectors kept in
// sectors 3 on; a larger one follows the allocation tables directly, with
// as many table sectors (and, past 109 of them, table-index sectors) as its
// size needs. The layout is the one XlsCompoundFileReader reads.
#pragma once

#include <QByteArray>

class QIODevice;

namespace zentavo::finance::xls {

class XlsCompoundFileWriter {
 public:
  // Everything of the file that comes before a workbook stream of
  // `streamSize` bytes: header, allocation tables and directory. Throws
  // XlsWriteError (NotWritable) for a size that is not above 0.
  static QByteArray leadingPart(qint64 streamSize);

  // The size of the whole file for a stream of `streamSize` bytes.
  static qint64 fileSize(qint64 streamSize);

  // Writes the file to `target`: the leading sectors, the stream and zero
  // bytes up to the next 512-byte sector. A memory target is given its
  // final size before anything is written. Throws XlsWriteError: NotWritable
  // without a target or a stream, TargetFailed (with the target's error)
  // when the target does not take the bytes.
  static void write(QIODevice* target, const QByteArray& stream);
};

}  // namespace zentavo::finance::xls
