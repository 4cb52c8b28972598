// The indexing of items: the markers that say when a table was last changed
// and last indexed, the index time of each item, and UpdateFullTextIndex, the
// pass that turns one item or a whole table into the words of the index
// (word_store.h). The data module gives the pass what it needs through
// TFullTextHost and calls these functions from its members of the same
// names; everything runs on the main thread.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class TFullTextWordStore;
class TVelmDB;

class TFullTextHost {
public:
    virtual ~TFullTextHost() = default;
    // The main database; null or not connected: no pass runs.
    virtual TVelmDB* MainDatabase() = 0;
    // The word store of the connected index database; null without one.
    virtual TFullTextWordStore* WordStore() = 0;
    // A dbBoss value (the last row of the key; empty when missing) and its
    // writing.
    virtual QString ReadValue(const QString& Key) = 0;
    virtual void WriteValue(const QString& Key, const QString& Value) = 0;
    // The Folders id of the fixed-type folder (Deleted Items 1350, Spam
    // 1360); 0 when none.
    virtual int FolderIdOfType(int FolderType) = 0;
    // The index window's status line with its record bar at Position of Max
    // (-1: the bar as it is); nothing while the window is not open.
    virtual void ShowStatus(const QString& Text, int Position, int Max) = 0;
    // A pass starts and ends: the window's busy bar runs meanwhile.
    virtual void PassStarted() = 0;
    virtual void PassEnded() = 0;
};

// The "LastChange" / "LastIndex" marker of TableName set to When; nothing
// for a table without markers.
void MarkFullTextChange(TFullTextHost& Host, const QString& TableName, double When);
void MarkFullTextIndexed(TFullTextHost& Host, const QString& TableName, double When);
// The item's LastIndexTime set to When in the row that carries it (see
// IndexTimeTable); nothing for a table without one.
void SetItemIndexTime(TFullTextHost& Host, const QString& TableName, int RecordId, double When);

// Indexes the items of TableName (RecordId < 0) or one item (its id; for
// notes and journal pages the id of its Folders row). Force removes the old
// rows first (one item's in the transaction that writes its new rows, so a
// failure leaves the item the rows it had) and ignores every change test.
// Otherwise the pass is skipped when the table's "LastChange" marker is
// earlier than its "LastIndex" marker, and an item is skipped when its
// modification time is earlier than its index time; an item indexed again
// always loses its old rows first. Only a whole-table pass that indexed a
// row writes "LastIndex". Columns of user names and passwords are never
// read. Nothing without the main or the index database, or for a table
// without an owner code. A damaged body costs its column the words;
// database errors leave the pass after it has cleaned up (the rows done so
// far keep their index).
void UpdateFullTextIndex(TFullTextHost& Host, const QString& TableName, int RecordId, bool Force);

// Rebuilds the whole index from the items of Tables, in order, in one
// transaction of the index database: every occurrence row goes first, then
// each table's items are indexed as a forced pass would (the rows written
// without their index keys, the three indexes of each occurrence table
// built once at the end; each body read from its own row rather than
// through the pass query's join). StartTable(k) is asked before table k; false
// stops the rebuild there, and what was indexed so far is committed. After
// the index commit the items' index times and the tables' "LastIndex"
// markers are written to the main database in one transaction. A failure
// leaves the index as it was before the rebuild.
void RebuildFullTextIndex(TFullTextHost& Host, const QStringList& Tables, const std::function<bool(int)>& StartTable);

// Whether a column of that name is never indexed (user names and passwords,
// compared without regard to case).
bool IsCredentialColumn(const QString& ColumnName);
