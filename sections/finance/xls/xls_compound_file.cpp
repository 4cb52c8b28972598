/*
 * Takes the workbook stream out of a compound file held in memory. Container checks the header and
 * loads the whole allocation table when it is built, and from then on can follow chains of
 * sectors. workbookStream reads the directory along its chain, finds the stream's entry and
 * gathers its bytes: from full sectors at 4096 bytes or more, from 64-byte pieces of the mini
 * stream below that. A failed check throws through damaged(), so the caller gets exactly the
 * number of bytes the entry states or an exception, not a partial result.
 */
#include "sections/finance/xls/xls_compound_file.h"

#include "sections/finance/xls/xls_read_error.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <cstring>
#include <vector>

namespace zentavo::finance::xls {

namespace {

// Values above this one are marks in the allocation table, not sector numbers, and must not be
// used as an index.
constexpr std::uint32_t kMaxRegularSector = 0xFFFFFFFA;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
// The list starts at byte 76 of the header, and 109 entries of 4 bytes fill it exactly to byte
// 512.
constexpr int kHeaderDifatEntries = 109;
constexpr int kDirectoryEntrySize = 128;
constexpr int kMiniSectorSize = 64;

[[noreturn]] void damaged() { throw XlsReadError(XlsReadFailure::NotReadable); }

// Putting the low byte first by hand works on a host of either byte order and at odd addresses.
// The unsigned bytes matter: a plain char of 0xFE could be negative and spoil the upper bits.
std::uint16_t u16(const char* at) {
  const auto* b = reinterpret_cast<const unsigned char*>(at);
  return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}
std::uint32_t u32(const char* at) {
  const auto* b = reinterpret_cast<const unsigned char*>(at);
  return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
         (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

class Container {
 public:
  explicit Container(const QByteArray& file) : file_(file) {
    // The fixed header offsets read below lie within these 512 bytes.
    if (file_.size() < 512) damaged();
    const char* h = file_.constData();
    static const unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (std::memcmp(h, kSignature, 8) != 0) damaged();
    if (u16(h + 0x1C) != 0xFFFE) damaged();
    const int shift = u16(h + 0x1E);
    // The shift gives sectors of 512 bytes (9) or 4096 bytes (12); refusing other values also
    // keeps the shift below in range.
    if (shift != 9 && shift != 12) damaged();
    if (u16(h + 0x20) != 6) damaged();
    major_ = u16(h + 0x1A);
    sectorSize_ = 1 << shift;
    // With 4096-byte sectors the header takes up a whole sector, so the first check is not enough.
    // This one also keeps the sector count from going negative.
    if (file_.size() < sectorSize_) damaged();
    // Sector n starts at (n + 1) sector sizes; a final sector cut short by
    // the writer still counts and reads as zeros past the end.
    sectorCount_ = static_cast<std::uint32_t>((file_.size() - sectorSize_ + sectorSize_ - 1) / sectorSize_);
    miniCutoff_ = u32(h + 0x38);
    if (miniCutoff_ != 4096) damaged();
    // Must come last, because it relies on the sector size and count set above.
    readFat(h);
  }

  int sectorSize() const { return sectorSize_; }
  int majorVersion() const { return major_; }
  std::uint32_t miniCutoff() const { return miniCutoff_; }
  std::uint32_t firstDirectorySector() const { return u32(file_.constData() + 0x30); }
  std::uint32_t firstMiniFatSector() const { return u32(file_.constData() + 0x3C); }

  // The sectors of the chain from `start`, at most `limit` of them (all of
  // it when `limit` is 0). A loop, a bad sector number or (with a limit) a
  // chain shorter than the limit is damage.
  std::vector<std::uint32_t> chain(std::uint32_t start, std::uint32_t limit) const {
    std::vector<std::uint32_t> sectors;
    // One flag per sector bounds the walk: a chain that returns to a sector is stopped at the
    // first repeat instead of growing without end.
    std::vector<bool> seen(sectorCount_, false);
    std::uint32_t sector = start;
    // With a limit the walk stops once it has enough sectors, even if the table links further, so
    // a chain longer than the size needs is accepted.
    while (limit == 0 || sectors.size() < limit) {
      if (sector == kEndOfChain) break;
      // The table can be shorter than the file has sectors, or longer, so the number is tested
      // against both before fat_ is indexed with it.
      if (sector > kMaxRegularSector || sector >= sectorCount_ || sector >= fat_.size()) damaged();
      if (seen[sector]) damaged();
      seen[sector] = true;
      sectors.push_back(sector);
      sector = fat_[sector];
    }
    if (limit != 0 && sectors.size() < limit) damaged();
    return sectors;
  }

  // The bytes of a chain, cut to `size`.
  QByteArray read(const std::vector<std::uint32_t>& sectors, qint64 size) const {
    QByteArray out;
    // Callers that want a whole chain pass the largest 64-bit value as size; the minimum keeps
    // that from being reserved.
    out.reserve(static_cast<qsizetype>(std::min<qint64>(size, static_cast<qint64>(sectors.size()) * sectorSize_)));
    for (const std::uint32_t sector : sectors) {
      if (out.size() >= size) break;
      appendSector(&out, sector);
    }
    out.truncate(static_cast<qsizetype>(size));
    return out;
  }

  // A stream's bytes by the main allocation table, checked against the file
  // before anything is allocated.
  QByteArray regularStream(std::uint32_t start, qint64 size) const {
    // Rounds up: 5000 bytes in 512-byte sectors need 10. Both callers have compared the size with
    // the file's length first, so the sum cannot overflow.
    const qint64 needed = (size + sectorSize_ - 1) / sectorSize_;
    if (needed > sectorCount_) damaged();
    if (needed == 0) return QByteArray();
    return read(chain(start, static_cast<std::uint32_t>(needed)), size);
  }

 private:
  void appendSector(QByteArray* out, std::uint32_t sector) const {
    // The number is widened before the addition and multiplication, as a 32-bit product could wrap
    // for a large file.
    const qint64 offset = (static_cast<qint64>(sector) + 1) * sectorSize_;
    const qint64 available = std::min<qint64>(sectorSize_, file_.size() - offset);
    if (available <= 0) damaged();
    out->append(file_.constData() + offset, static_cast<qsizetype>(available));
    // Filling up to a full sector keeps the following sectors at their places and lets table
    // readers read a whole sector from the buffer.
    if (available < sectorSize_) out->append(static_cast<qsizetype>(sectorSize_ - available), '\0');
  }

  // The pointer leads into the buffer and holds until the next call with the same buffer.
  const char* sectorData(std::uint32_t sector, QByteArray* buffer) const {
    if (sector > kMaxRegularSector || sector >= sectorCount_) damaged();
    buffer->clear();
    appendSector(buffer, sector);
    return buffer->constData();
  }

  // Works in two stages: first it collects the numbers of the sectors that hold the table, from
  // the header and then from a chain of index sectors, then it joins their contents into fat_.
  void readFat(const char* h) {
    const std::uint32_t fatSectors = u32(h + 0x2C);
    if (fatSectors > sectorCount_) damaged();
    std::vector<std::uint32_t> fatList;
    fatList.reserve(fatSectors);
    for (int i = 0; i < kHeaderDifatEntries && fatList.size() < fatSectors; ++i) {
      const std::uint32_t sector = u32(h + 0x4C + 4 * i);
      if (sector == kFreeSector) break;
      fatList.push_back(sector);
    }
    // The last word of an index sector links to the next one, which leaves 127 entries in a
    // 512-byte sector and 1023 in a 4096-byte one.
    const int perDifat = sectorSize_ / 4 - 1;
    std::uint32_t difat = u32(h + 0x44);
    std::vector<bool> seen(sectorCount_, false);
    QByteArray buffer;
    while (fatList.size() < fatSectors) {
      // Covers a chain that ends too early, since the end mark lies above the regular numbers, and
      // one that loops.
      if (difat > kMaxRegularSector || difat >= sectorCount_ || seen[difat]) damaged();
      seen[difat] = true;
      const char* data = sectorData(difat, &buffer);
      for (int i = 0; i < perDifat && fatList.size() < fatSectors; ++i) {
        const std::uint32_t sector = u32(data + 4 * i);
        if (sector == kFreeSector) break;
        fatList.push_back(sector);
      }
      difat = u32(data + 4 * perDifat);
      if (fatList.size() < fatSectors && difat == kEndOfChain) damaged();
    }
    if (fatList.size() < fatSectors) damaged();
    const int perSector = sectorSize_ / 4;
    // The count was checked against the file's sectors, so the table takes no more memory than the
    // file rounded up to full sectors.
    fat_.reserve(fatList.size() * static_cast<std::size_t>(perSector));
    for (const std::uint32_t sector : fatList) {
      const char* data = sectorData(sector, &buffer);
      for (int i = 0; i < perSector; ++i) fat_.push_back(u32(data + 4 * i));
    }
  }

  const QByteArray& file_;
  int sectorSize_ = 512;
  int major_ = 3;
  std::uint32_t sectorCount_ = 0;
  std::uint32_t miniCutoff_ = 4096;
  // Entry n holds the number of the sector that follows sector n in its chain, or a mark.
  std::vector<std::uint32_t> fat_;
};

struct DirectoryEntry {
  QString name;
  int type = 0;
  std::uint32_t start = 0;
  qint64 size = 0;
};

// The index must lie below the directory's size divided by 128; it is not checked here.
DirectoryEntry entryAt(const Container& container, const QByteArray& directory, int index) {
  const char* e = directory.constData() + static_cast<qsizetype>(index) * kDirectoryEntrySize;
  DirectoryEntry entry;
  // The length counts bytes including the closing zero character: "Workbook" has 18, and the loop
  // takes 8 characters. A length that does not fit leaves the name empty, so the entry matches
  // nothing.
  const int nameBytes = u16(e + 64);
  if (nameBytes >= 2 && nameBytes <= 64 && nameBytes % 2 == 0) {
    for (int i = 0; i + 1 < nameBytes / 2; ++i) entry.name.append(QChar(u16(e + 2 * i)));
  }
  entry.type = static_cast<unsigned char>(e[66]);
  entry.start = u32(e + 116);
  entry.size = u32(e + 120);
  // Version 3 files may leave garbage in the high half of the size.
  if (container.majorVersion() >= 4) entry.size |= static_cast<qint64>(u32(e + 124)) << 32;
  return entry;
}

}  // namespace

QByteArray XlsCompoundFileReader::workbookStream() const {
  const Container container(file_);
  const QByteArray directory =
      container.read(container.chain(container.firstDirectorySector(), 0), std::numeric_limits<qint64>::max());
  const int entries = static_cast<int>(directory.size() / kDirectoryEntrySize);
  if (entries == 0) damaged();
  const DirectoryEntry root = entryAt(container, directory, 0);
  if (root.type != 5) damaged();

  std::optional<DirectoryEntry> workbook;
  // The entries are scanned in stored order, without following the links between them, and the
  // first match wins.
  for (int i = 1; i < entries; ++i) {
    const DirectoryEntry entry = entryAt(container, directory, i);
    if (entry.type != 2) continue;
    if (entry.name.compare(QLatin1String("Workbook"), Qt::CaseInsensitive) == 0) {
      workbook = entry;
      break;
    }
  }
  // An older workbook's "Book" stream is another format: refused alike.
  if (!workbook) damaged();
  // In a version 4 file the 64-bit size can come out negative, which the first test catches.
  if (workbook->size <= 0 || workbook->size > file_.size()) damaged();

  if (workbook->size >= container.miniCutoff()) return container.regularStream(workbook->start, workbook->size);

  // A small stream lives in the mini stream (the root entry's own chain),
  // in 64-byte sectors linked by the mini allocation table.
  if (root.size > file_.size()) damaged();
  const QByteArray ministream = container.regularStream(root.start, root.size);
  const QByteArray miniFatBytes = container.read(container.chain(container.firstMiniFatSector(), 0),
                                                 std::numeric_limits<qint64>::max());
  // Only whole pieces count, so a number below this one can be copied in full.
  const std::uint32_t miniSectors = static_cast<std::uint32_t>(ministream.size() / kMiniSectorSize);
  const qint64 needed = (workbook->size + kMiniSectorSize - 1) / kMiniSectorSize;
  if (needed > miniSectors) damaged();
  QByteArray out;
  out.reserve(static_cast<qsizetype>(needed * kMiniSectorSize));
  std::vector<bool> seen(miniSectors, false);
  std::uint32_t sector = workbook->start;
  // A stream of 1000 bytes takes 16 pieces, 1024 bytes, and is cut back below. The link is read
  // only while another piece is needed, so the last piece's entry is not looked at; an end mark
  // met earlier fails the range test.
  for (qint64 i = 0; i < needed; ++i) {
    if (sector >= miniSectors || seen[sector]) damaged();
    seen[sector] = true;
    out.append(ministream.constData() + static_cast<qsizetype>(sector) * kMiniSectorSize, kMiniSectorSize);
    const qsizetype at = static_cast<qsizetype>(sector) * 4;
    if (i + 1 < needed) {
      if (at + 4 > miniFatBytes.size()) damaged();
      sector = u32(miniFatBytes.constData() + at);
    }
  }
  out.truncate(static_cast<qsizetype>(workbook->size));
  return out;
}

}  // namespace zentavo::finance::xls
