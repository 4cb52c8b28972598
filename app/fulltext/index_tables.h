// What the full-text index knows of the main database's tables: the owner
// code of each indexed table, the dbBoss keys that mark when a table was
// last changed and last indexed, the row that carries an item's index time,
// and the query each indexing pass reads its items through.
#pragma once

#include <QString>

#include <optional>

// The owner code stored with every occurrence of an item of TableName (102
// journal pages, 202 notes, 302 tasks, 403 mind-map cells, 503 planner
// events, 602 contacts, 802 appointments, 1102 bookmarks, 1400 mail, 1502
// resources, 1750 finance transactions); 0 for any other table.
int FullTextOwnerCode(const QString& TableName);

// The section word of the table's markers ("Contacts", "ScribeNotes", ...);
// empty for a table without markers.
QString FullTextSectionWord(const QString& TableName);
// "LastChange" / "LastIndex" followed by the section word; empty without one.
QString LastChangeKey(const QString& TableName);
QString LastIndexKey(const QString& TableName);

// The table whose row carries an item's LastIndexTime (the item's own table,
// Folders for the document tables, EmailList for mail); empty for a table
// without index times. Journal pages keep theirs in DiaryProperties, the
// same place the pass reads it from.
QString IndexTimeTable(const QString& TableName);
// The column that names the item's row in that table ("id", or DiaryId).
QString IndexTimeKeyColumn(const QString& TableName);

// The pass query of an indexed table and the names of its modification and
// index-time columns. The mail query leaves out the Deleted Items and Spam
// folders (bound as :DeletedItemsId and :SpamId); with a single item its id
// is bound as :ItemId.
struct TIndexQuery {
    QString Sql;
    QString ModifiedColumn;
    QString IndexTimeColumn;
};
std::optional<TIndexQuery> FullTextIndexQuery(const QString& TableName, bool SingleItem);

// The text of a dbBoss marker, "dd-mm-yyyy hh:nn:ss", and its reading (0
// for an empty or unreadable text).
QString MarkerText(double When);
double MarkerTime(const QString& Text);
