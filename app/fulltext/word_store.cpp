// The word store of the full-text index (see word_store.h).
#include "app/fulltext/word_store.h"

#include "app/database/full_text_index.h"
#include "app/fulltext/full_text_words.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "engine/components/table.h"
#include "base/dataset/field_type.h"
#include "base/dataset/fields.h"

#include <exception>
#include <string>
#include <vector>

// Writes the words of items into the index file: a word gets one id in FTLexicon, and each
// occurrence becomes four integers in the FTBase_n table of the word's length. AddWordOccurrence
// finds or makes the id, then sends the row one of three ways: into memory during a bulk load,
// into a table held open, or through an INSERT statement. A bulk load needs HoldTablesOpen(true)
// and a transaction, then BeginBulkLoad, and at the end EndBulkLoad(true) to write the waiting
// rows and build the keys. The map of word ids serves all three ways and lasts until Forget.
TFullTextWordStore::TFullTextWordStore(TVelmDB& Index, TVelmDBTable& Lexicon) : FIndex(Index), FLexicon(Lexicon) {}

TFullTextWordStore::~TFullTextWordStore() { HoldTablesOpen(false); }

// Opening twice is harmless, as tables already held are skipped. Closing gives up an unfinished
// bulk load and the rows still waiting in memory; it has to end the load first, while the tables
// that carry the deferral still exist.
void TFullTextWordStore::HoldTablesOpen(bool Open)
{
    if (!Open && FBulkLoad)
        EndBulkLoad(false);
    if (!Open)
        for (std::vector<int32_t>& rows : FPending)
            rows.clear();
    for (int n = kFirstFullTextLength; n <= kLastFullTextLength; ++n) {
        std::unique_ptr<TVelmDBTable>& table = FHeldTables[size_t(n - kFirstFullTextLength)];
        if (!Open) {
            // The field pointers belong to the table's engine object, so they are cleared before
            // the table goes.
            FHeldFields[size_t(n - kFirstFullTextLength)] = {};
            if (table && table->GetActive())
                table->SetActive(false);
            table.reset();
            continue;
        }
        if (table)
            continue;
        table = std::make_unique<TVelmDBTable>(&FIndex, false, FullTextTableName(n).toStdString());
        table->CreateLocalTable();
        table->SetActive(true);
        std::array<TField*, 4>& fields = FHeldFields[size_t(n - kFirstFullTextLength)];
        fields = {};
        // Fields are looked up once here to spare a search by name for every row. One that is
        // missing or not an integer stays null, and AddWordOccurrence then sets the row by name.
        if (ruv::TRUVTable* engine = table->Kind() == dbkLocal ? table->EngineTable() : nullptr) {
            const char* names[] = {"OwnerTableid", "OwnerRecId", "WordId", "WrdPosition"};
            for (size_t k = 0; k < fields.size(); ++k) {
                TField* field = engine->FindField(names[k]);
                fields[k] = field && field->DataType() == ftInteger ? field : nullptr;
            }
        }
    }
}

// DeleteIndexEntries uses EngineTable() of every held table without a further test, so a single
// unfit table makes the answer false.
bool TFullTextWordStore::tablesHeld() const
{
    for (const std::unique_ptr<TVelmDBTable>& table : FHeldTables)
        if (!table || !table->GetActive() || table->Kind() != dbkLocal || !table->EngineTable())
            return false;
    return true;
}

// False means that nothing has changed and rows go on being written one by one.
bool TFullTextWordStore::BeginBulkLoad()
{
    if (FBulkLoad)
        return true;
    for (const std::unique_ptr<TVelmDBTable>& table : FHeldTables)
        if (!table || !table->GetActive() || !FIndex.InTransaction())
            return false;
    for (size_t n = 0; n < FHeldTables.size(); ++n) {
        // It is all tables or none: if the fourth refuses, the three before it take their deferral
        // back.
        if (!FHeldTables[n]->DeferPlainIndexes()) {
            for (size_t k = 0; k < n; ++k)
                FHeldTables[k]->DropIndexDeferral();
            return false;
        }
    }
    FBulkLoad = true;
    return true;
}

