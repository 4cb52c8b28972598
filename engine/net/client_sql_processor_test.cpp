// SQL on a networked database against the same SQL on a local copy of its
// file: the test server's SQL service runs the text on one copy, a local
// database component on the other, and each case compares what the two
// queries show. The replies' refusals are checked on a session whose
// replies the test writes itself.
#include "engine/net/client_sql_processor.h"

#include "engine/base/byte_order.h"
#include "engine/base/streams.h"
#include "base/datetime/datetime.h"
#include "engine/core/temporary_database.h"
#include "engine/components/component_test_support.h"
#include "engine/components/database.h"
#include "engine/components/query.h"
#include "engine/components/table.h"
#include "engine/core/engine_databases.h"
#include "engine/core/local_cursor.h"
#include "engine/core/local_session.h"
#include "engine/net/client_cursor.h"
#include "engine/net/client_session.h"
#include "engine/net/connection_manager.h"
#include "engine/net/net_test_support.h"
#include "engine/net/testserver/networked_database_test_support.h"
#include "engine/net/testserver/served_twin_test_support.h"
#include "engine/net/testserver/test_server.h"
#include "fuzz/replied_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <sstream>

namespace ruv {
namespace {

using namespace ruv::testsupport;

// Request 42 is rqExecuteSQL, matched here as literal text in the server's log. The spaces on both
// sides keep other numbers out: " request 142 " and " request 420 " do not match.
std::vector<std::string> sqlRequests(const std::vector<std::string>& log)
{
    std::vector<std::string> found;
    for (const std::string& line : log)
        if (line.find(" request 42 ") != std::string::npos)
            found.push_back(line);
    return found;
}

// Every record of an open dataset as text (BLOB values by size and sum).
std::vector<std::string> rowsOf(TDataSet& data)
{
    std::vector<std::string> rows;
    // The walk leaves the dataset at its end, so a caller that goes on to edit must call First()
    // again, as the live and join tests do.
    for (data.First(); !data.Eof(); data.Next()) {
        std::string text;
        for (int i = 0; i < data.FieldCount(); ++i) {
            TField* field = data.Fields().Items()[size_t(i)];
            text += i == 0 ? "" : "|";
            text += field->FieldName() + "=";
            // Null is asked first and gets its own mark, so that a null and an empty string give
            // different rows.
            if (field->IsNull()) {
                text += "<null>";
            } else if (field->DataType() == TFieldType::ftBlob) {
                // The sum depends on the order of the bytes as well as their values, and wraps as
                // unsigned arithmetic. The bytes {1, 2} give 0*31+1 = 1, then 1*31+2 = 33, so the
                // text is "blob:2:33"; {2, 1} would give 63.
                uint32_t sum = 0;
                const std::vector<uint8_t> bytes = field->AsBytes();
                for (uint8_t byte : bytes)
                    sum = sum * 31 + byte;
                text += "blob:" + std::to_string(bytes.size()) + ":" + std::to_string(sum);
            } else {
                text += field->AsString();
            }
        }
        rows.push_back(text);
    }
    return rows;
}

// The tables of "TEMP" now.
std::vector<std::string> tempTables()
{
    // A session of its own reads the list, so asking does not depend on the query under test.
    // Callers take one list before and one after and compare them whole: a table left behind, or
    // one dropped too many, shows as a difference.
    TRUVLocalSession temp;
    temp.DatabaseName = "TEMP";
    temp.SetConnected(true);
    std::vector<std::string> names;
    temp.GetTableNames(names);
    return names;
}

// The error an action raises: its native number and text (0 and empty when
// it raises nothing).
struct TRaised {
    int32_t Native = 0;
    std::string Text;
};

// Turns a raised error into a value that can be compared between the two databases. An engine
// error keeps its native number; another std::exception becomes -1, which still differs from the 0
// of an action that raised nothing.
TRaised raisedError(const std::function<void()>& action)
{
    try {
        action();
    } catch (const ERUVException& error) {
        return {error.NativeError(), error.what()};
    } catch (const std::exception& error) {
        return {-1, error.what()};
    }
    return {};
}

// Runs SQL by name on two databases: "LOCAL", opened directly, and "REMOTE", reached through the
// test server. Both start from the file makeFile builds, so the local query's outcome is the
// expected value for the remote one, and few results need to be written out in the tests.
class ClientSQLProcessorTest : public ServedTwinTest {
protected:
    void SetUp() override { StartTwins("s.zt3", makeFile); }

