// Writing a whole file atomically; see file_saving.h.
#include "foundation/filesaving/file_saving.h"

#include <QSaveFile>

namespace {

FileSaveResult failedSave(QSaveFile& file, FileSaveResult::Step step)
{
    FileSaveResult result;
    result.step = step;
    result.cutShort = file.error() == QFileDevice::NoError || file.errorString().isEmpty();
    result.reason = result.cutShort ? QStringLiteral("the file was not written completely") : file.errorString();
    file.cancelWriting();
    return result;
}

} // namespace

FileSaveResult writeFileAtomically(const QString& path, std::initializer_list<QByteArrayView> parts)
{
    QSaveFile file(path);
    // No writing straight into the old file when no temporary file can be
    // made beside it: the old file must survive a failure.
    file.setDirectWriteFallback(false);
    // Unbuffered: a buffered write only fills the buffer and the real write
    // in commit()'s flush can fail unseen, renaming a partial file over the
    // old one. Unbuffered, a write the disk cuts short shows in the count.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failedSave(file, FileSaveResult::Opening);
    for (const QByteArrayView part : parts)
        if (!part.isEmpty() && file.write(part.data(), part.size()) != part.size())
            return failedSave(file, FileSaveResult::Writing);
    if (!file.commit())
        return failedSave(file, FileSaveResult::Committing);
    return {};
}

bool saveFileAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    const FileSaveResult result = writeFileAtomically(path, bytes);
    if (!result.saved() && error != nullptr)
        *error = QStringLiteral("Cannot write \"%1\": %2").arg(path, result.reason);
    return result.saved();
}
