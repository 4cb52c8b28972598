// Launching links, files and phone numbers; see link_launcher.h.
#include "foundation/launch/link_launcher.h"

#include "foundation/dialogs/dyna_mess.h"
#include "foundation/launch/help_launcher.h"
#include "foundation/launch/launch_host.h"
#include "foundation/launch/launch_switches.h"
#include "foundation/utils/text_utils.h"
#include "foundation/utils/web_texts.h"
#include "foundation/desktop/desktop_open.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <sys/stat.h>

namespace {

const QString launchQuestion = QStringLiteral("Are you sure you want to launch this hyperlink?");
const QString mailQuestion =
    QStringLiteral("Are you sure you want to launch the default Mail client with this Mail address?");
const QString fileQuestion = QStringLiteral("Are you sure you want to open this file/folder?");
const QString dialQuestion = QStringLiteral("Are you sure you want to dial this number?");
const QString noDialer = QStringLiteral("Dialling phone numbers is not available on this system.");

// Addresses of the program's own items and remote file links: no program
// outside handles them, so they are never handed to the desktop.
const char* const internalPrefixes[] = {"plennick://", "contact://",  "calendar://",    "task://",
                                        "note://",     "mindscape://", "planner://",     "journal://",
                                        "emailmess://", "urlbookmark://", "dialer://",   "file://"};

// Schemes that a web address may carry without "://".
const char* const colonSchemes[] = {"mailto:", "news:", "telnet:", "wais:"};

bool startsWithAny(const QString& text, const auto& prefixes)
{
    for (const char* prefix : prefixes)
        if (text.startsWith(QLatin1String(prefix), Qt::CaseInsensitive))
            return true;
    return false;
}

// Asks Question about Subject with "&Launch" / "&Cancel" (or yesCaption); a
// tick on "Don't show this again." goes to the switch through its setter.
bool confirm(bool (*get)(), void (*set)(bool), const QString& subject, const QString& question,
             const QString& yesCaption = QStringLiteral("&Launch"))
{
    bool showAgain = get();
    const int answer = DynaMessCustom2DontShow(showAgain, mkConfirmation,
                                               subject + QStringLiteral("\n\n") + question, QString(), yesCaption,
                                               QStringLiteral("&Cancel"));
    if (showAgain != get())
        set(showAgain);
    return answer == mrYesSlot;
}

void openOutside(const QString& target)
{
    QString error;
    DesktopOpen(target, error);  // web and mail failures pass silently
}

void launchWebAddress(QString link, bool noOwnBrowser)
{
    if (startsWithAny(link, internalPrefixes))
        return;
    if (AskBeforeLaunchingURL() &&
        !confirm(&AskBeforeLaunchingURL, &SetAskBeforeLaunchingURL, link, launchQuestion))
        return;
    if (!link.contains(QStringLiteral("://")) && !startsWithAny(link, colonSchemes))
        link.prepend(QStringLiteral("http://"));
    if (LaunchURLsInOwnBrowser() && !noOwnBrowser) {
        TLaunchHost* host = LaunchHost();
        if (host && host->OpenInOwnBrowser(link))
            return;
    }
    openOutside(link);
}

void launchMailAddress(QString link)
{
    if (AskBeforeLaunchingMail() &&
        !confirm(&AskBeforeLaunchingMail, &SetAskBeforeLaunchingMail, link, mailQuestion))
        return;
    if (!link.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive))
        link.prepend(QStringLiteral("mailto:"));
    openOutside(link);
}

// Closes the opening progress window however the switch ends.
class OpenProgressGuard {
public:
    explicit OpenProgressGuard(TLaunchHost* host) : host_(host) {}
    ~OpenProgressGuard() { host_->CloseOpenProgress(); }
    OpenProgressGuard(const OpenProgressGuard&) = delete;
    OpenProgressGuard& operator=(const OpenProgressGuard&) = delete;

private:
    TLaunchHost* host_;
};