    // Static because StartTwins takes it as a plain function, before the twins exist. It reaches
    // the new file through the name "MAKER", so the name must be set and the database open before
    // the first statement runs.
    static void makeFile(const std::string& path)
    {
        TRUVDatabase maker;
        maker.SetDatabaseName("MAKER");
        maker.SetDatabaseFileName(path);
        maker.CreateDatabase();
        maker.Open();
        auto run = [](const std::string& sql) { RunSQL("MAKER", sql); };
        run("CREATE TABLE FOLDERS (ID INTEGER, NAME VARCHAR(40), PRIMARY KEY (ID))");
        run("CREATE TABLE NOTES (ID INTEGER, FOLDER INTEGER, TITLE WIDESTRING(60), N INTEGER, D DATETIME, "
            "M MEMO, BL BLOB, PRIMARY KEY (ID))");
        for (int i = 1; i <= 4; ++i)
            run("INSERT INTO FOLDERS VALUES (" + std::to_string(i) + ", 'folder " + std::to_string(i) + "')");
        // The columns follow from i. For i = 12: FOLDER 2, N = 444 % 100 = 44, day 1 + 12 = 13, M
        // null (12 is a multiple of 4), BL 'blob 12' (a multiple of 3). Days stay within 1 to 27,
        // valid in February. FOLDER runs from 0 to 4 while FOLDERS starts at 1, so the twelve
        // notes of folder 0 have no partner in a left join. Tests rely on these values.
        for (int i = 1; i <= 60; ++i) {
            std::ostringstream sql;
            sql << "INSERT INTO NOTES VALUES (" << i << ", " << (i % 5) << ", 'note \xC3\xA9" << i << "', "
                << (i * 37) % 100 << ", '02/" << 1 + i % 27 << "/2021 08:15:00', "
                << (i % 4 == 0 ? std::string("NULL") : "'memo " + std::to_string(i) + "'") << ", "
                << (i % 3 == 0 ? "'blob " + std::to_string(i) + "'" : std::string("NULL")) << ")";
            run(sql.str());
        }
        maker.Close();
    }

    // A query of the database named, not yet open.
    std::unique_ptr<TRUVQuery> queryOn(const std::string& database, const std::string& sql, bool live = false)
    {
        // The caller owns the query and may bind parameters before opening or executing it. live
        // is a request: a join asked for live still comes back as a read-only copy.
        auto query = std::make_unique<TRUVQuery>();
        query->SetDatabaseName(database);
        query->RequestLive = live;
        query->SetSQL(sql);
        return query;
    }

    std::vector<std::string> rowsThere(const std::string& database, const std::string& sql)
    {
        auto query = queryOn(database, sql);
        query->Open();
        std::vector<std::string> rows = rowsOf(*query);
        query->Close();
        return rows;
    }

    // The same SELECT on both databases.
    void expectSameRows(const std::string& sql)
    {
        // Rows are compared in the order they arrive, so a SELECT without ORDER BY also checks
        // that both sides walk the table alike. The check for an empty result matters because two
        // empty lists would compare equal and prove nothing about the SQL.
        const std::vector<std::string> here = rowsThere("LOCAL", sql);
        EXPECT_EQ(rowsThere("REMOTE", sql), here) << sql;
        EXPECT_FALSE(here.empty()) << sql;
    }

    // The cast is to a reference, so it throws std::bad_cast if REMOTE's engine session is of
    // another kind, instead of handing on a null.
    TRUVClientSession& client() { return dynamic_cast<TRUVClientSession&>(*remote_->EngineSession()); }

