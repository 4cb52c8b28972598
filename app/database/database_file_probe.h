// Whether a file on disk is a database of this program, asked before
// anything is closed for it: a link or a later start that names a file
// ending in ".zt3" may name any file at all.
#pragma once

#include <QString>

// True when FileName is a regular file that starts with the engine's
// database header (its signature, a format version the engine opens and a
// page size it accepts). Reads only the header; the file is not opened as
// a database and not changed.
bool IsDatabaseFileOnDisk(const QString& FileName);
