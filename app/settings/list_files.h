// Line lists the program keeps in text files of its own: the date and time
// stamp formats of the Defaults folder and the spam white and black lists.
// They are written as UTF-8. Reading takes UTF-8 with or without a
// byte-order mark, UTF-16 with a byte-order mark (the older form of the stamp
// lists, little-endian as written then) and, for bytes that are not UTF-8,
// Windows-1252.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The lines of a list file's bytes. Lines end with CR LF, LF or CR; a final
// line end does not make an empty last line.
QStringList DecodeListFile(const QByteArray& bytes);

// Reads the list at path. False (list untouched) when the file cannot be read.
bool ReadListFile(const QString& path, QStringList& list);
// Writes list to path as UTF-8 lines, atomically. False with error otherwise.
bool WriteListFile(const QString& path, const QStringList& list, QString& error);
