// The indexing pass (see index_pass.h).
#include "app/fulltext/index_pass.h"

#include "app/fulltext/full_text_words.h"
#include "app/fulltext/index_tables.h"
#include "app/fulltext/item_texts.h"
#include "app/fulltext/word_store.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "engine/base/data_types.h"
#include "engine/components/component_defs.h"
#include "engine/components/table.h"
#include "base/datetime/datetime.h"
#include "foundation/utils/web_texts.h"
#include "base/dataset/fields.h"

#include <QByteArray>
#include <QStringList>

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kDeletedItemsFolderType = 1350;
constexpr int kSpamFolderType = 1360;
constexpr const char* kBodyRowColumn = "BodyRowId";

QByteArray blobBytes(const TVelmDBQuery& Query, const std::string& Name)
{
    std::unique_ptr<TStream> stream = Query.CreateBlobStream(Name, TBlobStreamMode::bmRead);
    if (!stream)
        return {};
    const std::vector<uint8_t> bytes = stream->ReadAll();
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// The engine's type of result column Index; Unknown on a server (which has
// no index anyway).
ruv::TRUVAdvancedFieldType columnKind(const TVelmDBQuery& Query, int Index)
{
    TFields* fields = Query.GetFields();
    ruv::TRUVAdvFieldDefs* defs = Query.GetAdvFieldDefs();
    if (!fields || !defs)
        return ruv::AdvancedType::Unknown;
    const int number = (*fields)[Index]->FieldNo() - 1;
    return number >= 0 && number < defs->GetCount() ? defs->GetItem(number)->DataType : ruv::AdvancedType::Unknown;
}

// How the index reads one result column: its name, and what kind of text
// it gives (none for credentials and columns of other types).
enum class TColumnText { None, Plain, Html, DocumentBody, MailBody, DocumentBodyRow, MailBodyRow };
struct TReadColumn {
    int Index;
    std::string Name;
    TColumnText Text;
};

// The columns of the pass query that give the index text, in their order;
// looked up once per pass rather than for every row.
std::vector<TReadColumn> readColumns(const TVelmDBQuery& Query, const TIndexQuery& Pass)
{
    namespace T = ruv::AdvancedType;
    std::vector<TReadColumn> columns;
    for (int index = 0; index < Query.GetFieldCount(); ++index) {
        std::string name = Query.GetFieldName(index);
        if (IsCredentialColumn(QString::fromStdString(name)))
            continue;
        TColumnText text = TColumnText::None;
        if (!Pass.BodyTable.isEmpty() && name == kBodyRowColumn) {
            text = Pass.BodyColumn == QLatin1String("Body") ? TColumnText::MailBodyRow : TColumnText::DocumentBodyRow;
            columns.push_back({index, std::move(name), text});
            continue;
        }
        switch (columnKind(Query, index)) {
        case T::Char:
        case T::Varchar:
        case T::WideChar:
        case T::WideVarchar: text = TColumnText::Plain; break;
        case T::Memo:
        case T::WideMemo: text = TColumnText::Html; break;
        case T::BLOB:
            if (name == "DocumentBody")
                text = TColumnText::DocumentBody;
            else if (name == "Body")
                text = TColumnText::MailBody;
            break;
        default: break;
        }
        if (text != TColumnText::None)
            columns.push_back({index, std::move(name), text});
    }
    return columns;
}

// The bodies a pass query names by their rows' ids (TIndexQuery::BodyTable),
// each read from its own row of the body table, which stays open for the
// pass. The reads go in runs of kReadsPerRun under one shared lock of the
// table (taken and given back for every read otherwise), short enough that
// other users' writes to the table wait for one run at most.
class TBodyRows {
public:
    TBodyRows(TVelmDB& Main, const TIndexQuery& Pass)
    {
        if (Pass.BodyTable.isEmpty())
            return;
        FColumn = Pass.BodyColumn.toStdString();
        FTable = std::make_unique<TVelmDBTable>(&Main, false, Pass.BodyTable.toStdString());
        FTable->CreateLocalTable();
        FTable->SetActive(true);
    }
    ~TBodyRows()
    {
        try {
            endRun();
            if (FTable && FTable->GetActive())
                FTable->SetActive(false);
        } catch (...) {
        }
    }
    TBodyRows(const TBodyRows&) = delete;
    TBodyRows& operator=(const TBodyRows&) = delete;
    // The body of the row the query's column names; empty for a NULL id or
    // a row that is gone.
    QByteArray Read(const TVelmDBQuery& Query, int Index)
    {
        TFields* fields = Query.GetFields();
        TField* field = fields ? (*fields)[Index] : nullptr;
        if (!FTable || !field || field->IsNull())
            return {};
        if (FReadsInRun == 0)
            FTable->EngineTable()->BeginBatchUpdate();
        if (++FReadsInRun == kReadsPerRun)
            FEndRun = true;
        struct TRunEnd {
            TBodyRows& Rows;
            ~TRunEnd() noexcept(false)
            {
                if (Rows.FEndRun)
                    Rows.endRun();
            }
        } runEnd{*this};
        if (!FTable->Locate("id", TVariant::FromInteger(field->AsInteger())))
            return {};
        std::unique_ptr<TStream> stream = FTable->CreateBlobStream(FColumn, TBlobStreamMode::bmRead);
        if (!stream)
            return {};
        const std::vector<uint8_t> bytes = stream->ReadAll();
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    }

private:
    static constexpr int kReadsPerRun = 250;
    void endRun()
    {
        FEndRun = false;
        if (FReadsInRun == 0)
            return;
        FReadsInRun = 0;
        FTable->EngineTable()->EndBatchUpdate();
    }
    std::unique_ptr<TVelmDBTable> FTable;
    std::string FColumn;
    int FReadsInRun = 0;
    bool FEndRun = false;
};

// The text one column of the current row gives the index.
QString columnText(const TVelmDBQuery& Query, const TReadColumn& Column, TBodyRows* Bodies)
{
    switch (Column.Text) {
    case TColumnText::Plain: return Query.GetFieldText(Column.Index);
    case TColumnText::Html: return HtmlToPlainText(Query.GetFieldText(Column.Index));
    case TColumnText::DocumentBody: return DocumentBodyText(blobBytes(Query, Column.Name));
    case TColumnText::MailBody: return MailBodyText(blobBytes(Query, Column.Name));
    case TColumnText::DocumentBodyRow: return Bodies ? DocumentBodyText(Bodies->Read(Query, Column.Index)) : QString();
    case TColumnText::MailBodyRow: return Bodies ? MailBodyText(Bodies->Read(Query, Column.Index)) : QString();
    case TColumnText::None: break;
    }
    return {};
}

int folderIdOf(TFullTextHost& Host, int FolderType) { return Host.FolderIdOfType(FolderType); }

// Ends the busy bar however the pass leaves.
class TPassGuard {
public:
    explicit TPassGuard(TFullTextHost& Host) : FHost(Host) { FHost.PassStarted(); }
    ~TPassGuard() { FHost.PassEnded(); }
    TPassGuard(const TPassGuard&) = delete;
    TPassGuard& operator=(const TPassGuard&) = delete;

private:
    TFullTextHost& FHost;
};

// Query keeps its text from one call to the next, so a pass prepares the
// statement once.
void writeIndexTime(TVelmDBQuery& Query, const QString& TableName, int RecordId, double When)
{
    if (Query.GetSQL()->Count() == 0)
        Query.GetSQL()->SetText((QStringLiteral("update ") + IndexTimeTable(TableName) +
                                 QStringLiteral(" set LastIndexTime = :lit where ") + IndexTimeKeyColumn(TableName) +
                                 QStringLiteral("=:id"))
                                    .toStdString());
    Query.ParamByName("lit").SetAsDateTime(When);
    Query.ParamByName("id").SetAsInteger(RecordId);
    Query.ExecSQL();
}

// Writes the LastIndexTime of indexed items, every item of one call given
// the same time: each run of at least kShortestRange consecutive ids in one
// statement over its range (all ids in it are the call's, so the statement
// meets exactly their rows), the other ids up to 100 a statement.
class TIndexTimeWriter {
public:
    TIndexTimeWriter(TVelmDB& Main, const QString& TableName) : FMain(Main), FTableName(TableName) {}
    void Write(double When, const std::vector<int>& Ids)
    {
        std::vector<int> sorted = Ids;
        std::sort(sorted.begin(), sorted.end());
        sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
        std::vector<int> single;
        for (size_t first = 0; first < sorted.size();) {
            size_t last = first;
            while (last + 1 < sorted.size() && int64_t(sorted[last + 1]) == int64_t(sorted[last]) + 1)
                ++last;
            if (last - first + 1 >= size_t(kShortestRange))
                writeRange(When, sorted[first], sorted[last]);
            else
                single.insert(single.end(), sorted.begin() + qsizetype(first), sorted.begin() + qsizetype(last) + 1);
            first = last + 1;
        }
        writeSingle(When, single);
    }

private:
    static constexpr int kStampsPerStatement = 100;
    static constexpr int kShortestRange = 8;
    QString updateText() const
    {
        return QStringLiteral("update ") + IndexTimeTable(FTableName) + QStringLiteral(" set LastIndexTime = :lit where ");
    }
    void writeRange(double When, int First, int Last)
    {
        if (FRange.GetSQL()->Count() == 0) {
            const QString key = IndexTimeKeyColumn(FTableName);
            FRange.GetSQL()->SetText(
                (updateText() + key + QStringLiteral(" >= :lo and ") + key + QStringLiteral(" <= :hi")).toStdString());
        }
        FRange.ParamByName("lit").SetAsDateTime(When);
        FRange.ParamByName("lo").SetAsInteger(First);
        FRange.ParamByName("hi").SetAsInteger(Last);
        FRange.ExecSQL();
    }
    void writeSingle(double When, const std::vector<int>& Ids)
    {
        for (size_t first = 0; first < Ids.size(); first += kStampsPerStatement) {
            const int count = int(std::min<size_t>(kStampsPerStatement, Ids.size() - first));
            // Full statements share one prepared text; the last one is its own.
            std::unique_ptr<TVelmDBQuery> last;
            TVelmDBQuery* query = count == kStampsPerStatement ? &FFullStamp : nullptr;
            if (!query) {
                last = std::make_unique<TVelmDBQuery>(&FMain);
                query = last.get();
            }
            if (query->GetSQL()->Count() == 0) {
                QString ids;
                for (int n = 0; n < count; ++n)
                    ids += (n ? QStringLiteral(", :i") : QStringLiteral(":i")) + QString::number(n);
                query->GetSQL()->SetText((updateText() + IndexTimeKeyColumn(FTableName) + QStringLiteral(" in (") + ids +
                                          QStringLiteral(")"))
                                             .toStdString());
            }
            query->ParamByName("lit").SetAsDateTime(When);
            for (int n = 0; n < count; ++n)
                query->ParamByName("i" + std::to_string(n)).SetAsInteger(Ids[first + size_t(n)]);
            query->ExecSQL();
        }
    }
    TVelmDB& FMain;
    QString FTableName;
    TVelmDBQuery FFullStamp{&FMain};
    TVelmDBQuery FRange{&FMain};
};

// The items of a pass in groups of 1,000, each group's items given the time
// its first item was indexed: never later than their own, so a change made
// after it still counts.
class TIndexedItems {
public:
    static constexpr int kItemsPerGroup = 1000;
    // An item indexed at When; true when that completes a group.
    bool ItemDone(int RecordId, double When)
    {
        if (FGroups.empty() || FGroups.back().Ids.size() >= size_t(kItemsPerGroup))
            FGroups.push_back({When, {}});
        FGroups.back().Ids.push_back(RecordId);
        return FGroups.back().Ids.size() == size_t(kItemsPerGroup);
    }
    bool Empty() const { return FGroups.empty(); }
    // Writes every group's times and forgets them.
    void WriteTimes(TIndexTimeWriter& Writer)
    {
        for (const TGroup& group : FGroups)
            Writer.Write(group.When, group.Ids);
        FGroups.clear();
    }

private:
    struct TGroup {
        double When;
        std::vector<int> Ids;
    };
    std::vector<TGroup> FGroups;
};

// The pass writes in batches: one transaction of each database per 1,000
// items instead of one per row, each batch committed to the index before the
// main database, so an item never counts as indexed without its rows. The
// rows done before a failure stay written (the failing batch is rolled back
// and its items are indexed again by the next pass). The index times of a
// batch's items are written with it.
class TPassBatch {
public:
    TPassBatch(TFullTextWordStore& Words, TVelmDB& Main, const QString& TableName)
        : FWords(Words), FIndex(Words.IndexDatabase()), FMain(Main), FTimes(Main, TableName)
    {
    }
    ~TPassBatch()
    {
        if (!FOpen)
            return;
        if (std::uncaught_exceptions() > FExceptionsAtStart) {
            try {
                FIndex.Rollback();
                FMain.Rollback();
            } catch (...) {
            }
            // Words the batch added to the lexicon are gone with it.
            FWords.Forget();
            return;
        }
        try {
            Commit();
        } catch (...) {
        }
    }
    TPassBatch(const TPassBatch&) = delete;
    TPassBatch& operator=(const TPassBatch&) = delete;
    void Begin()
    {
        if (FOpen)
            return;
        FIndex.StartTransaction();
        FMain.StartTransaction();
        FOpen = true;
    }
    // An item indexed at When; its index time is written with the batch.
    void ItemDone(int RecordId, double When)
    {
        if (FItems.ItemDone(RecordId, When))
            Commit();
    }
    void Commit()
    {
        if (!FOpen)
            return;
        FItems.WriteTimes(FTimes);
        FOpen = false;
        FIndex.Commit();
        FMain.Commit();
    }

private:
    TFullTextWordStore& FWords;
    TVelmDB& FIndex;
    TVelmDB& FMain;
    TIndexTimeWriter FTimes;
    TIndexedItems FItems;
    bool FOpen = false;
    int FExceptionsAtStart = std::uncaught_exceptions();
};

// The occurrence tables held open from the first item indexed.
class THeldTables {
public:
    explicit THeldTables(TFullTextWordStore& Words) : FWords(Words) {}
    ~THeldTables()
    {
        if (FHeld)
            FWords.HoldTablesOpen(false);
    }
    THeldTables(const THeldTables&) = delete;
    THeldTables& operator=(const THeldTables&) = delete;
    void Hold()
    {
        if (!FHeld)
            FWords.HoldTablesOpen(true);
        FHeld = true;
    }

private:
    TFullTextWordStore& FWords;
    bool FHeld = false;
};

// The pass query of TableName opened on Query: every item of the table, or
// the one item RecordId names (>= 0).
void openPassQuery(TFullTextHost& Host, TVelmDBQuery& Query, const TIndexQuery& Pass, int Owner, int RecordId)
{
    Query.GetSQL()->SetText(Pass.Sql.toStdString());
    if (Owner == FullTextOwnerCode(QStringLiteral("EmailList"))) {
        Query.ParamByName("DeletedItemsId").SetAsInteger(folderIdOf(Host, kDeletedItemsFolderType));
        Query.ParamByName("SpamId").SetAsInteger(folderIdOf(Host, kSpamFolderType));
    }
    if (RecordId >= 0)
        Query.ParamByName("ItemId").SetAsInteger(RecordId);
    Query.Open();
}

// The words of the query's current row written as the occurrences of item
// Id: each distinct word once, at the position of its first appearance.
void postItemWords(TFullTextWordStore& Words, TItemWordList& List, const TVelmDBQuery& Query,
                   const std::vector<TReadColumn>& Columns, int Owner, int Id, TBodyRows* Bodies = nullptr)
{
    List.Clear();
    for (const TReadColumn& column : Columns) {
        const QString text = columnText(Query, column, Bodies);
        if (!text.isEmpty())
            List.AddText(text);
    }
    const QStringList& found = List.Words();
    for (int position = 0; position < found.size(); ++position)
        Words.AddWordOccurrence(Owner, Id, position, found[position]);
}

QString recordCounter(int Row, int Total) { return QStringLiteral("Record %1 of %2: ").arg(Row).arg(Total); }

bool canIndex(TFullTextHost& Host)
{
    TVelmDB* main = Host.MainDatabase();
    return main && main->GetConnected() && Host.WordStore();
}

}  // namespace

