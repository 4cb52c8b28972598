// Writing a whole file atomically: the bytes go to a temporary file beside
// it, which replaces the old file only when every byte reached the disk.
#pragma once

#include <QByteArray>
#include <QString>

// Writes bytes to path. On any failure (a folder in the way, a write cut
// short by a full disk or a size limit) the old file stays as it was, no
// temporary file is left, and false comes back with a message in *error
// (when given).
bool saveFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);
