// Handing things to the desktop: files, folders and links go to the user's
// chosen program through xdg-open, started with the target as its one
// argument (never through a shell), and the desktop's associations are read
// with xdg-mime. The mail client registration (mail_client.h) and the
// launching layer (foundation/launch) build on these calls.
#pragma once

#include <QString>
#include <QStringList>

// Runs xdg-mime with arguments and waits for it (15 s at most). True with its
// trimmed standard output when it ran and succeeded; false with error when it
// is missing, did not finish or failed.
bool RunXdgMime(const QStringList& arguments, QString& output, QString& error);

// The MIME type the desktop gives the file at path ("image/png"), without
// parameters; empty when it cannot tell.
QString DesktopFileType(const QString& path);

// The desktop entry ("viewer.desktop") that opens mimeType
// ("x-scheme-handler/tel" for links of a scheme); empty when none is set.
QString DesktopDefaultHandler(const QString& mimeType);

// Starts xdg-open with target as its only argument and does not wait for it.
// A target that starts with "-" would read as an option and is refused. False
// with error when xdg-open is missing or cannot be started.
bool DesktopOpen(const QString& target, QString& error);

// The user's desktop folder (XDG user folders; $HOME/Desktop when none is set).
QString DesktopFolder();
