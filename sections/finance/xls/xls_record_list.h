// The records of a workbook stream as the writer assembles them. A record is
// its type and its data; a list keeps records in stream order, and a record
// goes in after a given one, so the writer can keep its place among the
// fixed records (after the last font, before the external book) and change
// a record's data (the used area, a page's stream offset) until the stream
// is written. `XlsRecordData` builds a record's data field by field,
// little-endian, as the file format lays it out.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <list>

namespace zentavo::finance::xls {

// The most data bytes one record may carry; longer data goes on in
// CONTINUE records.
inline constexpr int kXlsMaxRecordData = 8224;

class XlsRecordData {
 public:
  XlsRecordData() = default;
  // Room for `bytes` bytes, so that building the data allocates once.
  explicit XlsRecordData(qsizetype bytes) { bytes_.reserve(bytes); }

  XlsRecordData& u8(int value);
  XlsRecordData& u16(int value);
  XlsRecordData& u32(std::uint32_t value);
  // The IEEE bits of `value`, all 64 of them.
  XlsRecordData& f64(double value);
  XlsRecordData& zeros(int count);
  XlsRecordData& append(QByteArrayView bytes);
  // The characters of `text`, two bytes each.
  XlsRecordData& utf16(const QString& text);
  // A string with its character count (8 or 16 bits), an option byte and
  // the characters: one byte each when every character fits in one (option
  // 0), else two (option 1).
  XlsRecordData& string(const QString& text, bool longCount);
  // As string(), always two bytes per character (option 1).
  XlsRecordData& wideString(const QString& text, bool longCount);

  // Whole records one after the other: beginRecord() writes the type and
  // a length to be filled in, the fields follow, endRecord() fills the
  // length in. REQUIRES: at most kXlsMaxRecordData bytes between the two.
  qsizetype beginRecord(std::uint16_t type);
  void endRecord(qsizetype begun);

  qsizetype size() const { return bytes_.size(); }
  const QByteArray& bytes() const { return bytes_; }
  QByteArray take() { return std::move(bytes_); }

 private:
  QByteArray bytes_;
};

// Overwrites a field of data already built.
void putXlsU16(QByteArray* data, qsizetype at, int value);
void putXlsU32(QByteArray* data, qsizetype at, std::uint32_t value);

struct XlsRecord {
  std::uint16_t type = 0;
  QByteArray data;
};

class XlsRecordList {
 public:
  using Node = std::list<XlsRecord>::iterator;

  Node append(std::uint16_t type, QByteArray data);
  // REQUIRES: `at` is a node of this list.
  Node insertAfter(Node at, std::uint16_t type, QByteArray data);
  Node insertBefore(Node at, std::uint16_t type, QByteArray data);

  // The bytes the records take in the stream, their headers included.
  qint64 streamSize() const;
  // Appends every record, header and data, in list order.
  // REQUIRES: no record's data is longer than kXlsMaxRecordData.
  void appendTo(QByteArray* stream) const;

 private:
  std::list<XlsRecord> records_;
};

// Appends one record (header and data) to a stream being written.
void appendXlsRecord(QByteArray* stream, std::uint16_t type, QByteArrayView data);

}  // namespace zentavo::finance::xls
