// Starting the program with the desktop: an XDG autostart entry
// "zentavo.desktop" in the user's autostart folder ($XDG_CONFIG_HOME/autostart)
// that runs the program file. With ZENTAVO_HOME set (a private home, as tests
// and the scripted driver use) the entry goes to $ZENTAVO_HOME/autostart
// instead, so such runs never change the user's desktop session. Writing it is the "start with the system"
// option; removing it switches that off.
#pragma once

#include <QString>

// The entry's full path.
QString AutostartEntryPath();
// The text of the entry for the program file programPath (its Exec line
// quoted as the mail-client entry's is).
QString AutostartEntryText(const QString& programPath);
// Writes the entry (atomically) when on, removes it when off. False with
// error when that fails.
bool SetAutostart(bool on, const QString& programPath, QString& error);