    // A new server on the same folder, showing its replies to tap; REMOTE
    // signs in to it.
    void restartServerWithTap(std::function<void(const std::vector<uint8_t>&)> tap)
    {
        // The order counts: REMOTE closes while its server still runs, and the old server is gone
        // before a new one takes the same folder. The new server has a port of its own, which must
        // be read and set before REMOTE opens again.
        remote_->Close();
        server_.reset();
        TTestServerOptions options;
        options.Folder = folder_.File("served");
        options.ReplyTap = std::move(tap);
        server_ = std::make_unique<TTestServer>(std::move(options));
        remote_->ConnectionParams.RemotePort = server_->Port();
        remote_->Open();
    }


};

TEST_F(ClientSQLProcessorTest, StatementsChangeTheServersRowsAndReportHowMany)
{
    // Each statement builds on the one before. The first raises N in the 12 notes of folder 2; the
    // second then finds just note 57, whose N went from 9 to 1009; the third adds one row; the
    // last changes 4 notes, 56 and 58 to 60, as 57 is gone. Reordering them changes the counts.
    const std::vector<std::string> statements{
        "UPDATE NOTES SET N = N + 1000 WHERE FOLDER = 2",
        "DELETE FROM NOTES WHERE N < 1010 AND FOLDER = 2",
        "INSERT INTO FOLDERS VALUES (9, 'nine')",
        "UPDATE NOTES SET M = 'changed' WHERE ID > 55",
    };
    for (const std::string& sql : statements) {
        auto here = queryOn("LOCAL", sql);
        auto there = queryOn("REMOTE", sql);
        here->ExecSQL();
        there->ExecSQL();
        EXPECT_EQ(there->RowsAffected(), here->RowsAffected()) << sql;
        // A count of 0 on both sides would pass the comparison above, so the local count must also
        // show that the statement touched something.
        EXPECT_GT(here->RowsAffected(), 0) << sql;
    }
    expectSameRows("SELECT * FROM NOTES");
    expectSameRows("SELECT * FROM FOLDERS");
}

// None of these asks for a live result. The two joins bring in notes of folder 0, so null folder
// names have to survive the copy, and the last one also carries BLOB and memo values, some of them
// null.
TEST_F(ClientSQLProcessorTest, CopiedResultsShowTheLocalRows)
{
    for (const char* sql : {
             "SELECT * FROM NOTES",
             "SELECT TITLE, N FROM NOTES WHERE N > 40 ORDER BY N DESC, ID",
             "SELECT F.NAME, COUNT(*) AS NOTECOUNT, SUM(N.N) AS TOTAL FROM NOTES N LEFT JOIN FOLDERS F "
             "ON N.FOLDER = F.ID GROUP BY F.NAME ORDER BY F.NAME",
             "SELECT N.ID, F.NAME, N.BL, N.M FROM NOTES N LEFT JOIN FOLDERS F ON N.FOLDER = F.ID ORDER BY N.ID",
         })
        expectSameRows(sql);
}

TEST_F(ClientSQLProcessorTest, ALiveSelectIsANetworkedCursorWhoseEditsReachTheServer)
{
    auto query = queryOn("REMOTE", "SELECT ID, TITLE, M, BL FROM NOTES WHERE FOLDER = 3", true);
    query->Open();
    // Execute builds a TRUVClientCursor just when the reply's live flag is set, so the handle's
    // type tells which of the two kinds of result the server gave. The test stops here if it is
    // the other one.
    ASSERT_NE(dynamic_cast<TRUVClientCursor*>(query->Handle()), nullptr);
    EXPECT_FALSE(query->ReadOnly());
    EXPECT_EQ(rowsOf(*query), rowsThere("LOCAL", "SELECT ID, TITLE, M, BL FROM NOTES WHERE FOLDER = 3"));
    // rowsOf has run to the end of the result, so the query goes back to the first row before its
    // ID is read and the row is edited.
    query->First();
    const std::string id = query->FieldByName("ID")->AsString();
    query->Edit();
    query->FieldByName("M")->SetAsString("edited live");
    query->Post();
    query->Close();
    // The row is read back by a second query after the first has closed, so the value comes from
    // the server's table and not from the edited cursor's own buffer.
    EXPECT_EQ(rowsThere("REMOTE", "SELECT M FROM NOTES WHERE ID = " + id), std::vector<std::string>{"M=edited live"});
    // The server's cursor went with the close.
    const std::vector<std::string> log = requestLog();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                            [](const std::string& line) { return line.find(" request 22 ") != std::string::npos; }));
}

// The query asks for a live result, but the server answers a join with a copy, which
// MakeResultCursor loads into "TEMP". The list of "TEMP" tables taken at the start is what each
// later close must bring back.
TEST_F(ClientSQLProcessorTest, AJoinIsAReadOnlyCopyInTempThatGoesWithTheQuery)
{
    const std::vector<std::string> before = tempTables();
    auto query = queryOn("REMOTE",
                         "SELECT N.ID, N.TITLE, F.NAME FROM NOTES N LEFT JOIN FOLDERS F ON N.FOLDER = F.ID "
                         "ORDER BY F.NAME, N.ID",
                         true);
    query->Open();
    // The query owns this cursor and frees it on closing, so copy must not be used after the Close
    // further down.
    auto* copy = dynamic_cast<TRUVLocalCursor*>(query->Handle());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->Temporary);
    EXPECT_TRUE(copy->ReadOnly);
    EXPECT_TRUE(query->ReadOnly());
    // Stops the test before GetIndexDef(0) is read from an empty list. MakeResultCursor sets the
    // first index as the current one when the copy has an index, which the next two checks confirm
    // by name and by ID.
    ASSERT_GT(copy->IndexDefs.GetCount(), 0);
    EXPECT_EQ(copy->IndexName, copy->IndexDefs.GetIndexDef(0)->Name);
    EXPECT_EQ(copy->CurrentIndexID, copy->IndexDefs.GetIndexDef(0)->ObjectID);
    const std::string table = copy->TableName;
    std::vector<std::string> during = tempTables();
    EXPECT_NE(std::find(during.begin(), during.end(), table), during.end());
    // The local side runs the text as this query parsed it, so both sides get the same SELECT with
    // its ORDER BY, and the copy must keep that order.
    EXPECT_EQ(rowsOf(*query), rowsThere("LOCAL", query->ParsedText()));
    query->First();
    // The Edit must fail on the client: the copy has no link back to the server's tables, so an
    // accepted edit would change a row nobody else sees.
    EXPECT_THROW(query->Edit(), std::exception);
    query->Close();
    EXPECT_EQ(tempTables(), before);
    // Run without keeping a result, the copy goes at once too.
    query->ExecSQL();
    EXPECT_EQ(tempTables(), before);
    // The query opens afresh after the close; a prepared query's copy goes
    // with its close too.
    query->Open();
    EXPECT_NE(tempTables(), before);
    query->Close();
    query->Prepare();
    query->Open();
    query->Close();
    query->Unprepare();
    EXPECT_EQ(tempTables(), before);
}

