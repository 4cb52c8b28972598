// Writing a whole file atomically: the bytes go to a temporary file beside
// it, which replaces the old file by a rename only when every byte reached
// the disk. Every part of the program that saves a file whole (lists, desktop
// entries, pictures, documents, the program with a book) saves through here,
// so a write cut short by a full disk or a size limit never takes the old
// file's place. Qt Core only, so that foundation/, platform/ and the programs
// can all use it.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <initializer_list>

// How a save ended.
struct FileSaveResult {
    enum Step {
        Saved,      // the new file is in place
        Opening,    // the temporary file could not be made (a folder missing or in the way, no right to write)
        Writing,    // a write failed or was cut short
        Committing  // the temporary file could not replace the old one
    };
    Step step = Saved;
    // Why the save failed: Qt's own text, or "the file was not written
    // completely" when Qt has none (a write cut short leaves no error).
    QString reason;
    // True when reason is that fallback text.
    bool cutShort = false;

    bool saved() const { return step == Saved; }
};

// Writes the parts one after another as the whole new contents of path. The
// writes are unbuffered and each one's count is checked, so a write cut
// short shows at once. On any failure the old file stays as it was and no
// temporary file is left.
FileSaveResult writeFileAtomically(const QString& path, std::initializer_list<QByteArrayView> parts);
inline FileSaveResult writeFileAtomically(const QString& path, QByteArrayView bytes)
{
    return writeFileAtomically(path, {bytes});
}

// writeFileAtomically with the failure as one message in *error (when
// given): Cannot write "<path>": <reason>.
bool saveFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);
