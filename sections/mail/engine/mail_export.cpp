// Writing the selected messages to files (see mail_export.h).
#include "sections/mail/engine/mail_export.h"

#include "sections/mail/engine/mail_store.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

namespace mail {

namespace {

constexpr int kMaxNumberedNames = 100000;

// Bytes into a new file at the first free name from FileName's N-th on; the
// name taken through Taken. The file is written beside its final name and
// renamed without replacing, so neither a half-written file nor a file of
// somebody else's is ever left at a name.
bool writeNewFile(const QString& FileName, int& N, const QByteArray& Bytes, QString& Taken, QString& Error)
{
    const QFileInfo info(FileName);
    QTemporaryFile file(info.absoluteDir().filePath(QStringLiteral(".zt-export-XXXXXX")));
    if (!file.open() || file.write(Bytes) != Bytes.size() || !file.flush()) {
        Error = file.errorString();
        return false;
    }
    for (; N < kMaxNumberedNames; ++N) {
        const QString candidate = NumberedFileName(info.absoluteFilePath(), N);
        if (QFileInfo::exists(candidate))
            continue;
        // QFile::rename never replaces an existing file; one that appeared
        // meanwhile makes it fail, and the next name is tried.
        file.setAutoRemove(false);
        if (file.rename(candidate)) {
            Taken = candidate;
            ++N;
            return true;
        }
        file.setAutoRemove(true);
        if (!QFileInfo::exists(candidate)) {
            Error = file.errorString();
            return false;
        }
    }
    Error = QStringLiteral("No free file name was found beside %1.").arg(FileName);
    return false;
}

}  // namespace

QString NumberedFileName(const QString& FileName, int N)
{
    if (N <= 1)
        return FileName;
    const QFileInfo info(FileName);
    const QString suffix = info.suffix();
    const QString stem = suffix.isEmpty() ? FileName : FileName.left(FileName.size() - suffix.size() - 1);
    const QString numbered = stem + QStringLiteral(" (%1)").arg(N);
    return suffix.isEmpty() ? numbered : numbered + QLatin1Char('.') + suffix;
}

int ExportMessagesAsText(Tdm& Module, const std::vector<int>& Ids, const QString& FileName, QString& Error)
{
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly)) {
        Error = file.errorString();
        return -1;
    }
    int written = 0;
    for (int id : Ids) {
        TStoredMessage message;
        if (id <= 0 || !ReadStoredMessage(Module, id, message))
            continue;
        file.write(message.Bytes);
        file.write("\r\n", 2);
        ++written;
    }
    if (!file.commit()) {
        Error = file.errorString();
        return -1;
    }
    return written;
}

bool ExportMessagesAsEml(Tdm& Module, const std::vector<int>& Ids, const QString& FileName, QStringList& Written,
                         QString& Error)
{
    Written.clear();
    int next = 1;
    for (int id : Ids) {
        TStoredMessage message;
        if (id <= 0 || !ReadStoredMessage(Module, id, message))
            continue;
        QString taken;
        if (!writeNewFile(FileName, next, message.Bytes, taken, Error))
            return false;
        Written << taken;
    }
    return true;
}

}  // namespace mail
