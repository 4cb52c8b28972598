// The Files Explorer's file commands (see explorer_file_ops.h).
#include "tools/desktop/files/explorer_file_ops.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace {

// The data under this name starts with a line "cut" or "copy", followed by one URL per line.
// MakeFilesMimeData writes it and FilesOfMimeData reads it, so both have to use the same name.
const QString kCopiedFilesFormat = QStringLiteral("x-special/gnome-copied-files");

QString nameOf(const QString& Path)
{
    return QFileInfo(Path).fileName();
}

// exists() follows a link and answers false when the target is gone. Without the second test, a
// name held by such a link would pass for free.
bool entryExists(const QString& Path)
{
    // A dangling link is an entry too.
    return QFileInfo(Path).exists() || QFileInfo(Path).isSymLink();
}

// "name (copy).ext", "name (copy 2).ext", ... free in Folder.
QString copyName(const QString& Folder, const QString& Name, bool IsFolder)
{
    // A folder has no extension, so "v1.2" becomes "v1.2 (copy)". For a file the last dot counts:
    // "a.tar.gz" becomes "a.tar (copy).gz".
    const qsizetype dot = IsFolder ? -1 : Name.lastIndexOf(QLatin1Char('.'));
    // A dot at position 0 marks a hidden file, not an extension: ".profile" becomes ".profile
    // (copy)".
    const QString stem = dot > 0 ? Name.left(dot) : Name;
    const QString suffix = dot > 0 ? Name.mid(dot) : QString();
    for (int n = 1;; ++n) {
        const QString mark = n == 1 ? QStringLiteral(" (copy)") : QStringLiteral(" (copy %1)").arg(n);
        const QString candidate = stem + mark + suffix;
        if (!entryExists(QDir(Folder).filePath(candidate)))
            return candidate;
    }
}

// True when Folder is Path itself or lies anywhere below it; mind the order of the arguments.
bool isInside(const QString& Path, const QString& Folder)
{
    const QString path = QDir::cleanPath(QFileInfo(Path).absoluteFilePath());
    const QString folder = QDir::cleanPath(QFileInfo(Folder).absoluteFilePath());
    // The added slash keeps siblings apart: "/a/bc" starts with "/a/b" but not with "/a/b/".
    return folder == path || folder.startsWith(path + QLatin1Char('/'));
}

// The bytes of the files below Path (links not followed).
qint64 bytesBelow(const QString& Path)
{
    const QFileInfo info(Path);
    // A link adds nothing, because copyEntry makes a new link and reports no bytes for it.
    if (info.isSymLink() || !info.isDir())
        return info.isSymLink() ? 0 : info.size();
    qint64 total = 0;
    // These filters have to match those in copyEntry, or the total would cover other entries than
    // the copy does.
    const QFileInfoList children =
        QDir(Path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& child : children)
        total += bytesBelow(child.absoluteFilePath());
    return total;
}

// One copy run: the bytes so far, and whether the user stopped it.
struct TCopyRun {
    // Points at the caller's function, which has to outlive the run. The function may be empty, so
    // copyFile tests both the pointer and what it points to.
    const TCopyProgress* Progress = nullptr;
    // Runs on over all files of one paste and is not reset between them.
    qint64 Done = 0;
    // Stays 0 when there is no progress function.
    qint64 Total = 0;
    // Tells a stop by the user from a failure, since copyFile and copyEntry return false for both.
    bool Stopped = false;
};

// Bounds the memory used and sets how often progress is heard: a file of 3 MiB and 5 bytes gives
// four calls.
constexpr qint64 kCopyChunk = 1024 * 1024;

// Returns false either with *Error set or, after a stop, with Run.Stopped set and *Error
// untouched. Target is removed only once this call has created it; a file that was there before is
// left alone.
bool copyFile(const QString& Source, const QString& Target, TCopyRun& Run, QString* Error)
{
    QFile in(Source);
    QFile out(Target);
    // The source is opened first, so one that cannot be read leaves no empty target behind.
    if (!in.open(QIODevice::ReadOnly)) {
        *Error = QStringLiteral("\"%1\" could not be copied: %2").arg(Source, in.errorString());
        return false;
    }
    // NewOnly: a name that appeared meanwhile is not written over.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *Error = QStringLiteral("\"%1\" could not be copied: %2").arg(Source, out.errorString());
        return false;
    }
    QByteArray chunk;
    while (!in.atEnd()) {
        chunk = in.read(kCopyChunk);
        // A failed read need not bring the file to its end, so the loop is left here and the check
        // after it deals with the error.
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            break;
        // A short write, as on a full disk, counts as a failure too.
        if (out.write(chunk) != chunk.size()) {
            *Error = QStringLiteral("\"%1\" could not be copied: %2").arg(Source, out.errorString());
            out.remove();
            return false;
        }
        Run.Done += chunk.size();
        if (Run.Progress && *Run.Progress && !(*Run.Progress)(Run.Done, Run.Total)) {
            Run.Stopped = true;
            out.remove();
            return false;
        }
    }
    if (in.error() != QFileDevice::NoError || !out.flush()) {
        *Error = QStringLiteral("\"%1\" could not be copied: %2").arg(Source, in.errorString());
        out.remove();
        return false;
    }
    out.close();
    QFile::setPermissions(Target, QFileInfo(Source).permissions());
    return true;
}

