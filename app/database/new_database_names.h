// The names new database files are given: a converted database beside the
// old file, and the backup copy proposed for the open database. Both take
// the next free name, asking Exists (the file system unless a test gives
// its own).
#pragma once

#include <QString>

#include <functional>

// The old file's name with the extension ".zt3"; while that file exists,
// the name without extension followed by " (2).zt3", " (3).zt3" and so on.
QString ConvertedDatabaseFileName(const QString& OldFileName,
                                  const std::function<bool(const QString&)>& Exists = {});

// The file a backup of DatabaseFileName is proposed under, in Folder: the
// database's name without extension, " (", DateTimeText, ").zt3"; while that
// file exists, " (", DateTimeText, ") 2.zt3", " 3.zt3" and so on. The
// characters / | \ < > ? * : and the double quote of the name become "-".
QString BackupDatabaseFileName(const QString& Folder, const QString& DatabaseFileName, const QString& DateTimeText,
                               const std::function<bool(const QString&)>& Exists = {});
