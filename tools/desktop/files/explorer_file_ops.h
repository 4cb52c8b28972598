// The Files Explorer's file commands on disk: a new folder, renaming, copy
// and move (paste), and deleting to the desktop's trash; and the files the
// desktop clipboard holds. Every path comes from the user and goes to the
// file system calls as it is: no command line, no shell.
//
// No command overwrites: a name that exists is refused (or, when pasting a
// copy into the folder it came from, the copy gets a name of its own), so
// nothing is lost. A move that has to copy (another disk) removes the
// source only after every byte arrived. The messages are for the user.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QMimeData;

struct TFileOpResult {
    QStringList Done;   // the new paths (or, for the trash, the paths removed)
    QStringList Errors; // one message per entry that failed
    bool Cancelled = false; // the user stopped the copy
    bool Ok() const { return Errors.isEmpty(); }
    // The errors as one message.
    QString Message() const { return Errors.join(QLatin1Char('\n')); }
};

// A folder "New Folder" in Parent ("New Folder (2)" and so on when taken).
// Its path, or empty with *Error.
QString MakeNewFolder(const QString& Parent, QString* Error);

// Whether Name can name an entry: not empty, not "." or "..", no "/" and
// no zero character. *Error says why not.
bool ValidEntryName(const QString& Name, QString* Error);

// Renames Path to NewName in its folder. False with *Error when the name is
// not valid, an entry of that name exists, or the system refuses.
bool RenameEntry(const QString& Path, const QString& NewName, QString* NewPath, QString* Error);

// Told how many of the bytes to copy have arrived (Done of Total); answers
// False to stop the copy.
using TCopyProgress = std::function<bool(qint64 Done, qint64 Total)>;

// Copies (Move false) or moves Sources into Folder. A name that exists in
// Folder is refused for that entry, except that a copy into the folder it
// came from is named "name (copy)", "name (copy 2)", ... A folder is never
// put inside itself. Progress, when given, hears of every megabyte copied;
// when it stops the copy, the entry being copied is removed again, its
// source stays, and the entries after it are not touched.
TFileOpResult PasteEntries(const QStringList& Sources, const QString& Folder, bool Move,
                           const TCopyProgress& Progress = {});

// Moves Paths to the desktop's trash.
TFileOpResult TrashEntries(const QStringList& Paths);

// The desktop clipboard's files: a file list (text/uri-list) and the
// file managers' mark of cut or copied files.
QMimeData* MakeFilesMimeData(const QStringList& Paths, bool Cut);
// The local files Data holds, *Cut telling whether they were cut.
QStringList FilesOfMimeData(const QMimeData* Data, bool* Cut);