// Copies Source (a file or a whole folder) to Target, which does not exist.
// On failure what was made of Target is removed again.
bool copyEntry(const QString& Source, const QString& Target, TCopyRun& Run, QString* Error)
{
    const QFileInfo source(Source);
    // This comes before isDir(), which follows links: a link to a folder would otherwise be copied
    // as the folder's whole content, and a link to a parent would recurse.
    if (source.isSymLink()) {
        if (!QFile::link(source.symLinkTarget(), Target)) {
            *Error = QStringLiteral("\"%1\" could not be copied.").arg(Source);
            return false;
        }
        return true;
    }
    if (!source.isDir())
        return copyFile(Source, Target, Run, Error);
    // mkdir fails on a name that exists. Nothing is removed in that case, because the entry there
    // was not made by this call.
    if (!QDir().mkdir(Target)) {
        *Error = QStringLiteral("The folder \"%1\" could not be made.").arg(Target);
        return false;
    }
    // The list is read after Target was made, so Target must not lie below Source or it would turn
    // up among the children. PasteEntries rules that out with isInside.
    const QFileInfoList children =
        QDir(Source).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& child : children)
        if (!copyEntry(child.absoluteFilePath(), QDir(Target).filePath(child.fileName()), Run, Error)) {
            // This also runs after a stop. Each level removes its own folder on the way up, so
            // children copied earlier go as well.
            QDir(Target).removeRecursively();
            return false;
        }
    // Set last, because a folder without the write right would refuse its own children.
    QFile::setPermissions(Target, source.permissions());
    return true;
}

}  // namespace

// The name is trimmed only for the emptiness test; spaces around other characters stay part of it.
// Error may be null.
bool ValidEntryName(const QString& Name, QString* Error)
{
    auto fail = [Error](const QString& Message) {
        if (Error)
            *Error = Message;
        return false;
    };
    if (Name.trimmed().isEmpty())
        return fail(QStringLiteral("A file or folder needs a name."));
    if (Name == QLatin1String(".") || Name == QLatin1String(".."))
        return fail(QStringLiteral("\"%1\" cannot be used as a name.").arg(Name));
    // With a slash the name would be a path, and RenameEntry could move the entry out of its
    // folder.
    if (Name.contains(QLatin1Char('/')) || Name.contains(QChar(0)))
        return fail(QStringLiteral("A file or folder name cannot contain the character \"/\"."));
    return true;
}

QString MakeNewFolder(const QString& Parent, QString* Error)
{
    const QFileInfo parent(Parent);
    if (!parent.isDir()) {
        if (Error)
            *Error = QStringLiteral("The folder \"%1\" does not exist.").arg(Parent);
        return {};
    }
    QDir dir(parent.absoluteFilePath());
    // Tries "New Folder", then the numbers 2 to 9999, and takes the first free one.
    for (int n = 1; n < 10000; ++n) {
        const QString name = n == 1 ? QStringLiteral("New Folder") : QStringLiteral("New Folder (%1)").arg(n);
        if (entryExists(dir.filePath(name)))
            continue;
        if (dir.mkdir(name))
            return dir.filePath(name);
        // Taken names were skipped above, so another number would hardly help when mkdir fails.
        break;
    }
    if (Error)
        *Error = QStringLiteral("A new folder could not be made in \"%1\": you may not have the right to change it.")
                     .arg(Parent);
    return {};
}

// All checks come before the rename, so a refusal leaves the disk as it was. Renaming an entry to
// its present name is refused as taken. Error must be given; NewPath may be null and is set only
// on success.
bool RenameEntry(const QString& Path, const QString& NewName, QString* NewPath, QString* Error)
{
    if (!ValidEntryName(NewName, Error))
        return false;
    const QFileInfo info(Path);
    if (!entryExists(Path)) {
        *Error = QStringLiteral("\"%1\" does not exist any more.").arg(Path);
        return false;
    }
    const QString target = info.dir().filePath(NewName);
    if (entryExists(target)) {
        *Error = QStringLiteral("A file or folder named \"%1\" exists already in this folder.").arg(NewName);
        return false;
    }
    if (!QDir().rename(info.absoluteFilePath(), target)) {
        *Error = QStringLiteral("\"%1\" could not be renamed: you may not have the right to change its folder.")
                     .arg(info.fileName());
        return false;
    }
    if (NewPath)
        *NewPath = target;
    return true;
}