TEST_F(ClientSQLProcessorTest, ParametersAreBoundOnTheServerAsValues)
{
    const std::string sql = "INSERT INTO NOTES (ID, FOLDER, TITLE, N, D, M, BL) VALUES (:ID, :FOLDER, :TITLE, :N, :D, "
                            ":M, :BL)";
    // The title holds both kinds of quote and letters outside ASCII. Pasted into the statement,
    // its single quote would end the literal; bound as a value, it must arrive unchanged.
    const std::u16string wideTitle = u"it's \"quoted\" \u00e9t\u00e9 \u20ac";
    // Zero bytes at the start and in the middle show that the value travels by its length: handled
    // as a zero-terminated string, it would be empty.
    const std::vector<uint8_t> blob{0, 1, 2, 0xFF, 0, 'x'};
    for (const char* database : {"LOCAL", "REMOTE"}) {
        auto query = queryOn(database, sql);
        query->ParamByName("ID").SetAsInteger(500);
        query->ParamByName("FOLDER").SetAsInteger(1);
        query->ParamByName("TITLE").SetAsWideString(wideTitle);
        // Clear makes the value null, and the type is set afterwards so that the parameter still
        // names an integer column's type without having a value.
        query->ParamByName("N").Clear();
        query->ParamByName("N").DataType = ftInteger;
        query->ParamByName("D").SetAsDateTime(EncodeDateTime(DateParts{2022, 3, 4}, TimeParts{5, 6, 7, 0}));
        query->ParamByName("M").SetAsString("memo's text");
        query->ParamByName("BL").SetAsBlob(blob);
        query->ExecSQL();
        EXPECT_EQ(query->RowsAffected(), 1) << database;
    }
    expectSameRows("SELECT * FROM NOTES WHERE ID = 500");
    // Selected by parameters too.
    std::vector<std::vector<std::string>> selected;
    for (const char* database : {"LOCAL", "REMOTE"}) {
        // Both conditions are parameters. The file's own notes have IDs 1 to 60, so with LOW at
        // 100 just the note inserted above as 500 can match.
        auto query = queryOn(database, "SELECT ID, TITLE FROM NOTES WHERE TITLE = :T AND ID >= :LOW");
        query->ParamByName("T").SetAsWideString(wideTitle);
        query->ParamByName("LOW").SetAsInteger(100);
        query->Open();
        selected.push_back(rowsOf(*query));
        query->Close();
    }
    // LOCAL ran first, so entry 0 is its result and entry 1 is REMOTE's. The sizes are asserted
    // before the entries are indexed.
    ASSERT_EQ(selected.size(), 2u);
    EXPECT_EQ(selected[1], selected[0]);
    ASSERT_EQ(selected[0].size(), 1u);
    EXPECT_EQ(selected[0][0].substr(0, 7), "ID=500|");
    // The values travel in the parameter stream, never in the text.
    const std::vector<std::string> logged = sqlRequests(requestLog());
    // The log also holds the SELECT sent by the loop above, so the INSERT is picked out by its
    // text.
    const auto found = std::find_if(logged.begin(), logged.end(),
                                    [](const std::string& line) { return line.find("INSERT") != std::string::npos; });
    ASSERT_NE(found, logged.end());
    const std::string& insert = *found;
    EXPECT_NE(insert.find(" params=7"), std::string::npos) << insert;
    EXPECT_NE(insert.find(" param N=0:null"), std::string::npos) << insert;
    EXPECT_NE(insert.find(" param BL=" ), std::string::npos) << insert;
    EXPECT_NE(insert.find(":blob(6)"), std::string::npos) << insert;
    // The value is logged as its bytes in hex, low byte first: 500 is 0x1F4, which gives f4 01 00
    // 00. The 7 before it is the integer type code that the replies below also use.
    EXPECT_NE(insert.find(" param ID=7:f4010000"), std::string::npos) << insert;
    // Cuts out the part of the entry from " text=" up to " live=". The parameters are logged in
    // the same entry, so searching all of it would find the values even when the text is free of
    // them.
    const std::string text = insert.substr(insert.find(" text="), insert.find(" live=") - insert.find(" text="));
    for (const char* value : {"500", "quoted", "memo's", "2022"})
        EXPECT_EQ(text.find(value), std::string::npos) << value << " in " << text;
}

TEST_F(ClientSQLProcessorTest, AStatementThatGetsNoAnswerRaises)
{
    // A mute server leaves the request without a reply. The exchange then has to fail in
    // ExchangeOrRaise, before Execute reads a row count, so that the UPDATE cannot pass for done.
    server_->SetMute(true);
    const TRaised raised = raisedError([&] { queryOn("REMOTE", "UPDATE NOTES SET N = 0")->ExecSQL(); });
    EXPECT_NE(raised.Native, 0);
    EXPECT_FALSE(raised.Text.empty());
    // The text carries its number once, however often it was passed on.
    const std::string suffix = " - Native error: ";
    // The first and the last place of the suffix are the same when it occurs once; a layer that
    // added the number again would move them apart.
    EXPECT_EQ(raised.Text.find(suffix), raised.Text.rfind(suffix)) << raised.Text;
}

