// Helpers shared by the settings tests: whole-file reads and writes and a limit
// on the file size that makes saving fail half-way. Python as an outside reader
// comes from testing/support/python_reference.h.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "testing/support/file_size_limit.h"

#include <string>

namespace settings_test {

inline QByteArray ReadFileBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QByteArray();
  return file.readAll();
}

inline void WriteFileBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
}

inline QByteArray FixtureBytes(const char* name) {
  return ReadFileBytes(QStringLiteral(ZT_TEST_DATA_DIR "/") + QString::fromUtf8(name));
}

// Makes every write beyond `bytes` fail for the life of the object.
using ::FileSizeLimit;

}  // namespace settings_test
