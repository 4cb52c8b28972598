/*
 * Exercises a database component against real files in a temporary folder, from creation through
 * open, transactions, rename and delete to locking and server messages. Two helpers of the fixture
 * turn a thrown exception into a plain value, a number or a text, so that a refusal can be
 * compared like any result. Where the engine must not be its own witness, a Python process reads
 * the file header and a forked child tries the open. The child has to be forked before its parent
 * opens the file, and it waits on a pipe until the parent lets it go.
 */
#include "engine/components/database.h"

#include "base/errors/errors.h"
#include "engine/base/streams.h"
#include "engine/components/session.h"
#include "engine/components/stand_in_session.h"
#include "engine/core/session_base.h"
#include "base/dataset/database_error.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace ruv {
namespace {

// GoogleTest builds a fresh fixture for each test, so no test sees the files another one left.
class DatabaseComponent : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The engine runs before the test body builds its first component and stops in TearDown,
        // when the body's locals are already destroyed.
        StartDatabaseEngine();
        // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
        // array and not a literal.
        char pattern[] = "/tmp/zt-database-XXXXXX";
        folder_ = ::mkdtemp(pattern);
    }
    void TearDown() override
    {
        // Stopping comes before the removal, so the engine is done with the folder when its files
        // disappear.
        StopDatabaseEngine();
        std::filesystem::remove_all(folder_);
    }
    std::string path(const std::string& name) const { return folder_ + "/" + name; }

    // Gives the number of an ERUVException, or 0 when the action ran to its end. Exceptions of
    // unrelated types pass through and fail the test, so they cannot be mistaken for success.
    static int engineError(const std::function<void()>& action)
    {
        try {
            action();
        } catch (const ERUVException& error) {
            return error.NativeError();
        }
        return 0;
    }
    // The text is copied into the result because the exception object ends with its handler. An
    // empty result means that nothing was thrown.
    static std::string databaseError(const std::function<void()>& action)
    {
        try {
            action();
        } catch (const EDatabaseError& error) {
            return error.what();
        }
        return "";
    }

    std::string folder_;
};