TEST_F(ClientSQLProcessorTest, AnEmptyTextRaisesBeforeAnyTraffic)
{
    // The processor is built by hand, without a query, so SQLText keeps its empty default. It uses
    // the fixture's real session and does not own it, so REMOTE stays usable when the processor
    // goes.
    TRUVClientSQLProcessor processor(nullptr, &client());
    const int64_t commandsBefore = server_->CommandsRun();
    const TRaised raised = raisedError([&] { processor.Execute(); });
    EXPECT_EQ(raised.Native, 11172);
    // rfind from position 0 tests for a prefix, which allows the raised text to have something
    // after the message.
    EXPECT_EQ(raised.Text.rfind("Query text is empty", 0), 0u) << raised.Text;
    EXPECT_EQ(server_->CommandsRun(), commandsBefore);
    EXPECT_TRUE(sqlRequests(requestLog()).empty());
}

TEST_F(ClientSQLProcessorTest, AServerErrorArrivesWithItsNativeNumber)
{
    // Three kinds of refusal: a table that does not exist, a primary key already taken (folder 1
    // is in the file), and a text that does not parse. None changes a row, so the twins remain
    // equal for the last comparison.
    for (const char* sql : {"SELECT * FROM MISSING_TABLE", "INSERT INTO FOLDERS VALUES (1, 'duplicate key')",
                            "SELEC broken"}) {
        const TRaised here = raisedError([&] { queryOn("LOCAL", sql)->ExecSQL(); });
        const TRaised there = raisedError([&] { queryOn("REMOTE", sql)->ExecSQL(); });
        // The local run must fail first; otherwise 0 on both sides would count as the same error.
        ASSERT_NE(here.Native, 0) << sql;
        EXPECT_EQ(there.Native, here.Native) << sql;
        EXPECT_NE(there.Text.find("Error - remote command failed"), std::string::npos) << there.Text;
    }
    // The session goes on after a refusal.
    expectSameRows("SELECT * FROM FOLDERS");
}

TEST_F(ClientSQLProcessorTest, ATransactionSpansStatementsAndTheSessionsOwnRequests)
{
    // The steps take the database's name, so one description runs on both twins. The cases share
    // the same files without a reset, and for that reason each inserts a folder ID of its own: 20,
    // 21 and 22.
    struct Case {
        const char* name;
        std::function<void(const std::string&)> steps;
    };
    auto run = [this](const std::string& database, const std::string& sql) { queryOn(database, sql)->ExecSQL(); };
    const std::vector<Case> cases{
        {"committed by SQL",
         [&](const std::string& d) {
             run(d, "START TRANSACTION");
             run(d, "INSERT INTO FOLDERS VALUES (20, 'kept')");
             run(d, "UPDATE NOTES SET N = 7 WHERE FOLDER = 1");
             run(d, "COMMIT");
         }},
        {"rolled back by SQL",
         [&](const std::string& d) {
             run(d, "START TRANSACTION");
             run(d, "INSERT INTO FOLDERS VALUES (21, 'gone')");
             run(d, "DELETE FROM NOTES WHERE FOLDER = 4");
             run(d, "ROLLBACK");
         }},
        {"started by the database, rolled back by it",
         [&](const std::string& d) {
             // Here the transaction belongs to the database component and not to a statement, so
             // the component itself is picked. The INSERT sent as SQL must join that transaction
             // and leave it open, or the Rollback would not take folder 22 away.
             TRUVDatabase& database = d == "LOCAL" ? *local_ : *remote_;
             database.StartTransaction();
             run(d, "INSERT INTO FOLDERS VALUES (22, 'gone too')");
             EXPECT_TRUE(database.InTransaction());
             database.Rollback();
         }},
    };
    for (const Case& c : cases) {
        c.steps("LOCAL");
        c.steps("REMOTE");
        SCOPED_TRACE(c.name);
        expectSameRows("SELECT * FROM FOLDERS");
        expectSameRows("SELECT ID, N FROM NOTES");
    }
}

