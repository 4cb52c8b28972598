// The MiniBar's part in opening databases: the recent-list entries, the open
// of the last database at start and the open of a database file a later
// start hands over.
#pragma once

#include <QString>

class QAction;

// Entry opens FileName as a click in the recent list does.
void ConnectRecentDatabase(QAction& Entry, const QString& FileName);

// At start: when "OpenLastDatabase" is on and "CurrentDatabaseFileName"
// names a file, opens it inside the open-database progress window.
void OpenLastDatabaseAtStart();

// A database file handed over by a later start: opened as a click on it in
// the recent list opens it.
void OpenHandedOverDatabase(const QString& FileName);
