// Writing the program's own desktop entries (the mail-client entry, the
// autostart entry): an entry for a program file whose name holds control
// characters is refused, the folder is made when missing, and the file is
// written atomically.
#pragma once

#include <QString>

// False with error when programPath cannot go into an Exec line, or when the
// entry cannot be written to path.
bool WriteDesktopEntry(const QString& path, const QString& programPath, const QString& text, QString& error);