TEST_F(ClientSQLProcessorTest, AResultLargerThanAMessageEndsInTheSizeError)
{
    // Nine values of 8 MiB make a copy above the largest message.
    TRUVDatabase served;
    served.SetDatabaseName("SERVED");
    served.SetDatabaseFileName(folder_.File("served/s.zt3"));
    served.Open();
    // One value is 8 << 20 = 8,388,608 bytes; nine of them come to 75,497,472 bytes before the
    // rest of the copy is added. The rows go in through a local database on the served file, so
    // these large values do not have to cross the network as parameters.
    const std::vector<uint8_t> big(size_t(8) << 20, 'b');
    for (int i = 0; i < 9; ++i) {
        auto insert = queryOn("SERVED", "INSERT INTO NOTES (ID, FOLDER, BL) VALUES (:ID, 1, :BL)");
        insert->ParamByName("ID").SetAsInteger(1000 + i);
        insert->ParamByName("BL").SetAsBlob(big);
        insert->ExecSQL();
    }
    served.Close();
    // The server takes its time to make so large a reply: the wait for it
    // is longer than the suites' short one.
    TRUVDatabase patient;
    AimAtServer(patient, "127.0.0.1", server_->Port(), 0, "s.zt3", localPort_ + 2, true);
    // The waits are set before Open so that the session starts with them. They must stay above the
    // 100,000 the elapsed time is held to at the end: a client that waited its full time would
    // then fail that check.
    patient.ConnectionParams.NetworkSettings.StartReceiveTimeOut = 120000;
    patient.ConnectionParams.NetworkSettings.ReceiveTimeOut = 120000;
    patient.SetDatabaseName("PATIENT");
    patient.Open();
    const int64_t started = NetClockMilliseconds();
    const TRaised raised = raisedError([&] {
        // The join makes the reply a copy that carries the BLOB values themselves. With a live
        // cursor the rows would not travel in the reply to request 42.
        auto query = queryOn("PATIENT", "SELECT N.ID, N.BL, F.NAME FROM NOTES N LEFT JOIN FOLDERS F ON N.FOLDER = F.ID");
        query->Open();
    });
    EXPECT_EQ(raised.Native, 40091) << raised.Text;
    // At once when the reply's packets show it, not after the wait's end.
    EXPECT_LT(NetClockMilliseconds() - started, 100000);
    patient.Close();
}

// With ZT_WRITE_SQL_REPLY_SEEDS naming a folder, the replies of request 42
// the server gives to a few queries go there, one file each: the seeds of
// the fuzz target client_sql_replies.
TEST(ClientSQLProcessorSeeds, TheServersRepliesAreWrittenAsSeedsWhenAsked)
{
    const char* folder = std::getenv("ZT_WRITE_SQL_REPLY_SEEDS");
    if (folder == nullptr)
        GTEST_SKIP() << "ZT_WRITE_SQL_REPLY_SEEDS names no folder";
    // A fixture object driven by hand. Because the test is a plain TEST, the check of the variable
    // comes first and a skipped run starts no server. The using lines make the protected members
    // callable from outside, TestBody is there because the base leaves it abstract, and SetUp and
    // TearDown have to be called explicitly.
    struct TSeedRun : ClientSQLProcessorTest {
        void TestBody() override {}
        using ClientSQLProcessorTest::queryOn;
        using ClientSQLProcessorTest::restartServerWithTap;
        using ClientSQLProcessorTest::SetUp;
        using ClientSQLProcessorTest::TearDown;
    } run;
    std::vector<std::vector<uint8_t>> replies;
    std::mutex lock;
    run.SetUp();
    run.restartServerWithTap([&](const std::vector<uint8_t>& reply) {
        std::lock_guard guard(lock);
        // The first byte of a reply is its request code. Signing in, fetching and closing have
        // replies too, and those are dropped here; the size is tested first so that an empty reply
        // is not indexed.
        if (!reply.empty() && reply[0] == rqExecuteSQL)
            replies.push_back(reply);
    });
    const std::vector<std::pair<std::string, bool>> queries{
        {"UPDATE NOTES SET N = N + 1 WHERE FOLDER = 1", false},
        {"SELECT ID, TITLE, M, BL FROM NOTES WHERE FOLDER = 3", true},
        {"SELECT N.ID, N.BL, F.NAME FROM NOTES N LEFT JOIN FOLDERS F ON N.FOLDER = F.ID WHERE N.ID < 8 ORDER BY F.NAME, N.ID", false},
        {"SELECT F.NAME, COUNT(*) AS C FROM NOTES N LEFT JOIN FOLDERS F ON N.FOLDER = F.ID GROUP BY F.NAME", false},
        {"SELECT * FROM MISSING", false},
    };
    for (const auto& [sql, live] : queries) {
        auto query = run.queryOn("REMOTE", sql, live);
        try {
            // A SELECT is opened so that its cursor is built and closed again, while another
            // statement is executed. Either way one reply to request 42 is expected per entry,
            // which the count below depends on.
            if (sql.rfind("SELECT", 0) == 0) {
                query->Open();
                query->Close();
            } else {
                query->ExecSQL();
            }
        } catch (const std::exception&) {
            // The refusal is a seed too.
        }
    }
    run.TearDown();
    std::lock_guard guard(lock);
    // The file names are matched to the replies by position, so queries and names must keep the
    // same order and length. Stopping on a different count keeps the index within names and a
    // reply from being saved under the wrong name.
    ASSERT_EQ(replies.size(), queries.size());
    const char* names[] = {"rows_affected", "live_open_reply", "copied_join_sorted", "copied_group", "refused"};
    for (size_t i = 0; i < replies.size(); ++i) {
        // Binary mode keeps the bytes as they are where text mode would change line ends. The
        // stream creates the file but not the folder, which has to exist.
        std::ofstream file(std::string(folder) + "/" + names[i], std::ios::binary);
        file.write(reinterpret_cast<const char*>(replies[i].data()), std::streamsize(replies[i].size()));
    }
}