// Python's struct module reads the header independently of the engine.
std::string pythonHeader(const std::string& file)
{
    // The < in the format means little-endian without padding, so 4 + 2 + 8 + 2 + 2 bytes make up
    // the 18 that are read. The version is stored before the page size but printed last, and the
    // second value is unpacked without being printed.
    const std::string command = "/usr/bin/python3 -c \"import struct,sys; d=open(sys.argv[1],'rb').read(18); "
                                "s,h,v,p,e=struct.unpack('<4sHdHH',d); print(s.decode(), p, e, v)\" '" +
                                file + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    char line[256] = {};
    // A failed start or an empty output gives an empty string, which then fails the caller's
    // comparison.
    if (pipe == nullptr || std::fgets(line, sizeof line, pipe) == nullptr)
        line[0] = 0;
    if (pipe != nullptr)
        ::pclose(pipe);
    std::string text(line);
    // Python's print ends with a newline and fgets keeps it.
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

TEST_F(DatabaseComponent, NewComponentDefaults)
{
    TRUVDatabase database;
    // rfind with start position 0 can match only at the very beginning, which makes it a prefix
    // test; the next check wants something after the prefix.
    EXPECT_EQ(database.DatabaseName().rfind("DiduzarizDB_", 0), 0u);
    EXPECT_GT(database.DatabaseName().size(), std::string("DiduzarizDB_").size());
    EXPECT_TRUE(database.LocalDatabase);
    EXPECT_TRUE(database.KeepConnection());
    EXPECT_FALSE(database.Connected());
    EXPECT_EQ(database.SessionName(), "Default");
    EXPECT_EQ(database.Session(), DefaultSession);
    EXPECT_DOUBLE_EQ(database.FormatVersion(), 4.1);
    EXPECT_EQ(database.CryptoParams.CryptoAlgorithm(), craNone);
    EXPECT_EQ(engineError([&] { database.GetTableNames(nullptr); }), 10877);
}

TEST_F(DatabaseComponent, CreatesOpensClosesAndReopensAFile)
{
    TRUVDatabase database;
    database.SetDatabaseFileName(path("notes.zt3"));
    database.Options.SetPageSize(8192);
    database.Options.SetExtentPageCount(16);
    EXPECT_FALSE(database.DatabaseExists());
    database.CreateDatabase();
    // Creating writes the file and leaves the component closed; opening is a step of its own.
    EXPECT_FALSE(database.Connected());
    EXPECT_TRUE(database.DatabaseExists());
    // The page size and extent count set above must have reached the file, in the order the Python
    // line prints them.
    EXPECT_EQ(pythonHeader(path("notes.zt3")), "ACS2 8192 16 4.1");

    database.Options.SetPageSize(1024);  // the file's own options come back on open
    database.Open();
    EXPECT_TRUE(database.Connected());
    EXPECT_EQ(database.Options.PageSize(), 8192);
    EXPECT_DOUBLE_EQ(database.FormatVersion(), 4.1);
    // The leftover entry proves that GetTableNames replaces the list instead of adding to it.
    std::vector<std::string> tables{"stale"};
    database.GetTableNames(&tables);
    EXPECT_TRUE(tables.empty());
    EXPECT_FALSE(database.TableExists("Notes"));
    database.Close();
    EXPECT_FALSE(database.Connected());
    database.SetConnected(true);
    EXPECT_TRUE(database.Connected());
    EXPECT_EQ(databaseError([&] { database.CreateDatabase(); }), "Cannot perform this operation on an open database");
}

TEST_F(DatabaseComponent, TransactionsCommitAndRollBack)
{
    TRUVDatabase database;
    database.SetDatabaseFileName(path("tx.zt3"));
    // The component has a file name but is not open, and that alone must refuse a transaction.
    EXPECT_NE(databaseError([&] { database.StartTransaction(); }).find("Database is not opened"), std::string::npos);
    database.CreateDatabase();
    database.Open();
    EXPECT_FALSE(database.InTransaction());
    database.StartTransaction();
    EXPECT_TRUE(database.InTransaction());
    database.Commit();
    EXPECT_FALSE(database.InTransaction());
    // A second start shows that Commit left nothing pending, and that Rollback ends a transaction
    // just as well.
    database.StartTransaction();
    database.Rollback();
    EXPECT_FALSE(database.InTransaction());
    // No transaction is running any more, so this rollback must fail.
    EXPECT_NE(engineError([&] { database.Rollback(); }), 0);
}

TEST_F(DatabaseComponent, FileQuestionsOnPlainEncryptedAndMissingFiles)
{
    TRUVDatabase plain;
    plain.SetDatabaseFileName(path("plain.zt3"));
    plain.CreateDatabase();
    // These questions are put to the file while the component is closed.
    EXPECT_FALSE(plain.IsEncrypted());
    EXPECT_FALSE(plain.IsPasswordProtected());
    EXPECT_TRUE(plain.CheckPassword());

    TRUVDatabase secret;
    secret.SetDatabaseFileName(path("secret.zt3"));
    // Algorithm and password are set before CreateDatabase, so the file is encrypted from its
    // creation.
    secret.CryptoParams.SetCryptoAlgorithm(craRijndael_256);
    secret.CryptoParams.SetPassword("right horse");
    secret.CreateDatabase();
    EXPECT_TRUE(secret.IsEncrypted());
    EXPECT_TRUE(secret.IsPasswordProtected());
    EXPECT_TRUE(secret.CheckPassword());
    // Changing the password here changes what the component presents, not the file, so setting the
    // right one again is enough to open it.
    secret.CryptoParams.SetPassword("wrong horse");
    EXPECT_FALSE(secret.CheckPassword());
    EXPECT_NE(engineError([&] { secret.Open(); }), 0);
    secret.CryptoParams.SetPassword("right horse");
    secret.Open();
    EXPECT_EQ(secret.CryptoParams.CryptoAlgorithm(), craRijndael_256);

    TRUVDatabase missing;
    missing.SetDatabaseFileName(path("missing.zt3"));
    // The three questions fail with three numbers, so the number tells which call met the missing
    // file.
    EXPECT_EQ(engineError([&] { missing.IsEncrypted(); }), 10735);
    EXPECT_EQ(engineError([&] { missing.IsPasswordProtected(); }), 10736);
    EXPECT_EQ(engineError([&] { missing.CheckPassword(); }), 10737);
    // engineError keeps only the number, so the call is repeated to look at the text. That it
    // throws has been shown by the line before; this block alone would pass if it did not.
    try {
        missing.CheckPassword();
    } catch (const ERUVException& error) {
        EXPECT_NE(std::string(error.what()).find("Database file '" + path("missing.zt3") + "' does not exists"),
                  std::string::npos);
    }
    // Unlike the questions above, this one answers false for a missing file instead of raising.
    EXPECT_FALSE(missing.TableExists("Anything"));
}

TEST_F(DatabaseComponent, MemoryOpensWithoutAFile)
{
    TRUVDatabase memory;
    // The name alone selects a database in memory; no file name is set.
    memory.SetDatabaseName("MEMORY");
    memory.Open();
    EXPECT_TRUE(memory.Connected());
    memory.Close();
}

TEST_F(DatabaseComponent, NamesAreUniqueInASessionWhileOpen)
{
    TRUVDatabase first;
    first.SetDatabaseName("Shared");
    first.SetDatabaseFileName(path("one.zt3"));
    first.CreateDatabase();
    first.Open();
    TRUVDatabase second;
    // The open database is called Shared, so the refusal shows that names are compared without
    // regard to case.
    EXPECT_NE(databaseError([&] { second.SetDatabaseName("SHARED"); }).find("open database"), std::string::npos);
    EXPECT_NE(databaseError([&] { first.SetDatabaseName("Renamed"); }).find("open database"), std::string::npos);
    second.SetDatabaseName("Other");
    // Either of the two calls may raise; the check needs only the text.
    EXPECT_NE(databaseError([&] { second.SetDatabaseName(""); second.Open(); }).find("Database name missing"),
              std::string::npos);

    // HandleShared databases of one name share the first one's engine session.
    first.Close();
    // Sharing is switched on while the component is closed and takes part in the next open.
    first.HandleShared = true;
    first.Open();
    TRUVDatabase borrower;
    borrower.HandleShared = true;
    // The same name was refused to a component without HandleShared earlier in this test.
    borrower.SetDatabaseName("Shared");
    borrower.Open();
    EXPECT_TRUE(borrower.HandleBorrowed());
    EXPECT_EQ(borrower.EngineSession(), first.EngineSession());
    // Closing the borrower must leave the lender's session open.
    borrower.Close();
    EXPECT_TRUE(first.Connected());
}

TEST_F(DatabaseComponent, UnknownSessionNameRefusesToOpen)
{
    TRUVDatabase database;
    database.SetSessionName("Nobody");
    // A database in memory rules out a file problem, so the error can come only from the session
    // name, which the setter took without complaint.
    database.SetDatabaseName("MEMORY");
    EXPECT_EQ(engineError([&] { database.Open(); }), 20002);
}

TEST_F(DatabaseComponent, RenameAndDeleteReportTheirFailures)
{
    TRUVDatabase database;
    database.SetDatabaseFileName(path("move.zt3"));
    database.CreateDatabase();
    // The target folder does not exist, so the system refuses the move and its reason must show up
    // in the message.
    const std::string renameError = databaseError([&] { database.RenameDatabase(path("no/such/folder.zt3")); });
    EXPECT_NE(renameError.find("Cannot rename database file '" + path("move.zt3")), std::string::npos);
    EXPECT_NE(renameError.find("No such file or directory"), std::string::npos);
    // After a failed rename the property still names the file that exists.
    EXPECT_EQ(database.DatabaseFileName(), path("move.zt3"));

    database.RenameDatabase(path("moved.zt3"));
    EXPECT_EQ(database.DatabaseFileName(), path("moved.zt3"));
    EXPECT_TRUE(std::filesystem::exists(path("moved.zt3")));
    database.DeleteDatabase();
    EXPECT_FALSE(std::filesystem::exists(path("moved.zt3")));
    database.DeleteDatabase();  // already gone: no error

    // A folder with something in it stands where the file should be, which makes the deletion fail
    // on disk.
    std::filesystem::create_directories(path("folder.zt3/inside"));
    database.SetDatabaseFileName(path("folder.zt3"));
    EXPECT_NE(databaseError([&] { database.DeleteDatabase(); }).find("Cannot delete database file '" +
                                                                   path("folder.zt3") + "'"),
              std::string::npos);
}

// A second process, forked while this one has no database open, that opens
// the file when told to and reports 0 (opened), the engine's error number
// modulo 250 plus 1, or 255 for any other failure.
class ChildOpener {
public:
    // The child is forked here and then waits, so it inherits no open database if the caller opens
    // one only afterwards. Run closes the pipe and therefore works once per object.
    ChildOpener(const std::string& file, bool exclusive)
    {
        if (::pipe(go_) != 0)
            throw std::runtime_error("pipe");
        child_ = ::fork();
        // This branch has to end in _exit; returning would run the rest of the test a second time
        // in the child.
        if (child_ == 0) {
            char signal = 0;
            int code = 0;
            // Blocks until Run writes its byte.
            if (::read(go_[0], &signal, 1) != 1)
                ::_exit(254);
            try {
                TRUVDatabase database;
                database.SetDatabaseFileName(file);
                database.Exclusive = exclusive;
                database.Open();
                database.Close();
            } catch (const ERUVException& error) {
                // An exit status carries eight bits, so the number is folded: 30364 % 250 is 114,
                // reported as 115. The added 1 keeps a multiple of 250 from looking like success.
                code = error.NativeError() % 250 + 1;
            } catch (...) {
                code = 255;
            }
            ::_exit(code);
        }
    }
    // Lets the child open and gives its outcome.
    int Run()
    {
        // The arrival of the byte is the signal; its value is not looked at.
        const char signal = 1;
        if (::write(go_[1], &signal, 1) != 1)
            return 253;
        int status = 0;
        ::waitpid(child_, &status, 0);
        ::close(go_[0]);
        ::close(go_[1]);
        // A child ended by a signal has no exit code and counts as a failure.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
    }

private:
    int go_[2] = {-1, -1};
    pid_t child_ = -1;
};

TEST_F(DatabaseComponent, ExclusiveOpenShutsOutOtherProcesses)
{
    {
        // The inner scope destroys the maker, so nothing is open when the children are forked.
        TRUVDatabase maker;
        maker.SetDatabaseFileName(path("shared.zt3"));
        maker.CreateDatabase();
    }
    struct Case {
        bool parentExclusive;
        bool opens;
    };
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        // Built ahead of the parent's open, as the fork must come first. The child asks for a
        // shared open in both cases.
        ChildOpener child(path("shared.zt3"), false);
        TRUVDatabase database;
        database.SetDatabaseFileName(path("shared.zt3"));
        database.Exclusive = c.parentExclusive;
        database.Open();
        const int code = child.Run();
        if (c.opens) {
            EXPECT_EQ(code, 0) << "two shared opens";
        } else {
            EXPECT_NE(code, 0) << "an exclusive open lets no other process in";
            // The codes 253 to 255 report trouble outside the engine.
            EXPECT_LT(code, 250) << "the refusal is the engine's error";
        }
    }
}

