// TFullTextWordStore: the words and occurrences of the full-text index file
// (the database "VyrFT" beside the main database). The lexicon FTLexicon
// numbers every distinct word; FTBase_3 .. FTBase_32 hold one row per word
// of an item (owner code, item id, word id, rank), one table per word length.
//
// The store works on the data module's index database and lexicon table
// objects, which it does not own. It keeps one prepared INSERT per
// occurrence table, so an occurrence is written with bound values and never
// as a parsed text, and the words it has looked up, so the lexicon is read
// once per connection. Forget() drops both; call it whenever the index
// database is closed or replaced. Engine errors reach the caller.
#pragma once

#include <QHash>
#include <QString>

#include <array>
#include <memory>
#include <vector>

class TField;
class TVelmDB;
class TVelmDBQuery;
class TVelmDBTable;

class TFullTextWordStore {
public:
    TFullTextWordStore(TVelmDB& Index, TVelmDBTable& Lexicon);
    ~TFullTextWordStore();
    TFullTextWordStore(const TFullTextWordStore&) = delete;
    TFullTextWordStore& operator=(const TFullTextWordStore&) = delete;

    // The lexicon id of Word in its stored form, the word appended when it
    // is missing; -1 for fewer than 3 or more than 40 characters.
    // REQUIRES: the index database is connected and the lexicon table open.
    int GetLexiconWordId(const QString& Word);
    // One occurrence row in FTBase_<length>; the word's id, or -1 (nothing
    // written) for an empty word or one of fewer than 3 or more than 32
    // characters.
    int AddWordOccurrence(int OwnerCode, int RecordId, int Position, const QString& Word);
    // Removes occurrence rows from all 30 tables: every row for (0, 0); an
    // owner's rows for (code, 0); a record id's rows of every owner for
    // (0, id); one item's rows for (code, id). A negative value with the
    // other 0 or negative does nothing. The lexicon is never emptied.
    void DeleteIndexEntries(int OwnerCode, int RecordId);
    // Drops the prepared statements and the words looked up.
    void Forget();
    // The index database the store writes.
    TVelmDB& IndexDatabase() const { return FIndex; }
    // While held open (a pass does it for its length), the 30 occurrence
    // tables stay open and take the occurrence rows themselves, so a row
    // does not open its table anew each time. Closing drops them again.
    void HoldTablesOpen(bool Open);
    // A rebuild's load of many items inside one transaction of the index
    // database, the tables held open: while on, the occurrence rows go in
    // without their index keys; EndBulkLoad(true) then builds the three
    // indexes of each table once over its rows, EndBulkLoad(false) drops
    // that for a rollback. Closing the tables ends it as EndBulkLoad(false).
    // BeginBulkLoad answers False (rows keep their keys) when the tables
    // cannot defer them (not held, no transaction).
    // While on, the occurrence rows are also gathered in memory and each
    // table takes its rows in one write when the load ends (or at
    // FlushBulkRows), in the order they were added.
    bool BeginBulkLoad();
    void EndBulkLoad(bool Build);
    void FlushBulkRows();

private:
    void loadLexicon();
    // All 30 occurrence tables are held open on the local engine.
    bool tablesHeld() const;
    TVelmDBQuery& insertQuery(int Length);
    void flushRows(size_t Table);

    TVelmDB& FIndex;
    TVelmDBTable& FLexicon;
    std::array<std::unique_ptr<TVelmDBQuery>, 30> FInserts;
    std::array<std::unique_ptr<TVelmDBTable>, 30> FHeldTables;
    // The four columns of each held table, looked up once.
    std::array<std::array<TField*, 4>, 30> FHeldFields{};
    // A bulk load's rows not yet written, four values a row, by table.
    std::array<std::vector<int32_t>, 30> FPending;
    QHash<QString, int> FWordIds;
    QString FStored;  // the stored form of the word being looked up
    bool FLexiconLoaded = false;
    bool FBulkLoad = false;
};
