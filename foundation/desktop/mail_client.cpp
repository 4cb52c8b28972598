// Default mail client registration through a desktop entry and xdg-mime (see
// mail_client.h). xdg-mime runs with an argument list, never through a shell.
#include "foundation/desktop/mail_client.h"

#include "foundation/desktop/desktop_entry.h"
#include "foundation/desktop/desktop_open.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace {

// Writes a desktop entry for mailto links and then has xdg-mime make it the handler. The check
// goes the other way: it asks xdg-mime for the current handler, then compares the file on disk
// with freshly built text. MailDesktopEntryText therefore defines what counts as registered, and
// changing its wording makes existing registrations read as not ours. The Exec quoting and the
// icon line also serve the autostart entry.
const char* const mailtoType = "x-scheme-handler/mailto";

} // namespace

QString MailDesktopEntryName()
{
    return QStringLiteral("zentavo-mail.desktop");
}

QString MailDesktopEntryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/applications/") +
           MailDesktopEntryName();
}

QString QuoteDesktopExecArgument(const QString& argument)
{
    QString quoted;
    // Two escaping layers are applied in one pass. A dollar sign comes out behind two backslashes,
    // and a backslash comes out as four: three added here and the character itself. A percent sign
    // is doubled because a single one starts a field code such as %u.
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$'))
            quoted += QStringLiteral("\\\\");  // the quoting escape, itself escaped by the value rules
        if (c == QLatin1Char('\\'))
            quoted += QStringLiteral("\\\\\\");  // quoting doubles it, the value rules double it again
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString DesktopEntryIconLine(const QString& programPath)
{
    // The build writes the program's icon beside it as "<program>.png".
    const QFileInfo program(programPath);
    QString value = program.absolutePath() + QLatin1Char('/') + program.completeBaseName() + QStringLiteral(".png");
    // Backslashes go first; done after the line breaks, this step would double the backslash of
    // each "\n" as well.
    value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    value.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return QStringLiteral("Icon=") + value + QLatin1Char('\n');
}

QString MailDesktopEntryText(const QString& programPath)
{
    // arg() fills only %1, and %u stays for the desktop to replace with the link. The icon line is
    // joined on afterwards, so percent signs in its path are left alone.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Velm Zentavo\n"
                          "Comment=Compose a message with Zentavo\n"
                          "Exec=%1 -compose %u\n"
                          "MimeType=x-scheme-handler/mailto;\n"
                          "NoDisplay=true\n"
                          "Terminal=false\n")
               .arg(QuoteDesktopExecArgument(programPath)) +
           DesktopEntryIconLine(programPath);
}

bool IsDefaultMailClient(const QString& programPath)
{
    QString output, error;
    if (!RunXdgMime({QStringLiteral("query"), QStringLiteral("default"), QLatin1String(mailtoType)}, output, error))
        return false;
    if (output != MailDesktopEntryName())
        return false;
    QFile entry(MailDesktopEntryPath());
    if (!entry.open(QIODevice::ReadOnly))
        return false;
    // The handler's name does not tell which program file the entry starts, so the whole text is
    // compared.
    return QString::fromUtf8(entry.readAll()) == MailDesktopEntryText(programPath);
}

bool RegisterDefaultMailClient(const QString& programPath, QString& error)
{
    // The entry is written first, so that xdg-mime is not pointed at a missing file. If xdg-mime
    // then fails, the entry stays on disk.
    if (!WriteDesktopEntry(MailDesktopEntryPath(), programPath, MailDesktopEntryText(programPath), error))
        return false;
    QString output;
    return RunXdgMime({QStringLiteral("default"), MailDesktopEntryName(), QLatin1String(mailtoType)}, output, error);
}

bool IsRunningAsRoot()
{
    return ::geteuid() == 0;
}
