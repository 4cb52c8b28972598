// The SQL tab's text files: the ".sql" files a user keeps statements in and
// "Query Scripts/LastSQL.txt" in the data folder, which carries the editor's
// text from one window to the next. Both are written as UTF-16
// little-endian with a byte-order mark and CR LF line ends; reading takes
// UTF-16 with either mark and any other file as 8-bit text.
#pragma once

#include <QByteArray>
#include <QString>

// The bytes of Text as the files hold it.
QByteArray EncodeSqlFileText(const QString& Text);
// The text of a file's bytes (line ends as they were).
QString DecodeSqlFileText(const QByteArray& Bytes);

// Writes Text to FileName (atomically); False when it cannot be written.
bool SaveSqlFile(const QString& FileName, const QString& Text);
// The text of FileName; False when it cannot be read.
bool LoadSqlFile(const QString& FileName, QString& Text);

// The data folder's "Query Scripts/LastSQL.txt".
QString LastSqlFileName(const QString& DataFolder);