bool IsCredentialColumn(const QString& ColumnName)
{
    return ColumnName.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0 ||
           ColumnName.compare(QLatin1String("Passwd"), Qt::CaseInsensitive) == 0 ||
           ColumnName.compare(QLatin1String("Username"), Qt::CaseInsensitive) == 0;
}

void MarkFullTextChange(TFullTextHost& Host, const QString& TableName, double When)
{
    const QString key = LastChangeKey(TableName);
    if (!key.isEmpty())
        Host.WriteValue(key, MarkerText(When));
}

void MarkFullTextIndexed(TFullTextHost& Host, const QString& TableName, double When)
{
    const QString key = LastIndexKey(TableName);
    if (!key.isEmpty())
        Host.WriteValue(key, MarkerText(When));
}

void SetItemIndexTime(TFullTextHost& Host, const QString& TableName, int RecordId, double When)
{
    TVelmDB* main = Host.MainDatabase();
    if (IndexTimeTable(TableName).isEmpty() || !main)
        return;
    TVelmDBQuery query(main);
    writeIndexTime(query, TableName, RecordId, When);
}

void UpdateFullTextIndex(TFullTextHost& Host, const QString& TableName, int RecordId, bool Force)
{
    if (TableName.isEmpty() || !canIndex(Host))
        return;
    const int owner = FullTextOwnerCode(TableName);
    if (owner == 0)
        return;
    if (!Force) {
        // Markers hold whole seconds: a change saved in the second of the
        // last pass has equal markers and must still be indexed.
        const double changed = MarkerTime(Host.ReadValue(LastChangeKey(TableName)));
        const double indexed = MarkerTime(Host.ReadValue(LastIndexKey(TableName)));
        if (changed > 0 && indexed > 0 && changed < indexed)
            return;
    }
    const bool singleItem = RecordId >= 0;
    const std::optional<TIndexQuery> pass = FullTextIndexQuery(TableName, singleItem);
    if (!pass)
        return;
    TFullTextWordStore& words = *Host.WordStore();
    TPassGuard busy(Host);
    THeldTables held(words);
    TItemWordList list;
    TVelmDBQuery query(Host.MainDatabase());
    TPassBatch batch(words, *Host.MainDatabase(), TableName);
    if (Force) {
        Host.ShowStatus(QStringLiteral("Reseting index data..."), -1, -1);
        batch.Begin();
        // One item's rows are deleted through the tables that take its
        // new ones.
        if (singleItem)
            held.Hold();
        words.DeleteIndexEntries(owner, singleItem ? RecordId : 0);
        // One item's old rows go in the transaction that writes its new
        // ones: one commit, and a failure leaves the item its old rows.
        if (!singleItem)
            batch.Commit();
    }
    Host.ShowStatus(QStringLiteral("Preparing Text Index for ") + TableName + QStringLiteral("..."), -1, -1);
    openPassQuery(Host, query, *pass, owner, RecordId);
    const std::vector<TReadColumn> columns = readColumns(query, *pass);
    const int total = int(query.GetRecordCount());
    const std::string modifiedColumn = pass->ModifiedColumn.toStdString();
    const std::string indexTimeColumn = pass->IndexTimeColumn.toStdString();
    int row = 0;
    int indexedRows = 0;
    for (query.First(); !query.GetEof(); query.Next()) {
        ++row;
        const int id = query.GetAsInteger("id");
        const double modified = query.GetAsDateTime(modifiedColumn);
        const double indexTime = query.GetAsDateTime(indexTimeColumn);
        const QString counter = recordCounter(row, total);
        if (!Force && modified < indexTime) {
            Host.ShowStatus(counter + QStringLiteral("Not Changed"), row, total);
            continue;
        }
        batch.Begin();
        held.Hold();
        if (!Force) {
            // Whatever its times say, an item indexed again loses its old
            // rows first, so it never has two sets.
            Host.ShowStatus(QStringLiteral("Clearing old data..."), -1, -1);
            words.DeleteIndexEntries(owner, id);
        }
        Host.ShowStatus(counter + QStringLiteral("Building Search Index"), row, total);
        postItemWords(words, list, query, columns, owner, id);
        ++indexedRows;
        batch.ItemDone(id, Now());
    }
    batch.Commit();
    query.Close();
    if (indexedRows > 0 && !singleItem)
        MarkFullTextIndexed(Host, TableName, Now());
}