void TFullTextWordStore::EndBulkLoad(bool Build)
{
    if (!FBulkLoad)
        return;
    FBulkLoad = false;
    // Every deferral ends, whatever one table's build raises: a table left
    // deferred would take rows without keys after the rollback.
    std::exception_ptr failure;
    for (size_t n = 0; n < FHeldTables.size(); ++n) {
        const std::unique_ptr<TVelmDBTable>& table = FHeldTables[n];
        try {
            // Waiting rows go in before the keys are built, so that the keys cover them. After a
            // first failure the remaining tables only drop their deferral, and their waiting rows
            // are thrown away.
            if (Build && !failure) {
                flushRows(n);
                table->BuildDeferredIndexes();
            } else {
                table->DropIndexDeferral();
            }
        } catch (...) {
            failure = std::current_exception();
            table->DropIndexDeferral();
        }
        FPending[n].clear();
    }
    if (failure)
        std::rethrow_exception(failure);
}

// The buffer is flat, four integers to a row, so 8 values are two rows. The column order has to
// match the order in which AddWordOccurrence appends them.
void TFullTextWordStore::flushRows(size_t Table)
{
    std::vector<int32_t>& rows = FPending[Table];
    if (rows.empty())
        return;
    static const std::vector<std::string> columns = {"OwnerTableid", "OwnerRecId", "WordId", "WrdPosition"};
    std::vector<int32_t> taken;
    // The buffer is emptied before the write, so rows whose write raised are not sent a second
    // time.
    taken.swap(rows);
    FHeldTables[Table]->AppendIntegerRows(columns, taken);
}

// Empties the memory buffers in the middle of a bulk load; the load goes on and the keys stay
// deferred.
void TFullTextWordStore::FlushBulkRows()
{
    if (!FBulkLoad)
        return;
    for (size_t n = 0; n < FHeldTables.size(); ++n)
        flushRows(n);
}

// Needed when the file's content may have changed behind the map, as after a rollback: ids of
// words no longer stored would otherwise go into new rows.
void TFullTextWordStore::Forget()
{
    HoldTablesOpen(false);
    for (auto& query : FInserts)
        query.reset();
    FWordIds.clear();
    FLexiconLoaded = false;
}

// The whole lexicon once: a locate per word would read the table again for
// every word of every item. Of a word stored twice (older files) the first
// row read wins, as a locate would find it.
void TFullTextWordStore::loadLexicon()
{
    TVelmDBQuery query(&FIndex);
    query.GetSQL()->SetText("SELECT WordText, id FROM FTLexicon ORDER BY id");
    query.Open();
    for (query.First(); !query.GetEof(); query.Next()) {
        const QString word = query.GetAsWideString("WordText");
        if (!FWordIds.contains(word))
            FWordIds.insert(word, query.GetAsInteger("id"));
    }
    query.Close();
    // Set last, so a read that raised is started again at the next look-up.
    FLexiconLoaded = true;
}

int TFullTextWordStore::GetLexiconWordId(const QString& Word)
{
    if (Word.size() < kShortestIndexedWord || Word.size() > kLongestLexiconWord)
        return -1;
    if (!FLexiconLoaded)
        loadLexicon();
    // The stored form is made in a buffer kept from word to word: most words
    // are known, and their look-up then allocates nothing.
    StoredWordFormInto(Word, FStored);
    const auto known = FWordIds.constFind(FStored);
    if (known != FWordIds.constEnd())
        return *known;
    // The map needs a copy of its own, since FStored is overwritten by the next word.
    const QString stored(FStored.constData(), FStored.size());
    FLexicon.Append();
    FLexicon.SetAsWideString("WordText", stored);
    FLexicon.Post();
    const int id = int(FLexicon.GetLastAutoIncValue("id"));
    // Entered only after Post, so a failed insert leaves no id in the map.
    FWordIds.insert(stored, id);
    return id;
}

// A table name cannot be a parameter, so each length has its own statement, made at first use and
// kept until Forget.
TVelmDBQuery& TFullTextWordStore::insertQuery(int Length)
{
    std::unique_ptr<TVelmDBQuery>& query = FInserts[size_t(Length - kShortestIndexedWord)];
    if (!query) {
        query = std::make_unique<TVelmDBQuery>(&FIndex);
        query->GetSQL()->SetText((QStringLiteral("INSERT INTO ") + FullTextTableName(Length) +
                                  QStringLiteral(" (OwnerTableid, OwnerRecId, WordId, WrdPosition) VALUES "
                                                 "(:OwnerCode, :RecordId, :WordId, :Position)"))
                                     .toStdString());
    }
    return *query;
}

