// Loading a mail folder of 100,000 messages into the mail window's list
// model, beside SQLite in the same run: the list loader's statement (every
// value bound), every row read into the list's record, arranged and put into
// TMailListModel; SQLite runs the same SELECT of the same rows into a plain
// QAbstractItemModel over a vector of rows. Sorted on "Date Sent" beside
// SQLite's ORDER BY EmailSentDate; grouped by "From Sender" (header rows,
// each sender's rows sorted on "Date Sent" below them) beside SQLite's
// ORDER BY RawSentFrom, EmailSentDate. The counter "ratio" is ours / SQLite.
#include "app/datamodule/dm.h"
#include "bench/anchor/sqlite_anchor.h"
#include "bench/data_front/bench_module.h"
#include "bench/engine_support/engine_bench.h"
#include "bench/quick.h"
#include "data/front/velm_db_query.h"
#include "sections/mail/engine/mail_slice.h"
#include "sections/mail/engine/mail_store.h"
#include "sections/mail/window/mail_grouping.h"
#include "sections/mail/window/mail_list_model.h"
#include "sections/mail/window/mail_rows.h"

#include <QAbstractTableModel>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace ruv {
namespace {

// Both databases get this many rows, and runSideBySide checks each load against the same number,
// so a load that loses rows ends in an error instead of a flattering time.
const int kListedMessages = bench::Sized(100000, 1000);
constexpr int kListedSenders = 700;

// The plain model of the yardstick: one row of a few texts and numbers per
// message, shown as they are.
struct TPlainRow {
    int Id = 0;
    QString Subject, SentFrom, RawFrom;
    double Sent = 0;
    int Size = 0;
};

// Rows stay in the order SQLite returned them; the model neither sorts nor groups. Id and RawFrom
// are filled for each row but no column shows them.
class TPlainModel : public QAbstractTableModel {
public:
    // Takes the vector by value so the caller can move it in without copying rows. The swap sits
    // between beginResetModel and endResetModel because Qt requires views to drop their old
    // indexes when the whole content changes.
    void Load(std::vector<TPlainRow> Rows)
    {
        beginResetModel();
        FRows = std::move(Rows);
        endResetModel();
    }
    // A valid parent gives 0 because this is a flat table: no row has children.
    int rowCount(const QModelIndex& Parent = {}) const override { return Parent.isValid() ? 0 : int(FRows.size()); }
    int columnCount(const QModelIndex& = {}) const override { return 4; }
    // Roles other than DisplayRole, and invalid indexes, give an empty QVariant. The row number is
    // not checked against FRows, so an index must come from the current load.
    QVariant data(const QModelIndex& Index, int Role) const override
    {
        if (Role != Qt::DisplayRole || !Index.isValid())
            return {};
        const TPlainRow& row = FRows[size_t(Index.row())];
        switch (Index.column()) {
        case 0: return row.Subject;
        case 1: return row.SentFrom;
        case 2: return row.Sent;
        default: return row.Size;
        }
    }

private:
    std::vector<TPlainRow> FRows;
};

// Copies one text column into a QString. The order matters: sqlite3_column_text may convert the
// value to UTF-8, and sqlite3_column_bytes then gives the length of that form. The copy is needed
// because SQLite's pointer ends with the next step or reset. A NULL column yields a null pointer
// with length 0, hence an empty string.
QString text(sqlite3_stmt* Statement, int Column)
{
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(Statement, Column));
    return QString::fromUtf8(bytes, sqlite3_column_bytes(Statement, Column));
}

// One folder of kListedMessages messages in both databases; senders and dates out
// of order, so both sides sort.
struct TMailFolderBench {
    bench::TBenchModule Bench;
    Tdm* Module = nullptr;
    int Folder = 0;
    // Null until Fill creates it. Statements prepared on it have to be finalized before this
    // struct goes out of scope.
    std::unique_ptr<bench::TSQLiteAnchor> Anchor;

