// Writing an item's comments, as the section windows' "Save Comments" does:
// the rich-text document into the row's comments column with the row's
// modification time, in one transaction of the main database, then the
// full-text index told (and brought up to date at once when the index is
// built as items change).
#pragma once

#include <QString>

#include <string>

class Tdm;
class TVelmDBTable;

// True when written. False with an empty Error when the table holds no row
// of ItemId; false with Error when the write failed (the table is back to
// browsing and the transaction rolled back).
bool WriteItemComments(Tdm& Module, TVelmDBTable& Table, const QString& TableName, int ItemId,
                       const std::string& Column, const QString& Document, QString& Error);
