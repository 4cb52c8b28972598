/*
 * Keeps each distinct text once in a growing list of data blocks, which become records only at the
 * end. addString() finds a repeat by value and just raises the total; a new text goes at the end
 * of the last block and its start is noted. Counts and absolute positions stay open until
 * appendTo(), which takes the stream's current size as the base for the index.
 */
#include "sections/finance/xls/xls_shared_string_table.h"

#include "sections/finance/xls/xls_record_list.h"

#include <algorithm>

namespace zentavo::finance::xls {

namespace {

constexpr std::uint16_t kSstType = 0x00FC;
constexpr std::uint16_t kSstContinueType = 0x003C;
constexpr std::uint16_t kExtSstType = 0x00FF;
// A block starts a new record once it holds more than this; a block holds
// at most 8192 bytes of data.
constexpr int kBlockFull = 8188;
constexpr int kContinueCharacterBytes = 8190;

void appendUtf16(QByteArray* into, const QString& text, qsizetype from, qsizetype count) {
  const qsizetype at = into->size();
  into->resize(at + 2 * count);
  char* out = into->data() + at;
  for (qsizetype i = from; i < from + count; ++i) {
    const char16_t c = text[i].unicode();
    *out++ = static_cast<char>(c & 0xFF);
    *out++ = static_cast<char>(c >> 8);
  }
}

}  // namespace

XlsSharedStringTable::XlsSharedStringTable() {
  newBlock();
  block().append(8, '\0');  // the total and unique counts, filled in when written
}

void XlsSharedStringTable::newBlock() {
  blocks_.emplace_back();
  blocks_.back().reserve(8192);
}

int XlsSharedStringTable::addString(const QString& given) {
  ++total_;
  // Cut before the lookup, so texts that agree in their first 32768 characters share one index.
  const QString text = given.size() > kMaxCharacters ? given.left(kMaxCharacters) : given;
  const auto found = indexes_.constFind(text);
  if (found != indexes_.constEnd()) return found.value();
  const int index = unique_++;
  indexes_.insert(text, index);

  // Done before the start is noted, so the three header bytes stay in one record: begun at 8188,
  // they end at 8191.
  if (block().size() > kBlockFull) newBlock();
  const int before = static_cast<int>(block().size());
  starts_.push_back({static_cast<int>(blocks_.size()) - 1, before});
  XlsRecordData head;
  head.u16(static_cast<int>(text.size())).u8(1);
  block().append(head.take());
  const qsizetype bytes = 2 * text.size();
  qsizetype first = bytes;
  // The even number of bytes that still fits after the header. With before = 8 it is 8180, filling
  // the block to 8191; with before = 8188 it is 0 and the characters begin in the next block.
  if (bytes >= 8189 - before) first = (8188 - before + 1) & ~1;
  appendUtf16(&block(), text, 0, first / 2);
  qsizetype done = first / 2;
  while (done < text.size()) {
    newBlock();
    block().append('\x01');
    const qsizetype fragment = std::min<qsizetype>(text.size() - done, kContinueCharacterBytes / 2);
    appendUtf16(&block(), text, done, fragment);
    done += fragment;
  }
  return index;
}

qint64 XlsSharedStringTable::streamSize() const {
  if (isEmpty()) return 0;
  qint64 size = 0;
  for (const QByteArray& data : blocks_) size += 4 + data.size();
  // The position changes only the values in the index, not its size, so 0 serves here.
  return size + 4 + extSstData(0).size();
}

QByteArray XlsSharedStringTable::extSstData(qint64 sstPosition) const {
  // Strings per bucket: 8k for the smallest k with 8k * min(k, 127) buckets'
  // worth of strings at least the unique count.
  int k = 1;
  while (8LL * k * std::min(k, 127) < unique_) ++k;
  // For 100 unique strings k is 4, since k = 3 covers only 72: 32 strings to a bucket, 4 buckets.
  const int perBucket = 8 * k;
  const int buckets = (unique_ + perBucket - 1) / perBucket;
  std::vector<qint64> blockPositions;
  qint64 at = sstPosition;
  for (const QByteArray& data : blocks_) {
    blockPositions.push_back(at);
    at += 4 + data.size();
  }
  XlsRecordData data;
  data.u16(perBucket);
  for (int bucket = 0; bucket < buckets; ++bucket) {
    const Start& start = starts_[static_cast<std::size_t>(bucket) * perBucket];
    // Counts the record's 4-byte header too, so the first string, behind the 8 count bytes, has
    // 12.
    const int inRecord = 4 + start.offset;
    data.u32(static_cast<std::uint32_t>(blockPositions[static_cast<std::size_t>(start.block)] + inRecord));
    data.u16(inRecord).u16(0);
  }
  return data.take();
}

void XlsSharedStringTable::appendTo(QByteArray* stream) const {
  if (isEmpty()) return;
  const qint64 sstPosition = stream->size();
  for (std::size_t i = 0; i < blocks_.size(); ++i) {
    if (i == 0) {
      // The counts go into a copy, which leaves the table unchanged.
      QByteArray first = blocks_[0];
      putXlsU32(&first, 0, static_cast<std::uint32_t>(total_));
      putXlsU32(&first, 4, static_cast<std::uint32_t>(unique_));
      appendXlsRecord(stream, kSstType, first);
    } else {
      appendXlsRecord(stream, kSstContinueType, blocks_[i]);
    }
  }
  appendXlsRecord(stream, kExtSstType, extSstData(sstPosition));
}

}  // namespace zentavo::finance::xls
