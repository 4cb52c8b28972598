// Database files written whole (backup copies, converted databases) are made
// under a hidden private name in the folder of the file they become, and
// take that name in one rename once they are on disk. So a run that is
// killed leaves either nothing at the target name or the whole copy; what it
// does leave is a hidden file that RemoveLeftoverDatabaseFiles clears at the
// next open. The engine's compaction and repair write their rebuilt file the
// same way (".NAME.rebuild-XXXXXX") and their leftovers are cleared alike.
#pragma once

#include <QString>
#include <QStringList>

// A new empty file, the owner's alone, named ".<target name>.partial-XXXXXX"
// in the folder of Target. Empty with Error set when it cannot be made.
QString MakePartialFileBeside(const QString& Target, QString& Error);

// Writes Partial to disk and renames it over Target, then writes the folder
// entry to disk. False with Error set when a step fails; Partial is then
// removed and Target is as it was.
bool CommitPartialFile(const QString& Partial, const QString& Target, QString& Error);

// Removes Partial and its journal; for every way out before the commit.
void DiscardPartialFile(const QString& Partial);

// Removes from Folder the hidden files of killed runs (".*.partial-XXXXXX",
// ".*.rebuild-XXXXXX" and their "-journal" files) that no process holds
// open. Returns the names removed.
QStringList RemoveLeftoverDatabaseFiles(const QString& Folder);