void switchDatabase(TLaunchHost* host, const QString& link, const QString& path)
{
    const QFileInfo file(path);
    if (!file.isFile())
        return;
    const QString open = host->CurrentDatabaseFile();
    // Database files are matched by their canonical path, case-sensitively.
    if (!open.isEmpty() && QFileInfo(open).canonicalFilePath() == file.canonicalFilePath())
        return;
    // Its own question names both databases; the file switch does not skip it.
    if (!host->ConfirmDatabaseLink(path))
        return;
    host->ShowOpenProgress(QStringLiteral("Opening ... ") + link, 78, 0);
    OpenProgressGuard guard(host);
    host->CloseDatabase();
    if (host->OpenDatabaseFile(path))
        host->RememberDatabaseFile(path);
    else
        host->CloseDatabase();
}

void launchFile(const QString& link)
{
    const QString path = QFileInfo(link).absoluteFilePath();
    const QString suffix = QFileInfo(link).suffix().toLower();
    if (RefuseProgramLink(link))
        return;
    TLaunchHost* host = LaunchHost();
    if (suffix == QLatin1String("zt3")) {
        if (host)
            switchDatabase(host, link, path);
        return;
    }
    if (!ConfirmFileLink(link))
        return;
    if (suffix == QLatin1String("ztn")) {
        if (host)
            host->OpenLink(QStringLiteral("ztnote://") + link, true);
        return;
    }
    int code = DesktopOpenFailureCode(path);
    if (code == 0) {
        QString error;
        if (!DesktopOpen(path, error))
            code = -1;  // no code of the table: the message carries no text
    }
    if (code != 0)
        DynaMessOK(mkError, link + QLatin1Char('\n') + ShellOpenErrorText(code));
}

} // namespace

void LaunchUrl(const QString& Link)
{
    LaunchLink(Link, false);
}

void LaunchLink(const QString& Link, bool NoOwnBrowser)
{
    if (Link.trimmed().isEmpty())
        return;
    QString link = Link;
    const QString helpPrefix = QStringLiteral("zthelp://");
    if (link.contains(helpPrefix)) {
        ShowHelpTopic(link.remove(link.indexOf(helpPrefix), helpPrefix.size()));
        return;
    }
    if (link.toLower().contains(QStringLiteral("file:///")))
        link = FileUrlToPath(link);
    if (IsURL(link))
        launchWebAddress(link, NoOwnBrowser);
    else if (IsEmailAddress(link))
        launchMailAddress(link);
    else
        launchFile(link);
}

bool ConfirmFileLink(const QString& Link)
{
    return !AskBeforeLaunchingFile() ||
           confirm(&AskBeforeLaunchingFile, &SetAskBeforeLaunchingFile, Link, fileQuestion);
}

bool DdeOpenUrl(const QString& /*Service*/, const QString& /*URL*/)
{
    return false;
}

QString GetBrowserURL(const QString& BrowserName)
{
    if (BrowserName != QLatin1String("ztBrowser"))
        return {};
    TLaunchHost* host = LaunchHost();
    return host ? host->OwnBrowserURL() : QString();
}

void DialPhoneNumber(const QString& Number)
{
    QString subject = Number;
    QString target;
    QString scheme;
    if (UseSystemDefaultDialer()) {
        scheme = QStringLiteral("tel");
        target = QStringLiteral("tel:") + QString(Number).remove(QRegularExpression(QStringLiteral("\\s")));
    } else {
        scheme = QStringLiteral("callto");
        if (!subject.startsWith(QStringLiteral("callto://"), Qt::CaseInsensitive))
            subject.prepend(QStringLiteral("callto://"));
        target = subject;
    }
    if (DesktopDefaultHandler(QStringLiteral("x-scheme-handler/") + scheme).isEmpty()) {
        DynaMessOK(mkError, noDialer);
        return;
    }
    if (AskBeforeStartingDialer() &&
        !confirm(&AskBeforeStartingDialer, &SetAskBeforeStartingDialer, subject, dialQuestion,
                 QStringLiteral("&Start Dialer")))
        return;
    QString error;
    if (!DesktopOpen(target, error))
        DynaMessOK(mkError, noDialer);
}