TEST_F(DatabaseComponent, ExclusiveOpenShutsOutTheOtherComponentsOfThisProcessAsItDoesOtherProcesses)
{
    const std::string file = path("held.zt3");
    {
        TRUVDatabase maker;
        maker.SetDatabaseFileName(file);
        maker.CreateDatabase();
    }
    // What another process is told while this one holds the file exclusively.
    int otherProcess = 0;
    {
        // This child asks for an exclusive open, and Run is called while the holder still has the
        // file.
        ChildOpener child(file, true);
        TRUVDatabase holder;
        holder.SetDatabaseFileName(file);
        holder.Exclusive = true;
        holder.Open();
        otherProcess = child.Run();
    }
    EXPECT_EQ(otherProcess, 30364 % 250 + 1);

    struct Case {
        bool firstExclusive;
        bool secondExclusive;
        int error;
    };
    // Two shared opens get along; one exclusive side, whichever came first, is enough for a
    // refusal.
    for (const Case c : {Case{false, false, 0}, Case{true, false, 30364}, Case{false, true, 30364},
                         Case{true, true, 30364}}) {
        TRUVDatabase first;
        first.SetDatabaseFileName(file);
        first.Exclusive = c.firstExclusive;
        first.Open();
        TRUVDatabase second;
        second.SetDatabaseFileName(file);
        second.Exclusive = c.secondExclusive;
        // The two flags are streamed so that a failure names its case.
        EXPECT_EQ(engineError([&] { second.Open(); }), c.error) << c.firstExclusive << c.secondExclusive;
        EXPECT_EQ(second.Connected(), c.error == 0);
        // Once the first lets go, the second opens as it asked.
        first.Close();
        // In the first case the second component is open here and in the others it was refused;
        // closing it brings all cases to the same start.
        second.Close();
        second.Open();
        EXPECT_TRUE(second.Connected());
        // The roles are swapped now: the second holds the file and the first asks with its own
        // setting, so again either flag leads to a refusal.
        EXPECT_EQ(engineError([&] { first.Open(); }), c.secondExclusive || c.firstExclusive ? 30364 : 0);
    }
    // A component that borrows the exclusive holder's handle shares its open.
    TRUVDatabase holder;
    holder.HandleShared = true;
    holder.SetDatabaseName("Held");
    holder.SetDatabaseFileName(file);
    holder.Exclusive = true;
    holder.Open();
    TRUVDatabase borrower;
    borrower.HandleShared = true;
    // The same name together with HandleShared makes this a loan of the holder's session rather
    // than a competing open of the file.
    borrower.SetDatabaseName("Held");
    borrower.SetDatabaseFileName(file);
    EXPECT_EQ(engineError([&] { borrower.Open(); }), 0);
    EXPECT_TRUE(borrower.HandleBorrowed());
    // A refused open leaves nothing held behind.
    borrower.Close();
    holder.Close();
    // An exclusive open succeeds only if nobody holds the file, so it detects anything left over.
    TRUVDatabase last;
    last.SetDatabaseFileName(file);
    last.Exclusive = true;
    EXPECT_EQ(engineError([&] { last.Open(); }), 0);
}

