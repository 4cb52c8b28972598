// The name of the file a converted database is written to: the old file's
// name with the extension ".zt3"; while that file exists, the name without
// extension followed by " (2).zt3", " (3).zt3" and so on.
#pragma once

#include <QString>

#include <functional>

// Exists answers whether a file of that name is there (the file system
// unless a test gives its own).
QString ConvertedDatabaseFileName(const QString& OldFileName,
                                  const std::function<bool(const QString&)>& Exists = {});
