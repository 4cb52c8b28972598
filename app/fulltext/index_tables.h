// What the full-text index knows of the main database's tables: the owner
// code of each indexed table, the dbBoss keys that mark when a table was
// last changed and last indexed, the row that carries an item's index time,
// and the query each indexing pass reads its items through.
#pragma once

#include <QString>

#include <optional>
#include <utility>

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
//
// With BodyByRow the query leaves the body BLOB (notes' and journal pages'
// DocumentBody, a mail's EmailBody.Body) out and gives, in its place, the id
// of the row that holds it as the column "BodyRowId" (NULL where a mail has
// no body row): a join would copy every body into its result, where the
// reader can take each from its own row. BodyTable and BodyColumn then name
// that row's table and column; both stay empty for tables without a body.
struct TIndexQuery {
    TIndexQuery(QString Text, QString Modified, QString IndexTime)
        : Sql(std::move(Text)), ModifiedColumn(std::move(Modified)), IndexTimeColumn(std::move(IndexTime))
    {
    }
    QString Sql;
    QString ModifiedColumn;
    QString IndexTimeColumn;
    QString BodyTable;
    QString BodyColumn;
};
std::optional<TIndexQuery> FullTextIndexQuery(const QString& TableName, bool SingleItem, bool BodyByRow = false);

// The text of a dbBoss marker, "dd-mm-yyyy hh:nn:ss", and its reading (0
// for an empty or unreadable text).
QString MarkerText(double When);
double MarkerTime(const QString& Text);