// Lets the table below spell bytes in braces, character constants included.
std::vector<uint8_t> message(std::initializer_list<uint8_t> bytes) { return bytes; }

TEST_F(DatabaseComponent, ServerMessagesReachTheirHandlers)
{
    TRUVDatabase local;
    local.SetDatabaseName("MEMORY");
    local.Open();
    const uint8_t kind = 0;
    EXPECT_NE(databaseError([&] { local.ReceiveMessage(&kind, 1); }).find("Error - operation is not supported"),
              std::string::npos);

    TRUVDatabase server;
    // A database that is not local needs a client session to open.
    server.LocalDatabase = false;
    EXPECT_NE(engineError([&] { server.Open(); }), 0) << "no client session yet";

    StandInNetworkedDatabase database;
    database.Open();
    std::string text;
    std::vector<uint8_t> binary;
    std::string streamed;
    database.OnReceiveTextMessage = [&](const std::string& value) { text = value; };
    // The size counts only when there is data, so a null pointer gives an empty vector.
    database.OnReceiveBinaryMessage = [&](const uint8_t* data, int32_t size) {
        binary.assign(data, data + (data ? size : 0));
    };
    database.OnReceiveStreamMessage = [&](TRUVStream& stream) {
        // The string gets its full size first because Read writes straight into it.
        streamed.resize(size_t(stream.GetSize()));
        stream.Read(streamed.data(), int32_t(streamed.size()));
    };

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t error;
    };
    // The first byte is the kind: 0 text, 1 binary, 2 stream. Text and binary go on with a
    // four-byte little-endian length, a stream with eight bytes. So 1, 3, 0, 0, 0, 7, 8, 9 is
    // binary with the three bytes 7, 8 and 9. Four bytes of 0xFF read as -1 and are refused like a
    // text that runs past the end.
    const Case cases[] = {
        {"text", message({0, 2, 0, 0, 0, 'h', 'i'}), 0},
        {"binary", message({1, 3, 0, 0, 0, 7, 8, 9}), 0},
        {"stream", message({2, 2, 0, 0, 0, 0, 0, 0, 0, 'o', 'k'}), 0},
        {"unknown kind ignored", message({9, 1, 2, 3}), 0},
        {"empty", message({}), 11369},
        {"short text length", message({0, 1, 0}), 11370},
        {"text past the end", message({0, 9, 0, 0, 0, 'x'}), 11371},
        {"negative text length", message({0, 0xFF, 0xFF, 0xFF, 0xFF}), 11371},
        {"short binary size", message({1, 1}), 11372},
        {"binary past the end", message({1, 5, 0, 0, 0, 1}), 11373},
        {"short stream size", message({2, 1, 0, 0}), 11374},
        {"huge stream size", message({2, 0, 0, 0, 0, 0, 0, 0, 0x7F, 1}), 11374},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engineError([&] { database.ReceiveMessage(c.bytes.data(), int64_t(c.bytes.size())); }), c.error)
            << c.what;
    // The refused messages came after the good ones, so unchanged values show that they never
    // reached a handler.
    EXPECT_EQ(text, "hi");
    EXPECT_EQ(binary, (std::vector<uint8_t>{7, 8, 9}));
    EXPECT_EQ(streamed, "ok");

    std::vector<std::string> calls;
    database.BeforeConnectionLost = [&](TRUVDatabase&) { calls.push_back("before lost"); };
    // The state is recorded inside the handler, to show that the component is already closed when
    // it runs.
    database.AfterConnectionLost = [&](TRUVDatabase& d) { calls.push_back(d.Connected() ? "open" : "closed"); };
    database.HandleConnectionLoss(false);
    EXPECT_EQ(calls, (std::vector<std::string>{"before lost", "closed"}));
    database.HandleConnectionLoss(true);  // closed: nothing more
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(DatabaseComponent, BeforeDispatchersStartWithAbortCleared)
{
    TRUVDatabase database;
    std::vector<bool> seen;
    // Each handler notes the flag it was given and then sets it, so a flag carried over to the
    // next dispatcher would appear as true in the list.
    auto before = [&](TComponent*, const std::string&, const TRUVDatabase::TFieldValues&, bool& abort) {
        seen.push_back(abort);
        abort = true;
    };
    database.BeforeInsertRecord = before;
    database.BeforeDeleteRecord = before;
    database.BeforeUpdateRecord = [&](TComponent*, const std::string&, const TRUVDatabase::TFieldValues&,
                                      const TRUVDatabase::TFieldValues&, bool& abort) {
        seen.push_back(abort);
        abort = true;
    };
    database.BeforeExecuteSQL = [&](TRUVQuery*, bool& abort) {
        seen.push_back(abort);
        abort = true;
    };
    // A result of true passes on the handler's wish to abort.
    EXPECT_TRUE(database.DoBeforeInsertRecord(nullptr, "T", {}));
    EXPECT_TRUE(database.DoBeforeUpdateRecord(nullptr, "T", {}, {}));
    EXPECT_TRUE(database.DoBeforeDeleteRecord(nullptr, "T", {}));
    EXPECT_TRUE(database.DoBeforeExecuteSQL(nullptr));
    EXPECT_EQ(seen, std::vector<bool>(4, false));
    TRUVDatabase quiet;
    // Without a handler the answer is false, so the operation goes on.
    EXPECT_FALSE(quiet.DoBeforeInsertRecord(nullptr, "T", {}));
    EXPECT_FALSE(quiet.DoProgress(50, TRUVDatabaseOperation::dbopCompact));
}

}  // namespace
}  // namespace ruv
