// Desktop shortcuts to items; see desktop_shortcut.h.
#include "foundation/launch/desktop_shortcut.h"

#include "foundation/controls/program_resources.h"
#include "foundation/filesaving/file_saving.h"
#include "foundation/utils/text_utils.h"
#include "foundation/desktop/desktop_open.h"
#include "foundation/desktop/mail_client.h"
#include "foundation/folders/folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Builds a desktop entry for an item from its link and title. CreateItemDesktopShortcut leads: it
// splits the text, cleans the title, refuses control characters, makes sure the icon file exists,
// then saves the entry and marks it executable. The first step that fails sets error and ends the
// work, so no entry is written without its icon. Link, title and entry text are worked out by
// functions that touch no files.
bool hasControlCharacters(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    return false;
}

// A plain string value of a desktop entry: backslashes escaped.
QString entryValue(const QString& text)
{
    return QString(text).replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
}

// Writes bytes to path atomically; on failure the old file stays and error says why.
bool saveWhole(const QString& path, const QByteArray& bytes, QString& error)
{
    const FileSaveResult saved = writeFileAtomically(path, bytes);
    if (!saved.saved())
        error = QStringLiteral("Cannot write %1: %2").arg(path, saved.reason);
    return saved.saved();
}

// The icon's picture in the data folder, written from the resources on first use.
QString iconFile(int index, QString& error)
{
    const QString path = DataFolder() + QStringLiteral("/Icons/zentavo-item-%1.png").arg(index, 2, 10, QLatin1Char('0'));
    // A file already there is taken without a look inside, which is why the picture is written
    // atomically: a half-written one would be used from then on.
    if (QFileInfo::exists(path))
        return path;
    const QByteArray picture = FindProgramResource(QStringLiteral("ICON"), ShortcutIconResourceName(index));
    if (picture.isEmpty()) {
        error = QStringLiteral("The program has no picture %1.").arg(ShortcutIconResourceName(index));
        return {};
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        error = QStringLiteral("Cannot create the folder of %1.").arg(path);
        return {};
    }
    if (!saveWhole(path, picture, error))
        return {};
    return path;
}

} // namespace

int ShortcutIconIndex(const QString& Link)
{
    static const struct {
        const char* text;
        int index;
    } icons[] = {{"financesheet://", 19}, {"financetrans://", 9}, {"planner://", 16}, {"mindscapeblock://", 14},
                 {"journal://", 11},      {"emailer://", 13},     {"resource://", 18}, {"urlbookmark://", 12},
                 {"calendar://", 7},      {"contact://", 8},      {"task://", 20},    {"plennick://", 15}};
    for (const auto& icon : icons)
        if (Link.contains(QLatin1String(icon.text)))
            return icon.index;
    return 4;
}

QString ShortcutIconResourceName(int Index)
{
    return NumberedResourceName(QStringLiteral("ITEMICON_"), Index);
}

QString ShortcutTitle(const QString& Text)
{
    QString title;
    for (const QChar c : RemoveFileNameChars(Text.trimmed()))
        if (c.unicode() >= 0x20 && c.unicode() != 0x7F)
            title += c;
    // Trimmed again because dropping characters can bare a blank at either end: "/ Plan" becomes "
    // Plan" and then "Plan".
    title = title.trimmed();
    if (title.isEmpty() || title == QLatin1String(".") || title == QLatin1String(".."))
        return QStringLiteral("Shortcut to Zentavo Item");
    return title;
}

QString DesktopShortcutText(const QString& Title, const QString& Link, const QString& DatabaseFile,
                            const QString& ProgramPath, const QString& IconPath)
{
    QString exec = QuoteDesktopExecArgument(ProgramPath);
    // Without a link the database file is left out as well, and the entry just starts the program.
    if (!Link.isEmpty())
        exec += QLatin1Char(' ') + QuoteDesktopExecArgument(DatabaseFile) + QStringLiteral(" -go ") +
                QuoteDesktopExecArgument(Link);
    // One arg call fills all three places at once; chained calls would take a "%2" or "%20" inside
    // a title or link for a place to fill. exec goes in without entryValue, since its quoting
    // already includes the escaping of backslashes.
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Version=1.0\n"
                                  "Name=%1\n"
                                  "Exec=%2\n"
                                  "Path=%3\n")
                       .arg(entryValue(Title), exec, entryValue(QFileInfo(ProgramPath).absolutePath()));
    if (!IconPath.isEmpty())
        text += QStringLiteral("Icon=%1\n").arg(entryValue(IconPath));
    text += QStringLiteral("Terminal=false\n");
    return text;
}

bool CreateItemDesktopShortcut(const QString& LinkAndTitle, const QString& DatabaseFile, QString& error)
{
    const qsizetype blank = LinkAndTitle.indexOf(QLatin1Char(' '));
    const QString link = blank < 0 ? LinkAndTitle : LinkAndTitle.left(blank);
    const QString title = ShortcutTitle(blank < 0 ? QString() : LinkAndTitle.mid(blank + 1));
    const QString program = QCoreApplication::applicationFilePath();
    // A line break in one of these would end its line in the entry and turn the rest into a key of
    // its own. The database file matters only with a link, as it is not written otherwise; the
    // title has already lost such characters.
    if (hasControlCharacters(link) || (!link.isEmpty() && hasControlCharacters(DatabaseFile)) ||
        hasControlCharacters(program)) {
        error = QStringLiteral("The item's link cannot be written into a desktop shortcut.");
        return false;
    }
    const QString icon = iconFile(ShortcutIconIndex(link), error);
    if (icon.isEmpty())
        return false;
    const QString folder = DesktopFolder();
    // mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("Cannot create the desktop folder %1.").arg(folder);
        return false;
    }
    // The title alone makes the file name, so a second item with the same title replaces the first
    // one's shortcut.
    const QString path = folder + QLatin1Char('/') + title + QStringLiteral(".desktop");
    const QByteArray text = DesktopShortcutText(title, link, DatabaseFile, program, icon).toUtf8();
    if (!saveWhole(path, text, error))
        return false;
    // Has to follow the save, which puts the new file in place; the owner's execute bit is added
    // to the permissions the file already has.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    return true;
}