// --- the reply's refusals, on a session whose replies the test writes ---

std::vector<uint8_t> replyHeader()
{
    // Twelve bytes stand ahead of what Execute reads itself. Used alone, this is also the plain
    // success reply given to the request a closing cursor sends.
    std::vector<uint8_t> reply(12, 0);
    reply[0] = rqExecuteSQL;
    reply[1] = ReplyDone;
    return reply;
}

void putWord(std::vector<uint8_t>& bytes, int32_t value)
{
    // Appends four bytes, low byte first: 7 becomes 07 00 00 00 and -1 becomes FF FF FF FF.
    uint8_t word[4];
    StoreInt32LE(word, value);
    bytes.insert(bytes.end(), word, word + 4);
}

// A live reply: rows 0, a result, live, cursor 7, the definitions of a
// table of two integer fields shown as both, then the field numbers given.
std::vector<uint8_t> liveReply(const std::vector<int32_t>& numbers)
{
    std::vector<uint8_t> reply = replyHeader();
    // The fields follow the order in which Execute reads them: eight bytes of rows affected, one
    // byte for whether there is a result, one for whether it is live. A flag is true when it is
    // not 0, so 255 serves for both.
    reply.insert(reply.end(), 8, 0);
    reply.push_back(255);
    reply.push_back(255);
    putWord(reply, 7);
    TRUVFieldDefs fields;
    for (const char* name : {"A", "B"}) {
        TRUVFieldDef* field = fields.AddFieldDef();
        field->Name = name;
        field->SetDataType(7, 0);
    }
    TRUVMemoryStream lists;
    // The same list is written twice, once as the table's fields and once as the visible ones. The
    // empty index and constraint lists follow in the order the open reply has them; leaving one
    // out would shift everything behind it.
    fields.SaveToStream(lists);
    fields.SaveToStream(lists);
    TRUVIndexDefs indexes;
    indexes.SaveToStream(lists);
    TRUVConstraintDefs constraints;
    constraints.SaveToStream(lists);
    const auto* bytes = static_cast<const uint8_t*>(lists.Memory());
    reply.insert(reply.end(), bytes, bytes + lists.GetSize());
    reply.push_back(0);
    // No count goes ahead of the numbers, so a list of the wrong length shows just as missing or
    // left-over bytes.
    for (int32_t number : numbers)
        putWord(reply, number);
    return reply;
}

TEST(ClientSQLProcessorReplies, LiveFieldNumbersAreCheckedBeforeUse)
{
    struct Case {
        const char* name;
        std::vector<int32_t> numbers;
        bool accepted;
    };
    // The number at position i names the table field behind visible field i, so {1, 0} swaps A and
    // B. With two table fields the valid numbers are 0 and 1, which makes 2 and -1 fail by range;
    // the last two lists fail by length, four bytes short and four too many.
    const std::vector<Case> cases{
        {"both fields", {1, 0}, true},
        {"a number past the table fields", {0, 2}, false},
        {"a negative number", {-1, 0}, false},
        {"one number short", {0}, false},
        {"one number too many", {0, 1, 1}, false},
    };
    for (const Case& c : cases) {
        fuzz_support::TRepliedSession session;
        session.MarkConnected();
        session.Reply = liveReply(c.numbers);
        TRUVClientSQLProcessor processor(nullptr, &session);
        // The text is not run by anyone here, but it must not be empty, or Execute would raise
        // 11172 before reading the reply. The result's kind comes from the reply's live byte, not
        // from RequestLive.
        processor.SQLText = "SELECT B, A FROM T";
        processor.RequestLive = true;
        std::unique_ptr<TRUVCursor> result;
        const TRaised raised = raisedError([&] { result.reset(processor.Execute()); });
        if (c.accepted) {
            EXPECT_EQ(raised.Native, 0) << c.name << ": " << raised.Text;
            ASSERT_NE(result, nullptr) << c.name;
            EXPECT_TRUE(result->OwnedByQuery);
            EXPECT_FALSE(result->ReadOnly);
            EXPECT_EQ(result->FieldDefs.GetFieldDef(0)->TableFieldNo, 1);
            EXPECT_EQ(result->FieldDefs.GetFieldDef(1)->TableFieldNo, 0);
            // Closing it asks the server again; its reply is no longer a live one.
            session.Reply = replyHeader();
            result.reset();
        } else {
            EXPECT_EQ(raised.Native, 11186) << c.name << ": " << raised.Text;
            EXPECT_EQ(result, nullptr);
        }
        // Execute empties the reply stream on success and on failure alike, so that no left-over
        // bytes are read as part of a later reply.
        EXPECT_EQ(session.ReplyStream->GetSize(), 0) << c.name;
    }
}