// Gives the word's id, or -1 for a length without a table; that test comes first, so such a word
// adds nothing to the lexicon. During a bulk load the id comes back before the row is in the
// table.
int TFullTextWordStore::AddWordOccurrence(int OwnerCode, int RecordId, int Position, const QString& Word)
{
    const int length = int(Word.size());
    if (length < kShortestIndexedWord || length > kLongestIndexedWord)
        return -1;
    const int wordId = GetLexiconWordId(Word);
    if (wordId < 0)
        return -1;
    if (FBulkLoad) {
        std::vector<int32_t>& rows = FPending[size_t(length - kFirstFullTextLength)];
        rows.insert(rows.end(), {OwnerCode, RecordId, wordId, Position});
        return wordId;
    }
    if (TVelmDBTable* held = FHeldTables[size_t(length - kFirstFullTextLength)].get()) {
        // The open table takes the row itself: a statement would find, lock
        // and open its table again for every row.
        held->Append();
        const std::array<TField*, 4>& fields = FHeldFields[size_t(length - kFirstFullTextLength)];
        if (fields[0] && fields[1] && fields[2] && fields[3]) {
            fields[0]->SetAsInteger(OwnerCode);
            fields[1]->SetAsInteger(RecordId);
            fields[2]->SetAsInteger(wordId);
            fields[3]->SetAsInteger(Position);
        } else {
            held->SetAsInteger("OwnerTableid", OwnerCode);
            held->SetAsInteger("OwnerRecId", RecordId);
            held->SetAsInteger("WordId", wordId);
            held->SetAsInteger("WrdPosition", Position);
        }
        held->Post();
        return wordId;
    }
    TVelmDBQuery& query = insertQuery(length);
    query.ParamByName("OwnerCode").SetAsInteger(OwnerCode);
    query.ParamByName("RecordId").SetAsInteger(RecordId);
    query.ParamByName("WordId").SetAsInteger(wordId);
    query.ParamByName("Position").SetAsInteger(Position);
    query.ExecSQL();
    return wordId;
}

// 0 stands for any: (202, 7) deletes one note's rows, (202, 0) those of all notes, and (0, 0)
// empties every table. A negative value deletes nothing.
void TFullTextWordStore::DeleteIndexEntries(int OwnerCode, int RecordId)
{
    QString condition;
    if (OwnerCode == 0 && RecordId == 0)
        condition = QString();
    else if (OwnerCode > 0 && RecordId == 0)
        condition = QStringLiteral(" WHERE (OwnerTableid=%1)").arg(OwnerCode);
    else if (OwnerCode == 0 && RecordId > 0)
        condition = QStringLiteral(" WHERE (OwnerRecId=%1)").arg(RecordId);
    else if (OwnerCode > 0 && RecordId > 0)
        condition = QStringLiteral(" WHERE (OwnerTableid=%1) AND (OwnerRecId=%2)").arg(OwnerCode).arg(RecordId);
    else
        return;
    // Emptying the tables has no condition to filter by, so it goes through the statements below
    // even when the tables are held.
    if (!condition.isEmpty() && tablesHeld()) {
        // The held tables delete the rows themselves: a statement would
        // open its table again for each of the 30.
        const std::string filter = condition.mid(int(QStringLiteral(" WHERE ").size())).toStdString();
        for (const std::unique_ptr<TVelmDBTable>& held : FHeldTables) {
            ruv::TRUVTable& table = *held->EngineTable();
            // Takes the filter off however the block is left. The same open table receives later
            // rows and deletions, which must not run under this item's filter.
            struct TUnfilter {
                ruv::TRUVTable& Table;
                ~TUnfilter() noexcept(false)
                {
                    Table.SetFiltered(false);
                    Table.SetFilterText(std::string());
                }
            } unfilter{table};
            table.SetFilterText(filter);
            table.SetFiltered(true);
            table.BatchDelete();
        }
        return;
    }
    // One script with a DELETE for each word length, run in a single call.
    QString text;
    for (int n = kFirstFullTextLength; n <= kLastFullTextLength; ++n)
        text += QStringLiteral("DELETE FROM ") + FullTextTableName(n) + condition + QStringLiteral(";\n");
    TVelmDBQuery query(&FIndex);
    query.GetSQL()->SetText(text.toStdString());
    query.ExecSQL();
}
