// The MiniBar's part in opening databases: the recent-list entries, the open
// of the last database at start and the open of a database file a later
// start hands over.
#pragma once

#include <QString>

class QAction;

// Entry opens FileName as a click in the recent list does.
void ConnectRecentDatabase(QAction& Entry, const QString& FileName);

// At the bar's creation: with "OpenLastDatabase" on, "CurrentDatabaseFileName"
// is opened inside the open-database progress window and then holds the
// open database's file name, or is emptied when it did not open; with the
// option off it is emptied. The progress window is closed in every case. A
// file that exists and does not open is told ("Unable to access the
// database."); a missing one is only forgotten.
void OpenLastDatabaseAtStart();

// A database file a start hands over. Nothing for a file that does not
// exist or that is the open database (canonical paths compared). Otherwise
// the open database is closed and FileName opened in its place inside the
// progress window; on success it becomes the current database and goes on
// top of the recent list, a failed open leaves no database open (and is
// told). True when FileName is the open database afterwards.
bool OpenHandedOverDatabase(const QString& FileName);

// Whether FileName names the open database (canonical paths compared).
bool IsOpenDatabaseFile(const QString& FileName);
