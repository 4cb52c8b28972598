// Where the program finds and keeps its files. The program folder is the
// folder of the executable. Settings files go beside the program when that
// folder is writable (the portable build), else to $XDG_CONFIG_HOME/Zentavo;
// other files the program writes go beside it or to $XDG_DATA_HOME/Zentavo.
// ZENTAVO_HOME, when set, takes the place of both. Per-user state that is not a
// settings file of the program (the key store) lives in the user's config
// folder, and sockets and locks in a private runtime folder.
#pragma once

#include <QString>

// The executable's folder, or the folder given to SetProgramFolder. No trailing slash.
QString ProgramFolder();

// Makes start-up code run by another binary (a test host) use folder as the
// program folder; an empty text goes back to the executable's folder.
void SetProgramFolder(const QString& folder);

// A file below the program folder; parts are joined with "/".
QString ProgramFile(const QString& relativePath);

// The folder of the settings files ("ZentavoSettings.ini", "DatabaseStates.ini").
// Created (mode 0700) when it is the per-user folder and missing.
QString SettingsFolder();
QString SettingsFile(const QString& fileName);
// The program's own settings file, SettingsFile("ZentavoSettings.ini").
QString MainSettingsFile();

// The folder of the other files the program writes beside itself.
QString DataFolder();

// The per-user configuration folder: ZENTAVO_HOME or $XDG_CONFIG_HOME/Zentavo.
// Created (mode 0700) when missing.
QString UserConfigFolder();

// A folder only this user can enter, for sockets and locks: $XDG_RUNTIME_DIR
// when it is set, or a folder of our own under the temporary folder. Empty
// with error set when no such folder can be had (wrong owner, open modes,
// a symbolic link, or creation failed).
QString PrivateRuntimeFolder(QString& error);

// Creates folder (and parents) when missing and makes sure it belongs to this
// user with mode 0700 and is no symbolic link. False with error otherwise.
bool EnsurePrivateFolder(const QString& folder, QString& error);
