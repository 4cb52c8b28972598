// The sample database the home page opens ("Open Sample Database"). The
// build writes it into the program folder's System folder, which may be
// read-only once installed; each user opens a copy of their own in their
// data folder, made from the shipped file the first time and kept from then
// on, so their changes survive and the shipped file is never written.
#pragma once

#include <QString>

// "Zentavo Sample Database.zt3", the name of the shipped file and the copy.
QString SampleDatabaseFileName();

// Makes Target (a database file) a copy of Shipped, with the full-text index
// the program keeps beside it, readable and writable by the owner only, and
// answers True. When Target exists already nothing is touched: it is the
// user's own copy. On False, Error holds the message for the user and no
// Target is left behind (a half-written copy is never taken for the user's).
bool CopySampleDatabase(const QString& Shipped, const QString& Target, QString& Error);
