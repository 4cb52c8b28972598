// The shared-string table of a workbook being written: every long text of
// the workbook once, in the SST record and as many CONTINUE records as it
// needs, followed by the EXTSST index of where its buckets of strings
// begin. Cells refer to a string by its index. A string that does not fit in
// its record goes on in the next one after a new option byte, and every
// fragment holds whole characters, as the file format asks.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <vector>

namespace zentavo::finance::xls {

class XlsSharedStringTable {
 public:
  // The longest text the table keeps; longer ones are cut to it.
  static constexpr int kMaxCharacters = 32768;

  XlsSharedStringTable();

  // The index of `text` in the table, adding it when it is new. Counts one
  // more use of the text either way.
  int addString(const QString& text);

  bool isEmpty() const { return unique_ == 0; }
  int totalCount() const { return total_; }
  int uniqueCount() const { return unique_; }

  // The bytes the SST, its CONTINUE records and the EXTSST take in the
  // stream, headers included; 0 for an empty table.
  qint64 streamSize() const;
  // Appends the records to `stream`, whose current size is where the SST
  // record begins in the workbook stream (the EXTSST gives absolute
  // positions). Nothing for an empty table.
  void appendTo(QByteArray* stream) const;

 private:
  struct Start {
    int block = 0;
    int offset = 0;  // in the block's data
  };
  void newBlock();
  QByteArray& block() { return blocks_.back(); }
  QByteArray extSstData(qint64 sstPosition) const;

  std::vector<QByteArray> blocks_;  // the data of the SST record, then of each CONTINUE
  std::vector<Start> starts_;       // where each unique string's count begins
  QHash<QString, int> indexes_;
  int total_ = 0;
  int unique_ = 0;
};

}  // namespace zentavo::finance::xls
