// Books appended to program files; see appended_book.h.
#include "foundation/ebook/appended_book.h"

#include "foundation/filesaving/file_saving.h"

#include <QFile>
#include <QFileInfo>

namespace zt::ebook {

namespace {

constexpr qint64 kTrailerSize = 8;

uint32_t uint32At(const char* data) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(data[i]);
  return value;
}

QByteArray uint32Bytes(uint32_t value) {
  QByteArray bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

bool isMarker(uint32_t value) { return value == kAppendedBookMarker || value == kOlderAppendedBookMarker; }

[[noreturn]] void fail(const QString& fileName, const QString& reason) {
  throw SaveError(QStringLiteral("Cannot write \"%1\": %2").arg(fileName, reason).toStdString());
}

}  // namespace

bool HasAppendedBook(const QString& programFile) {
  QFile file(programFile);
  if (!file.open(QIODevice::ReadOnly) || file.size() < kTrailerSize) return false;
  if (!file.seek(file.size() - 4)) return false;
  const QByteArray marker = file.read(4);
  return marker.size() == 4 && isMarker(uint32At(marker.constData()));
}

AppendedBook LoadAppendedBook(const QString& programFile, const LoadOptions& options) {
  AppendedBook appended;
  QFile file(programFile);
  if (!file.open(QIODevice::ReadOnly)) return appended;
  QByteArray bytes = file.readAll();
  if (bytes.size() < kTrailerSize) return appended;
  const char* trailer = bytes.constData() + bytes.size() - kTrailerSize;
  if (!isMarker(uint32At(trailer + 4))) return appended;
  const qint64 offset = static_cast<int32_t>(uint32At(trailer));
  if (offset < 0 || offset > bytes.size() - kTrailerSize) return appended;
  // The book is read exactly as the same bytes in a file of their own: its
  // stream ends where the trailer begins, so that a book's own final bytes
  // are not read as a further note together with the trailer.
  bytes.truncate(bytes.size() - kTrailerSize);
  appended.result = LoadFromBytes(bytes, offset, options);
  if (appended.result.status == LoadStatus::Loaded) appended.bookBytes = bytes.mid(offset);
  return appended;
}

void SaveProgramWithBook(const QString& programFile, const QByteArray& bookBytes, const QString& target) {
  QFile program(programFile);
  if (!program.open(QIODevice::ReadOnly)) fail(target, program.errorString());
  const QByteArray programBytes = program.readAll();
  if (program.error() != QFileDevice::NoError) fail(target, program.errorString());
  if (programBytes.size() > INT32_MAX) fail(target, QStringLiteral("the program file is larger than 2 GB"));

  // On failure the old file stays.
  const QByteArray programSize = uint32Bytes(static_cast<uint32_t>(programBytes.size()));
  const QByteArray marker = uint32Bytes(kAppendedBookMarker);
  const FileSaveResult saved = writeFileAtomically(target, {programBytes, bookBytes, programSize, marker});
  if (!saved.saved()) fail(target, saved.reason);
  // The new file runs as the program does.
  if (!QFile::setPermissions(target, QFileInfo(programFile).permissions())) {
    fail(target, QStringLiteral("cannot set its permissions"));
  }
}

}  // namespace zt::ebook
