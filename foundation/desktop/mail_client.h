// The per-user default mail client of the desktop: a desktop entry
// "zentavo-mail.desktop" in $XDG_DATA_HOME/applications that starts the program
// with "-compose" and the mailto link, registered for x-scheme-handler/mailto
// with xdg-mime. No administrator is needed for any of it.
#pragma once

#include <QString>

// The desktop entry's file name and its full path.
QString MailDesktopEntryName();
QString MailDesktopEntryPath();

// The text of the desktop entry for the program file programPath.
QString MailDesktopEntryText(const QString& programPath);

// The "Icon=" line of the program's desktop entries: the program's icon the
// build writes beside the program file ("<folder>/<program>.png").
QString DesktopEntryIconLine(const QString& programPath);

// programPath quoted for an Exec line (and escaped for the entry's value rules).
QString QuoteDesktopExecArgument(const QString& argument);

// True when xdg-mime names our entry as the mailto handler and the entry on
// disk is the one for programPath.
bool IsDefaultMailClient(const QString& programPath);

// Writes the entry (atomically) and makes it the mailto handler. False with
// error when the entry cannot be written or xdg-mime fails or is missing.
bool RegisterDefaultMailClient(const QString& programPath, QString& error);

// True when the process runs as root.
bool IsRunningAsRoot();
