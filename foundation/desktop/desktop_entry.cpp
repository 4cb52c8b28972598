// Writing desktop entries (see desktop_entry.h).
#include "foundation/desktop/desktop_entry.h"

#include "foundation/filesaving/file_saving.h"

#include <QDir>
#include <QFileInfo>

// Turns finished entry text into a file in three steps, and a step that fails sets error and skips
// the rest.
bool WriteDesktopEntry(const QString& path, const QString& programPath, const QString& text, QString& error)
{
    // A line break in the name would end its line in the entry and let the remainder be read as
    // another key.
    for (const QChar c : programPath)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            error = QStringLiteral("The program's file name cannot be written into a desktop entry.");
            return false;
        }
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        error = QStringLiteral("Cannot create the folder of %1.").arg(path);
        return false;
    }
    const FileSaveResult saved = writeFileAtomically(path, text.toUtf8());
    if (!saved.saved())
        error = QStringLiteral("Cannot write %1: %2").arg(path, saved.reason);
    return saved.saved();
}
