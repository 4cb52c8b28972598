/*
 * Wraps one workbook stream in a compound file with 512-byte sectors. layoutFor decides between
 * two forms, a small one below 4096 bytes and a regular one, and counts the table sectors;
 * leadingPart and fileSize both build on it, so their sizes agree. What precedes the stream is
 * built in memory as one block, and write then sends that block, the stream and the zero padding
 * in order, without seeking in the target.
 */
#include "sections/finance/xls/xls_compound_file_writer.h"

#include "sections/finance/xls/xls_record_list.h"
#include "sections/finance/xls/xls_write_error.h"

#include <QBuffer>
#include <QFileDevice>
#include <QIODevice>

#include <cstdint>

namespace zentavo::finance::xls {

namespace {

constexpr int kSector = 512;
constexpr int kMiniSector = 64;
constexpr qint64 kMiniCutoff = 4096;
constexpr int kHeaderDifat = 109;
constexpr int kEntriesPerSector = kSector / 4;
constexpr std::uint32_t kFree = 0xFFFFFFFF;
constexpr std::uint32_t kChainEnd = 0xFFFFFFFE;
constexpr std::uint32_t kFatSector = 0xFFFFFFFD;
constexpr std::uint32_t kDifatSector = 0xFFFFFFFC;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;

qint64 sectorsFor(qint64 bytes, int size) { return (bytes + size - 1) / size; }

// The small form has three leading sectors: allocation table, directory and mini table. The
// regular form has table sectors and index sectors, with the directory as the one added.
struct Layout {
  bool small = false;
  qint64 streamSectors = 0;  // N: 512-byte sectors of the padded stream
  qint64 fatSectors = 1;     // F
  qint64 difatSectors = 0;   // D
  qint64 leadingSectors() const { return small ? 3 : fatSectors + difatSectors + 1; }
};

Layout layoutFor(qint64 streamSize) {
  if (streamSize <= 0) throw XlsWriteError(XlsWriteFailure::NotWritable);
  Layout layout;
  // A small stream has at most 8 sectors, and with the 3 leading ones that fits the 128 entries of
  // one table sector, so no search is needed.
  layout.small = streamSize < kMiniCutoff;
  layout.streamSectors = sectorsFor(streamSize, kSector);
  if (layout.small) return layout;
  // Enough table sectors to name every sector, their own and the index
  // sectors' included.
  for (;;) {
    const qint64 f = layout.fatSectors;
    // The header names the first 109 table sectors; an index sector names 127 more and keeps its
    // last word for the link.
    layout.difatSectors = f > kHeaderDifat ? sectorsFor(f - kHeaderDifat, kEntriesPerSector - 1) : 0;
    // The 1 is the directory. A stream of 70000 bytes has 137 sectors: one table sector offers 128
    // entries for 139, so the loop goes on to two, with 256 for 140.
    if (f * kEntriesPerSector >= layout.streamSectors + 1 + f + layout.difatSectors) break;
    ++layout.fatSectors;
  }
  return layout;
}

// The file's sectors before the stream, as one buffer; sector n begins at
// (n + 1) * 512.
class Leading {
 public:
  // The extra sector is the header. Fields that are not written later stay zero, among them the
  // two unused directory entries.
  explicit Leading(qint64 sectors) : bytes_((sectors + 1) * kSector, '\0') {}
  void put16(qint64 at, int value) { putXlsU16(&bytes_, at, value); }
  void put32(qint64 at, std::uint32_t value) { putXlsU32(&bytes_, at, value); }
  static qint64 sectorAt(qint64 sector) { return (sector + 1) * kSector; }
  QByteArray take() { return std::move(bytes_); }

