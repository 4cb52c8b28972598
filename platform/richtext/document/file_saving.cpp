#include "platform/richtext/document/file_saving.h"

#include <QSaveFile>

bool saveFileAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    bool written = file.open(QIODevice::WriteOnly);
    for (qint64 at = 0; written && at < bytes.size();) {
        const qint64 count = file.write(bytes.constData() + at, bytes.size() - at);
        written = count > 0;
        at += count;
    }
    // A write the disk cut short can leave the buffered rest unwritten
    // without an error from write(): the size on disk is what counts.
    written = written && file.flush() && file.error() == QFileDevice::NoError && file.size() == bytes.size();
    if (written && file.commit())
        return true;
    if (error != nullptr)
        *error = file.errorString().isEmpty() || file.error() == QFileDevice::NoError
            ? QStringLiteral("Cannot write \"%1\": the file was not written completely.").arg(path)
            : QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString());
    file.cancelWriting();
    return false;
}