bool RunProgramWithArgs(const QString& Program, const QString& Args)
{
    QStringList arguments;
    QString argument;
    for (int pos = ParseNextParam(Args, 1, argument); !argument.isEmpty(); pos = ParseNextParam(Args, pos, argument))
        arguments << argument;
    return QProcess::startDetached(Program, arguments);
}

QString ShellOpenErrorText(int Code)
{
    switch (Code) {
    case 0: return QStringLiteral("The operating system is out of memory or resources.");
    case 2: return QStringLiteral("The specified file was not found.");
    case 3: return QStringLiteral("The specified path was not found.");
    case 5: return QStringLiteral("The operating system denied access to the specified file.");
    case 8: return QStringLiteral("There was not enough memory to complete the operation.");
    case 11: return QStringLiteral("The .EXE file is invalid (non-Win32 .EXE or error in .EXE image).");
    case 26:
        return QStringLiteral("A sharing violation occurred. Make sure the file is not already open or locked by "
                              "another appliction.");
    case 27: return QStringLiteral("The filename association is incomplete or invalid.");
    case 28: return QStringLiteral("The DDE transaction could not be completed because the request timed out.");
    case 29: return QStringLiteral("The DDE transaction failed.");
    case 30:
        return QStringLiteral("The DDE transaction could not be completed because other DDE transactions were being "
                              "processed.");
    case 31: return QStringLiteral("There is no application associated with the given filename extension.");
    case 32: return QStringLiteral("The specified dynamic-link library was not found.");
    default: return {};
    }
}

int DesktopOpenFailureCode(const QString& Path)
{
    const QFileInfo info(Path);
    if (!info.exists())
        return QFileInfo(info.absolutePath()).isDir() ? 2 : 3;
    if (!info.isReadable() || (info.isDir() && !info.isExecutable()))
        return 5;
    if (DesktopDefaultHandler(DesktopFileType(info.absoluteFilePath())).isEmpty())
        return 31;
    return 0;
}

bool RefuseProgramLink(const QString& Link)
{
    QString link = Link.trimmed();
    if (link.toLower().contains(QStringLiteral("file:///")))
        link = FileUrlToPath(link);
    if (link.isEmpty() || IsURL(link) || IsEmailAddress(link))
        return false;
    const QString suffix = QFileInfo(link).suffix().toLower();
    if (suffix == QLatin1String("ztn") || suffix == QLatin1String("zt3") ||
        !IsProgramFile(QFileInfo(link).absoluteFilePath()))
        return false;
    DynaMessOK(mkError, QStringLiteral("\"%1\" is a program, a script or a desktop entry.\n"
                                       "Links never start programs, so it was not opened.")
                            .arg(link));
    return true;
}

bool IsProgramFile(const QString& Path)
{
    const QFileInfo info(Path);
    const QString target = info.canonicalFilePath();
    if (target.isEmpty() || info.isDir())
        return false;
    struct stat status {};
    if (::stat(QFile::encodeName(target).constData(), &status) != 0)
        return false;
    if (!S_ISREG(status.st_mode))
        return false;
    if (status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH))
        return true;
    if (QFileInfo(target).suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0 ||
        info.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0)
        return true;
    QFile file(target);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray start = file.read(64);
        if (start.startsWith("#!") || start.startsWith("[Desktop Entry]") || start.startsWith("\x7F" "ELF"))
            return true;
    }
    static const char* const programTypes[] = {"application/x-executable", "application/x-sharedlib",
                                               "application/x-shellscript", "application/x-desktop",
                                               "application/x-ms-dos-executable", "application/x-msdownload"};
    const QMimeType type = QMimeDatabase().mimeTypeForFile(target);
    for (const char* programType : programTypes)
        if (type.inherits(QLatin1String(programType)))
            return true;
    return false;
}