TEST(ClientSQLProcessorReplies, ACopiedResultsStreamIsCheckedAsTheTemporaryLoaderChecksIt)
{
    // No fixture prepares the engine for this test, so it starts the engine databases itself
    // before "TEMP" is used, and stops them after the last session on it has gone.
    StartEngineDatabases();
    // A real temporary table stream of two records.
    TRUVMemoryStream saved;
    {
        TRUVLocalSession temp;
        temp.DatabaseName = "TEMP";
        temp.SetConnected(true);
        TRUVLocalCursor cursor;
        cursor.Session = &temp;
        cursor.Temporary = true;
        cursor.TableName = "TEMPORARY_TABLE_FOR_REPLY";
        TRUVFieldDefs fields;
        TRUVFieldDef* field = fields.AddFieldDef();
        field->Name = "A";
        field->SetDataType(7, 0);
        TRUVIndexDefs indexes;
        TRUVConstraintDefs constraints;
        cursor.CreateTable(fields, indexes, constraints);
        cursor.Open(nullptr, nullptr, nullptr);
        cursor.InitFieldDefs();
        // The buffer gets its size from the opened cursor, so it cannot be made earlier. It is
        // declared after the cursor and therefore freed before it, which is why RecordBuffer is
        // set back to null before the block ends.
        std::vector<uint8_t> buffer(size_t(cursor.RecordBufferSize));
        cursor.RecordBuffer = buffer.data();
        for (int32_t value : {5, 6}) {
            // The buffer is reused for both records, so it is initialised again before each value
            // is set. The two posts give the record count of 2 that the accepted case expects.
            cursor.InitRecord(buffer.data(), false);
            TRUVVariant v;
            v.SetDataType(7);
            v.SetAsInteger(value);
            cursor.SetFieldValue(v, 0, buffer.data(), false);
            cursor.PostRecord(true);
        }
        auto* table = dynamic_cast<TRUVTemporaryTableData*>(cursor.TableData);
        ASSERT_NE(table, nullptr);
        table->SaveToStream(saved, 0, 0, 0);
        cursor.RecordBuffer = nullptr;
        cursor.Close();
    }
    const std::vector<uint8_t> stream(static_cast<const uint8_t*>(saved.Memory()),
                                      static_cast<const uint8_t*>(saved.Memory()) + saved.GetSize());
    const std::vector<std::string> before = tempTables();
    // Cut or with a count past its bytes, the stream is refused and leaves
    // no table in "TEMP".
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> change;
        bool accepted;
    };
    // Each change works on a copy of the real stream, so a refusal comes from that one change. The
    // last case overwrites the final eight bytes with 1 << 40, or 1,099,511,627,776, far more than
    // the stream holds.
    const std::vector<Case> cases{
        {"whole", [](std::vector<uint8_t>&) {}, true},
        {"cut in the records", [](std::vector<uint8_t>& s) { s.resize(s.size() - 12); }, false},
        {"cut after the fields", [](std::vector<uint8_t>& s) { s.resize(s.size() / 3); }, false},
        {"a BLOB file size past the bytes",
         [](std::vector<uint8_t>& s) { StoreInt64LE(s.data() + s.size() - 8, int64_t(1) << 40); }, false},
    };
    for (const Case& c : cases) {
        fuzz_support::TRepliedSession session;
        session.MarkConnected();
        session.Reply = replyHeader();
        session.Reply.insert(session.Reply.end(), 8, 0);
        session.Reply.push_back(255);
        // Zero in the live byte sends Execute to MakeResultCursor, which loads the rest of the
        // reply as a temporary table.
        session.Reply.push_back(0);
        std::vector<uint8_t> body = stream;
        c.change(body);
        session.Reply.insert(session.Reply.end(), body.begin(), body.end());
        TRUVClientSQLProcessor processor(nullptr, &session);
        processor.SQLText = "SELECT A FROM T";
        std::unique_ptr<TRUVCursor> result;
        const TRaised raised = raisedError([&] { result.reset(processor.Execute()); });
        if (c.accepted) {
            EXPECT_EQ(raised.Native, 0) << c.name << ": " << raised.Text;
            ASSERT_NE(result, nullptr);
            EXPECT_TRUE(result->ReadOnly);
            EXPECT_EQ(result->GetRecordCount(), 2);
            // Freeing the cursor closes it and its table goes with the close. This has to happen
            // before the list of "TEMP" is compared below, or the accepted case would still show
            // its table.
            result.reset();
        } else {
            EXPECT_NE(raised.Native, 0) << c.name;
            EXPECT_EQ(result, nullptr);
        }
        // For the refused cases this covers both ways out of MakeResultCursor: an error while
        // loading leaves the cleaning to the cursor's destructor, and an error while opening
        // closes the cursor and deletes its table first.
        EXPECT_EQ(tempTables(), before) << c.name;
    }
    StopEngineDatabases();
}

}  // namespace
}  // namespace ruv