// Each source is handled by itself: a refusal or failure adds a message and the loop goes on. Only
// a stop by the user ends it early.
TFileOpResult PasteEntries(const QStringList& Sources, const QString& Folder, bool Move, const TCopyProgress& Progress)
{
    TFileOpResult result;
    TCopyRun run;
    run.Progress = &Progress;
    // Summing walks through every folder, so it is done only when somebody listens. Sources that
    // are refused later are counted too.
    if (Progress)
        for (const QString& source : Sources)
            run.Total += bytesBelow(source);
    const QFileInfo folder(Folder);
    if (!folder.isDir()) {
        result.Errors << QStringLiteral("The folder \"%1\" does not exist.").arg(Folder);
        return result;
    }
    const QDir target(folder.absoluteFilePath());
    for (const QString& source : Sources) {
        if (run.Stopped)
            break;
        const QFileInfo info(source);
        if (!entryExists(source)) {
            result.Errors << QStringLiteral("\"%1\" does not exist any more.").arg(source);
            continue;
        }
        const bool sameFolder = QDir::cleanPath(info.absolutePath()) == QDir::cleanPath(target.absolutePath());
        // Such an entry appears in neither Done nor Errors.
        if (Move && sameFolder)
            continue;  // already there
        // A link to a folder is let through, since only the link itself is moved or copied.
        if (info.isDir() && !info.isSymLink() && isInside(source, target.absolutePath())) {
            result.Errors << QStringLiteral("The folder \"%1\" cannot be put inside itself.").arg(info.fileName());
            continue;
        }
        QString name = info.fileName();
        // A source listed twice gets two names, because the first copy already exists when the
        // second name is sought.
        if (!Move && sameFolder)
            name = copyName(target.absolutePath(), name, info.isDir());
        const QString destination = target.filePath(name);
        // copyEntry needs a destination that does not exist, and this check provides for it.
        if (entryExists(destination)) {
            result.Errors << QStringLiteral("A file or folder named \"%1\" exists already in \"%2\"; it was left as it is.")
                                 .arg(name, target.absolutePath());
            continue;
        }
        QString error;
        if (Move) {
            // A move that succeeds here adds nothing to run.Done, so progress is not called for
            // it.
            if (QDir().rename(info.absoluteFilePath(), destination)) {
                result.Done << destination;
                continue;
            }
            // Another disk: copy, then remove the source once all of it arrived.
            if (!copyEntry(info.absoluteFilePath(), destination, run, &error)) {
                // After a stop there is no message to pass on; Cancelled reports it instead.
                if (!run.Stopped)
                    result.Errors << error;
                continue;
            }
            // A link to a folder needs QFile::remove, because removeRecursively would work on the
            // contents of the folder it points to.
            const bool removed = info.isDir() && !info.isSymLink() ? QDir(info.absoluteFilePath()).removeRecursively()
                                                                  : QFile::remove(info.absoluteFilePath());
            if (!removed)
                result.Errors << QStringLiteral("\"%1\" was copied but could not be removed from its folder.")
                                     .arg(info.fileName());
            // The copy is complete even when the source could not be removed, so the entry can
            // stand in both Done and Errors.
            result.Done << destination;
            continue;
        }
        if (!copyEntry(info.absoluteFilePath(), destination, run, &error)) {
            if (!run.Stopped)
                result.Errors << error;
            continue;
        }
        result.Done << destination;
    }
    result.Cancelled = run.Stopped;
    return result;
}

// Done receives the old paths, not the places in the trash. A path that fails does not keep the
// ones after it from being tried.
TFileOpResult TrashEntries(const QStringList& Paths)
{
    TFileOpResult result;
    for (const QString& path : Paths) {
        if (!entryExists(path)) {
            result.Errors << QStringLiteral("\"%1\" does not exist any more.").arg(path);
            continue;
        }
        if (QFile::moveToTrash(path))
            result.Done << path;
        else
            result.Errors << QStringLiteral("\"%1\" could not be moved to the trash: you may not have the right to "
                                            "change its folder.")
                                 .arg(nameOf(path));
    }
    return result;
}

QMimeData* MakeFilesMimeData(const QStringList& Paths, bool Cut)
{
    auto* data = new QMimeData;
    QList<QUrl> urls;
    QByteArray marked = Cut ? QByteArray("cut") : QByteArray("copy");
    for (const QString& path : Paths) {
        const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
        urls << url;
        // The line break goes before each URL, so none trails at the end. Encoding turns a line
        // break within a name into %0A, which keeps one URL to a line.
        marked += '\n' + url.toEncoded();
    }
    data->setUrls(urls);
    data->setData(kCopiedFilesFormat, marked);
    return data;
}

// The paths come from the URL list alone; the mark only decides *Cut. That is set to false first,
// so null data or a list without a mark reads as a copy.
QStringList FilesOfMimeData(const QMimeData* Data, bool* Cut)
{
    if (Cut)
        *Cut = false;
    QStringList files;
    if (!Data)
        return files;
    if (Data->hasFormat(kCopiedFilesFormat)) {
        const QList<QByteArray> lines = Data->data(kCopiedFilesFormat).split('\n');
        if (!lines.isEmpty() && Cut)
            *Cut = lines.first().trimmed() == "cut";
    }
    // URLs that are not local are dropped, because the file commands work on paths.
    for (const QUrl& url : Data->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    return files;
}