  void header(const Layout& layout) {
    static const char kSignature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    bytes_.replace(0, 8, QByteArray(kSignature, 8));
    put16(0x18, 0x003E);
    put16(0x1A, 3);
    put16(0x1C, 0xFFFE);
    put16(0x1E, 9);
    put16(0x20, 6);
    put32(0x2C, static_cast<std::uint32_t>(layout.fatSectors));
    // The directory lies in sector 1 in both forms, which is why the table sectors skip that
    // number.
    put32(0x30, 1);
    put32(0x38, kMiniCutoff);
    put32(0x3C, layout.small ? 2 : kChainEnd);
    put32(0x40, layout.small ? 1 : 0);
    // The table sectors take 0 and 2 up to their count, so the first index sector is the count
    // plus 1.
    put32(0x44, layout.difatSectors > 0 ? static_cast<std::uint32_t>(layout.fatSectors + 1) : kChainEnd);
    put32(0x48, static_cast<std::uint32_t>(layout.difatSectors));
    // Marks the slots as free; the caller fills in the used ones afterwards, so this must run
    // first.
    for (int i = 0; i < kHeaderDifat; ++i) put32(0x4C + 4 * i, kFree);
  }

  // Writes into the single directory sector, so the index must be 0 to 3, and the name may have at
  // most 31 characters before its closing zero.
  void entry(int index, const QString& name, int type, int colour, std::uint32_t child, std::uint32_t start,
             std::uint32_t size) {
    const qint64 at = sectorAt(1) + 128 * index;
    for (int i = 0; i < name.size(); ++i) put16(at + 2 * i, name[i].unicode());
    put16(at + 64, static_cast<int>(2 * (name.size() + 1)));
    bytes_[at + 66] = static_cast<char>(type);
    bytes_[at + 67] = static_cast<char>(colour);
    // Neither entry has siblings: the root's child link alone leads to the stream.
    put32(at + 68, kNoStream);
    put32(at + 72, kNoStream);
    put32(at + 76, child);
    put32(at + 116, start);
    put32(at + 120, size);
  }

