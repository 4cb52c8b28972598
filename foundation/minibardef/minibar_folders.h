// Where MiniBar definitions live: the shipped ones in the program folder's
// "System/MiniBar", new ones in the same place when the program folder is
// writable, else in the data folder's "System/MiniBar". Both programs that
// use definitions ask here, so they always agree.
#pragma once

#include <QString>
#include <QStringList>

namespace minibar {

// The folder of the shipped definitions (program folder's "System/MiniBar").
QString ShippedDefinitionFolder();

// The folder new definitions are saved in (see above). Not created here.
QString DefinitionSaveFolder();

// The folders to look in, shipped first, without repeats.
QStringList DefinitionFolders();

// The path of the definition called fileName ("default.mbd") in the first
// folder that has it: an exact name first, else a name equal in either letter
// case, so "Default.mbd" and "default.mbd" name one file. Empty when no folder
// has it. fileName must be a plain file name (no folder part); anything else
// finds nothing.
QString FindDefinitionFile(const QString& fileName);

}  // namespace minibar