    // Writes the same messages to both databases. It returns false when no module could be opened,
    // before the SQLite side exists, so a caller must stop there and not touch Anchor.
    bool Fill(benchmark::State& state)
    {
        mail::RegisterMailEngine();
        Module = Bench.OpenOrSkip(state);
        if (!Module)
            return false;
        Module->StartAdministratorSession();
        mail::MailOf(*Module)->EnsureDefaultMailFolders();
        Folder = mail::SpecialMailFolderId(*Module, mail::kMailInbox);
        Anchor = std::make_unique<bench::TSQLiteAnchor>("DELETE", "FULL");
        // No index begins with RawSentFrom, so the grouped ORDER BY needs a sort, while the one on
        // EmailSentDate has an index it can follow. LoadSqlite reads SELECT * by position, so
        // changing the column order here changes what it reads.
        Anchor->Exec("CREATE TABLE EmailList (id INTEGER PRIMARY KEY AUTOINCREMENT, FolderId INTEGER, "
                     "Subject TEXT, SentFrom TEXT, RawSentFrom TEXT, SentTo TEXT, RawSentTo TEXT, "
                     "EmailSentDate REAL, EmailRecdDate REAL, EmailSize INTEGER, HasReadMU INTEGER, "
                     "MailType INTEGER, Priority INTEGER, FlagId INTEGER, SpamIndex INTEGER);"
                     "CREATE INDEX ByFolderId ON EmailList (FolderId);"
                     "CREATE INDEX ByEmailSentDate ON EmailList (EmailSentDate);");
        // Parameter ?5 appears twice, so one bound value fills both the sent and the received
        // date.
        sqlite3_stmt* insert = Anchor->Prepare(
            "INSERT INTO EmailList (FolderId, Subject, SentFrom, RawSentFrom, SentTo, RawSentTo, EmailSentDate, "
            "EmailRecdDate, EmailSize, HasReadMU, MailType, Priority, FlagId, SpamIndex) "
            "VALUES (?1, ?2, ?3, ?4, 'Me <me@example.org>', 'me@example.org', ?5, ?5, ?6, 0, 0, 2, 0, 0)");
        // One transaction on each side spans the whole fill; otherwise SQLite would commit after
        // each INSERT.
        Module->StartTransaction();
        TVelmDBQuery query(Module->Zentv.get());
        query.GetSQL()->SetText(
            "INSERT INTO EmailList (FolderId, Subject, SentFrom, RawSentFrom, SentTo, RawSentTo, EmailSentDate, "
            "EmailRecdDate, EmailSize, HasReadMU, MailType, Priority, FlagId, SpamIndex) VALUES (:Folder, :Subject, "
            ":From, :Raw, 'Me <me@example.org>', 'me@example.org', :Sent, :Recd, :Size, 0, 0, 2, 0, 0)");
        Anchor->Exec("BEGIN");
        for (int n = 0; n < kListedMessages; ++n) {
            // 7919 shares no factor with 700, so any 700 messages in a row name each sender once,
            // in scattered order: messages 0 to 4 get senders 0, 219, 438, 657 and 176. The header
            // count in runSideBySide relies on this.
            const int sender = (n * 7919) % kListedSenders;
            const QString raw = QStringLiteral("sender%1@example.org").arg(sender);
            const QString from = QStringLiteral("Sender %1 <%2>").arg(sender).arg(raw);
            const QString subject = QStringLiteral("Message number %1").arg(n);
            const double sent = 46000 + double((n * 104729) % 36500) / 10.0;
            const int size = 1000 + n % 5000;
            query.ParamByName("Folder").SetAsInteger(Folder);
            query.ParamByName("Subject").SetAsWideString(subject.toStdU16String());
            query.ParamByName("From").SetAsWideString(from.toStdU16String());
            query.ParamByName("Raw").SetAsWideString(raw.toStdU16String());
            query.ParamByName("Sent").SetAsDateTime(sent);
            query.ParamByName("Recd").SetAsDateTime(sent);
            query.ParamByName("Size").SetAsInteger(size);
            query.ExecSQL();
            const QByteArray subject8 = subject.toUtf8(), from8 = from.toUtf8(), raw8 = raw.toUtf8();
            sqlite3_bind_int(insert, 1, Folder);
            // SQLITE_TRANSIENT makes SQLite take its own copy. Bindings survive sqlite3_reset,
            // while these byte arrays die at the end of each pass.
            sqlite3_bind_text(insert, 2, subject8.constData(), int(subject8.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, from8.constData(), int(from8.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 4, raw8.constData(), int(raw8.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 5, sent);
            sqlite3_bind_int(insert, 6, size);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        Anchor->Exec("COMMIT");
        Module->CommitTransaction();
        sqlite3_finalize(insert);
        return true;
    }

    // Ours: the loader's rows arranged as the window arranges them, into the
    // list model. The number of model rows.
    int LoadOurs(TMailListModel& Model, int GroupColumn)
    {
        mail::TMailListQuery query;
        query.FolderType = mail::kMailInbox;
        query.FolderIds = {Folder};
        std::vector<mail::TMailNodeData> rows = mail::LoadMailRows(*Module, query);
        // The same column goes to the model and to ArrangeMailRows, and is set before Context() is
        // asked for and before the rows are moved in.
        Model.GroupColumn = GroupColumn;
        mail::ArrangeMailRows(rows, GroupColumn, mail::mcSent, true, Model.Context());
        Model.Load(std::move(rows));
        // Counts header rows as well as messages, which is why the caller expects more rows when
        // grouping.
        return Model.rowCount();
    }

    // SQLite's: the same SELECT into the plain model. The number of rows.
    int LoadSqlite(TPlainModel& Model, sqlite3_stmt* Select)
    {
        std::vector<TPlainRow> rows;
        rows.reserve(size_t(kListedMessages));
        sqlite3_bind_int(Select, 1, Folder);
        // Any result other than SQLITE_ROW ends the loop, an error included; the caller then sees
        // a short count.
        while (sqlite3_step(Select) == SQLITE_ROW) {
            TPlainRow row;
            // Positions follow the CREATE TABLE in Fill: 0 is id, 2 Subject, 3 SentFrom, 4
            // RawSentFrom, 7 EmailSentDate, 9 EmailSize.
            row.Id = sqlite3_column_int(Select, 0);
            row.Subject = text(Select, 2);
            row.SentFrom = text(Select, 3);
            row.RawFrom = text(Select, 4).toLower();
            row.Sent = sqlite3_column_double(Select, 7);
            row.Size = sqlite3_column_int(Select, 9);
            rows.push_back(std::move(row));
        }
        // Readies the statement for the next run, which binds the folder and steps from the start
        // again.
        sqlite3_reset(Select);
        // Taken before the move below, after which the vector's size can no longer be relied on.
        const int count = int(rows.size());
        Model.Load(std::move(rows));
        return count;
    }
};

// OrderBy is pasted into the SQL text, since column names cannot be bound, and must name the same
// order that GroupColumn gives on our side. A negative GroupColumn means no grouping.
void runSideBySide(benchmark::State& state, int GroupColumn, const char* OrderBy)
{
    TMailFolderBench folder;
    if (!folder.Fill(state))
        return;
    sqlite3_stmt* select = folder.Anchor->Prepare(std::string("SELECT * FROM EmailList WHERE (FolderId=?1) ORDER BY ") +
                                                  OrderBy);
    // One header row per sender that occurs: 100,000 messages from 700 senders must give 100,700
    // model rows. With fewer messages than senders, each message has its own sender, hence the
    // minimum.
    const int headers = GroupColumn >= 0 ? std::min(kListedSenders, kListedMessages) : 0;
    bench::SideBySide(state, {.measured =
                                  [&] {
                                      // A new model for each run, so no load starts with rows left
                                      // from the one before.
                                      TMailListModel model;
                                      if (folder.LoadOurs(model, GroupColumn) != kListedMessages + headers)
                                          state.SkipWithError("the list did not load every message");
                                  },
                              .yardstick =
                                  [&] {
                                      TPlainModel model;
                                      if (folder.LoadSqlite(model, select) != kListedMessages)
                                          state.SkipWithError("SQLite did not read every message");
                                  }});
    // Has to happen before folder goes out of scope and takes the SQLite connection with it.
    sqlite3_finalize(select);
    state.counters["messages"] = kListedMessages;
}

void BM_LoadMailFolderSortedOnDateSent(benchmark::State& state)
{
    runSideBySide(state, -1, "EmailSentDate");
}
// UseManualTime makes the library report the time handed to it for each iteration instead of its
// own clock around the loop.
BENCHMARK(BM_LoadMailFolderSortedOnDateSent)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadMailFolderGroupedBySender(benchmark::State& state)
{
    runSideBySide(state, mail::mcFrom, "RawSentFrom, EmailSentDate");
}
BENCHMARK(BM_LoadMailFolderGroupedBySender)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace ruv