void RebuildFullTextIndex(TFullTextHost& Host, const QStringList& Tables, const std::function<bool(int)>& StartTable)
{
    if (!canIndex(Host))
        return;
    TFullTextWordStore& words = *Host.WordStore();
    TVelmDB& index = words.IndexDatabase();
    TVelmDB& main = *Host.MainDatabase();
    // What the index transaction did, written to the main database once it
    // is committed: the items' index times and the tables' markers.
    struct TIndexedTable {
        QString Table;
        TIndexedItems Items;
        double IndexedAt = 0;
    };
    std::vector<TIndexedTable> indexed;
    {
        // A failure takes the whole rebuild back: the index is as it was,
        // and the words it added to the lexicon are forgotten.
        struct TIndexTransaction {
            TFullTextWordStore& Words;
            TVelmDB& Index;
            bool Open = false;
            ~TIndexTransaction()
            {
                if (!Open)
                    return;
                try {
                    Words.EndBulkLoad(false);
                    Index.Rollback();
                } catch (...) {
                }
                Words.Forget();
            }
        } transaction{words, index};
        THeldTables held(words);
        Host.ShowStatus(QStringLiteral("Reseting index data..."), -1, -1);
        index.StartTransaction();
        transaction.Open = true;
        words.DeleteIndexEntries(0, 0);
        held.Hold();
        const bool bulk = words.BeginBulkLoad();
        TItemWordList list;
        for (int k = 0; k < Tables.size(); ++k) {
            if (!StartTable(k))
                break;
            const QString& table = Tables[k];
            const int owner = FullTextOwnerCode(table);
            // Bodies are read from their own rows, not copied through the
            // join's result.
            const std::optional<TIndexQuery> pass =
                owner != 0 ? FullTextIndexQuery(table, false, true) : std::nullopt;
            if (!pass)
                continue;
            TPassGuard busy(Host);
            Host.ShowStatus(QStringLiteral("Preparing Text Index for ") + table + QStringLiteral("..."), -1, -1);
            TVelmDBQuery query(&main);
            openPassQuery(Host, query, *pass, owner, -1);
            const std::vector<TReadColumn> columns = readColumns(query, *pass);
            TBodyRows bodies(main, *pass);
            const int total = int(query.GetRecordCount());
            TIndexedTable done{table, {}, 0};
            int row = 0;
            for (query.First(); !query.GetEof(); query.Next()) {
                ++row;
                const int id = query.GetAsInteger("id");
                Host.ShowStatus(recordCounter(row, total) + QStringLiteral("Building Search Index"), row, total);
                postItemWords(words, list, query, columns, owner, id, &bodies);
                done.Items.ItemDone(id, Now());
            }
            query.Close();
            if (!done.Items.Empty()) {
                done.IndexedAt = Now();
                indexed.push_back(std::move(done));
            }
        }
        if (bulk)
            words.EndBulkLoad(true);
        // A commit that raises has rolled back; the guard forgets the words.
        const bool written = index.Commit();
        transaction.Open = false;
        if (!written) {
            words.Forget();
            return;
        }
    }
    if (indexed.empty())
        return;
    main.StartTransaction();
    try {
        for (TIndexedTable& table : indexed) {
            TIndexTimeWriter writer(main, table.Table);
            table.Items.WriteTimes(writer);
            MarkFullTextIndexed(Host, table.Table, table.IndexedAt);
        }
        main.Commit();
    } catch (...) {
        main.Rollback();
        throw;
    }
}