 private:
  QByteArray bytes_;
};

}  // namespace

QByteArray XlsCompoundFileWriter::leadingPart(qint64 streamSize) {
  const Layout layout = layoutFor(streamSize);
  Leading file(layout.leadingSectors());
  file.header(layout);
  const qint64 n = layout.streamSectors;
  if (layout.small) {
    file.put32(0x4C, 0);
    const qint64 fat = Leading::sectorAt(0);
    file.put32(fat, kFatSector);
    file.put32(fat + 4, kChainEnd);
    file.put32(fat + 8, kChainEnd);
    // The stream starts at sector 3. With 1200 bytes it has 3 sectors, so entry 3 links to 4, 4 to
    // 5, and 5 ends the chain.
    for (qint64 i = 0; i < n; ++i) file.put32(fat + 4 * (3 + i), i + 1 < n ? static_cast<std::uint32_t>(4 + i) : kChainEnd);
    for (qint64 i = 3 + n; i < kEntriesPerSector; ++i) file.put32(fat + 4 * i, kFree);
    const qint64 miniFat = Leading::sectorAt(2);
    // At most 64 pieces arise below the cutoff, so one mini table sector with 128 entries is
    // enough.
    const qint64 m = sectorsFor(streamSize, kMiniSector);
    for (qint64 i = 0; i < kEntriesPerSector; ++i) {
      file.put32(miniFat + 4 * i, i + 1 < m ? static_cast<std::uint32_t>(i + 1) : i + 1 == m ? kChainEnd : kFree);
    }
    // The root entry owns the padded sectors as the mini stream, while the workbook entry starts
    // at piece 0 in it and states the true size.
    file.entry(0, QStringLiteral("Root Entry"), 5, 0, 1, 3, static_cast<std::uint32_t>(n * kSector));
    file.entry(1, QStringLiteral("Workbook"), 2, 1, kNoStream, 0, static_cast<std::uint32_t>(streamSize));
    return file.take();
  }

  const qint64 f = layout.fatSectors;
  const qint64 d = layout.difatSectors;
  // Table sector k lies at sector 0 for k = 0 and at k + 1 for the others;
  // the index sectors follow them, then the stream.
  auto fatSectorAt = [](qint64 k) { return static_cast<std::uint32_t>(k == 0 ? 0 : k + 1); };
  // Sector 300 belongs to table sector 2, which lies at sector 3, and is entry 44 there.
  auto fatEntryAt = [&](qint64 sector) {
    const qint64 k = sector / kEntriesPerSector;
    return Leading::sectorAt(fatSectorAt(k)) + 4 * (sector % kEntriesPerSector);
  };
  for (qint64 k = 0; k < f && k < kHeaderDifat; ++k) file.put32(0x4C + 4 * k, fatSectorAt(k));
  for (qint64 j = 0; j < d; ++j) {
    const qint64 at = Leading::sectorAt(f + 1 + j);
    for (int i = 0; i < kEntriesPerSector - 1; ++i) {
      // Index sector j continues after the 109 tables named in the header, so its first slot names
      // table 109 + 127 * j; slots past the last table stay free.
      const qint64 k = kHeaderDifat + j * (kEntriesPerSector - 1) + i;
      file.put32(at + 4 * i, k < f ? fatSectorAt(k) : kFree);
    }
    file.put32(at + 4 * (kEntriesPerSector - 1), j + 1 < d ? static_cast<std::uint32_t>(f + 2 + j) : kChainEnd);
  }
  const qint64 first = f + d + 1;
  const qint64 total = f * kEntriesPerSector;
  // Covers the whole table, also past the end of the file. With 2 table sectors and 137 stream
  // sectors, 0 and 2 are marked as table, 1 ends the directory, 3 to 139 form the stream and 140
  // to 255 are free.
  for (qint64 sector = 0; sector < total; ++sector) {
    std::uint32_t value = kFree;
    if (sector == 1) value = kChainEnd;
    else if (sector == 0 || (sector >= 2 && sector <= f)) value = kFatSector;
    else if (sector > f && sector < first) value = kDifatSector;
    else if (sector >= first && sector < first + n) value = sector + 1 < first + n ? static_cast<std::uint32_t>(sector + 1) : kChainEnd;
    file.put32(fatEntryAt(sector), value);
  }
  file.entry(0, QStringLiteral("Root Entry"), 5, 0, 1, kChainEnd, 0);
  file.entry(1, QStringLiteral("Workbook"), 2, 1, kNoStream, static_cast<std::uint32_t>(first),
             static_cast<std::uint32_t>(streamSize));
  return file.take();
}

qint64 XlsCompoundFileWriter::fileSize(qint64 streamSize) {
  // For 70000 bytes this is 3 leading sectors, the header and 137 stream sectors: 141 * 512 =
  // 72192 bytes.
  const Layout layout = layoutFor(streamSize);
  return (layout.leadingSectors() + 1 + layout.streamSectors) * kSector;
}

void XlsCompoundFileWriter::write(QIODevice* target, const QByteArray& stream) {
  if (target == nullptr || stream.isEmpty()) throw XlsWriteError(XlsWriteFailure::NotWritable);
  const QByteArray leading = leadingPart(stream.size());
  const qint64 padding = sectorsFor(stream.size(), kSector) * kSector - stream.size();
  // Reserving the final size from the current position saves a memory buffer from growing in steps
  // during the three writes.
  if (auto* buffer = qobject_cast<QBuffer*>(target)) {
    buffer->buffer().reserve(static_cast<qsizetype>(buffer->pos() + fileSize(stream.size())));
  }
  auto put = [&](QByteArrayView bytes) {
    // A short write counts as failure too. What was written before stays in the target.
    if (target->write(bytes.data(), bytes.size()) != bytes.size()) {
      throw XlsWriteError(XlsWriteFailure::TargetFailed, target->errorString());
    }
  };
  put(leading);
  put(stream);
  put(QByteArray(padding, '\0'));
  // A file device may hold bytes back, so an error such as a full disk can first show when they
  // are flushed.
  if (auto* file = qobject_cast<QFileDevice*>(target); file && !file->flush()) {
    throw XlsWriteError(XlsWriteFailure::TargetFailed, file->errorString());
  }
}

}  // namespace zentavo::finance::xls
