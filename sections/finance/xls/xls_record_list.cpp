/*
 * Builds the bytes of workbook records and joins them into a stream. Fields are added at the end
 * of one buffer, low byte first whatever the host's order; the buffer then becomes one record's
 * data, or holds whole records framed by beginRecord() and endRecord(). The list keeps records as
 * linked nodes, so a node the caller holds stays valid while others go in around it. Headers of
 * listed records are made when the stream is written, from the data as it is then.
 */
#include "sections/finance/xls/xls_record_list.h"

#include <cstring>

namespace zentavo::finance::xls {

XlsRecordData& XlsRecordData::u8(int value) {
  bytes_.append(static_cast<char>(value & 0xFF));
  return *this;
}

XlsRecordData& XlsRecordData::u16(int value) {
  const qsizetype at = bytes_.size();
  bytes_.resize(at + 2);
  char* out = bytes_.data() + at;
  out[0] = static_cast<char>(value & 0xFF);
  out[1] = static_cast<char>((value >> 8) & 0xFF);
  return *this;
}

XlsRecordData& XlsRecordData::u32(std::uint32_t value) {
  const qsizetype at = bytes_.size();
  bytes_.resize(at + 4);
  char* out = bytes_.data() + at;
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return *this;
}

// The bits are copied into an integer and taken out by shifts, so the result does not depend on
// the host's byte order.
XlsRecordData& XlsRecordData::f64(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, 8);
  const qsizetype at = bytes_.size();
  bytes_.resize(at + 8);
  char* out = bytes_.data() + at;
  for (int i = 0; i < 8; ++i) out[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
  return *this;
}

// Returns an offset and not a pointer, as the buffer may move while the fields are added.
qsizetype XlsRecordData::beginRecord(std::uint16_t type) {
  const qsizetype begun = bytes_.size();
  u16(type).u16(0);
  return begun;
}

// The length leaves out the four header bytes: a record begun at 10 in a buffer that now ends at
// 18 gets 18 - 10 - 4 = 4, written at offset 12.
void XlsRecordData::endRecord(qsizetype begun) {
  putXlsU16(&bytes_, begun + 2, static_cast<int>(bytes_.size() - begun - 4));
}

XlsRecordData& XlsRecordData::zeros(int count) {
  bytes_.append(count, '\0');
  return *this;
}

XlsRecordData& XlsRecordData::append(QByteArrayView bytes) {
  bytes_.append(bytes);
  return *this;
}

XlsRecordData& XlsRecordData::utf16(const QString& text) {
  const qsizetype at = bytes_.size();
  bytes_.resize(at + 2 * text.size());
  char* out = bytes_.data() + at;
  for (const QChar c : text) {
    *out++ = static_cast<char>(c.unicode() & 0xFF);
    *out++ = static_cast<char>(c.unicode() >> 8);
  }
  return *this;
}

XlsRecordData& XlsRecordData::string(const QString& text, bool longCount) {
  // One character from 0x100 up makes the whole string wide, since the option byte covers all its
  // characters. An empty text counts as narrow.
  bool narrow = true;
  for (const QChar c : text) narrow = narrow && c.unicode() < 0x100;
  if (!narrow) return wideString(text, longCount);
  // The count field keeps the low 8 or 16 bits, so a text with a short count may have at most 255
  // characters.
  if (longCount) u16(static_cast<int>(text.size())); else u8(static_cast<int>(text.size()));
  u8(0);
  for (const QChar c : text) u8(c.unicode());
  return *this;
}

XlsRecordData& XlsRecordData::wideString(const QString& text, bool longCount) {
  if (longCount) u16(static_cast<int>(text.size())); else u8(static_cast<int>(text.size()));
  u8(1);
  return utf16(text);
}

// Both bytes must lie inside the data already built; the field is overwritten and the size stays
// the same.
void putXlsU16(QByteArray* data, qsizetype at, int value) {
  (*data)[at] = static_cast<char>(value & 0xFF);
  (*data)[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void putXlsU32(QByteArray* data, qsizetype at, std::uint32_t value) {
  putXlsU16(data, at, static_cast<int>(value & 0xFFFF));
  putXlsU16(data, at + 2, static_cast<int>(value >> 16));
}

XlsRecordList::Node XlsRecordList::append(std::uint16_t type, QByteArray data) {
  return records_.insert(records_.end(), XlsRecord{type, std::move(data)});
}

// `at` must not be the end of the list, since the place after it is taken.
XlsRecordList::Node XlsRecordList::insertAfter(Node at, std::uint16_t type, QByteArray data) {
  return records_.insert(std::next(at), XlsRecord{type, std::move(data)});
}

XlsRecordList::Node XlsRecordList::insertBefore(Node at, std::uint16_t type, QByteArray data) {
  return records_.insert(at, XlsRecord{type, std::move(data)});
}

qint64 XlsRecordList::streamSize() const {
  qint64 size = 0;
  for (const XlsRecord& record : records_) size += 4 + record.data.size();
  return size;
}

void appendXlsRecord(QByteArray* stream, std::uint16_t type, QByteArrayView data) {
  const char head[4] = {static_cast<char>(type & 0xFF), static_cast<char>(type >> 8),
                        static_cast<char>(data.size() & 0xFF), static_cast<char>((data.size() >> 8) & 0xFF)};
  stream->append(head, 4);
  stream->append(data);
}

void XlsRecordList::appendTo(QByteArray* stream) const {
  for (const XlsRecord& record : records_) appendXlsRecord(stream, record.type, record.data);
}

}  // namespace zentavo::finance::xls
