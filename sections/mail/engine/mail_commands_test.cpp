// The mail commands' plain calls on a copy of the installation template: the
// counts table through the calls and through mailtool for signed-in users
// of mail groups 0, 2 and 12, emptying (with a failure injected between the
// bodies and the list rows), stripping attachments checked with Python's
// email, duplicates, and deleting folders, feed account folders included.
#include "app/datamodule/dm.h"
#include "app/users/password_forms.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema_engine.h"
#include "engine/components/session.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/launch/launch_switches.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/scoped_environment.h"
#include "platform/mime/mime_message.h"
#include "sections/mail/engine/mail_accounts.h"
#include "sections/mail/engine/mail_commands.h"
#include "sections/mail/engine/mail_rule_run.h"
#include "sections/mail/engine/mail_rules_store.h"
#include "sections/mail/engine/mail_counts_test_support.h"
#include "sections/mail/engine/mail_duplicates.h"
#include "sections/mail/engine/mail_folders.h"
#include "sections/mail/engine/mail_slice.h"
#include "sections/mail/engine/mail_store.h"
#include "sections/mail/engine/mail_test_peers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace mailcounts;

// Each test works on its own database file, written from the template into a temporary directory.
// Commands run through module_, while Scalar reads the rows back with a query of its own, so a
// check sees what was stored and not only what a command reported.
class MailCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The environment points into the temporary directory before the engine starts and the
        // module opens, so whatever reads these variables from here on finds the test's own
        // directory. The file must be written before Open, which connects to it.
        UseProgramResources(ZentavoArtwork());
        ASSERT_TRUE(dir_.isValid());
        environment_.Set("ZENTAVO_HOME", dir_.path().toStdString());
        environment_.Set("XDG_CONFIG_HOME", (dir_.path() + "/config").toStdString());
        ruv::StartDatabaseEngine();
        mail::RegisterMailEngine();
        file_ = dir_.path() + "/office.zt3";
        schema::WriteTemplate(file_.toStdString());
        Open();
    }
    void TearDown() override
    {
        // The module has to let go of its connection while the engine still runs, so closing comes
        // before the stop.
        Close();
        ruv::StopDatabaseEngine();
        ResetLaunchSwitches();
    }
    void Open()
    {
        // The old module is destroyed before the new one is built. Assignment alone would build
        // the second first, and for a moment two modules would exist on the same file.
        module_.reset();
        module_ = std::make_unique<Tdm>();
        TVelmDB& db = *module_->Zentv;
        db.UseLocalEngine("Zentv");
        db.SetDatabaseFileName(file_.toStdString());
        db.SetConnected(true);
        ASSERT_TRUE(module_->OpenTables());
    }
    void Close()
    {
        // TearDown also runs when SetUp ended early, so there may be no module at all.
        // CloseDatabase can itself change rows: with AlwaysEmptyTrash on and the right to delete,
        // it empties the Deleted folder.
        if (module_ && module_->Connected())
            module_->CloseDatabase();
        module_.reset();
    }
    // The first column of the first row as a number. No row gives -1, which keeps a missing row
    // apart from a stored 0; text that is not a number reads as 0.
    int Scalar(const std::string& Sql)
    {
        TVelmDBQuery query(module_->Zentv.get());
        query.GetSQL()->SetText(Sql);
        query.Open();
        return query.GetEof() ? -1 : query.GetFieldText(0).toInt();
    }
    void Exec(const std::string& Sql)
    {
        TVelmDBQuery query(module_->Zentv.get());
        query.GetSQL()->SetText(Sql);
        query.ExecSQL();
    }
    // Returns the id of the new EmailList row, the id that marks, moves and deletes take. The row
    // need not land in FolderId: a folder that no longer exists sends it to the Inbox, as the feed
    // account test checks.
    int Store(int FolderId, const QByteArray& Bytes)
    {
        mail::TStored stored;
        EXPECT_TRUE(mail::StoreReceivedMessage(*module_, stored, FolderId, -1, false, 0,
                                               MimeMessage::parse(Bytes, MimeMode::Raw), 0, {}));
        return stored.ListId;
    }
    // A fresh database in the administrator session of a user of Group.
    void Fresh(int Group)
    {
        // The file can only be written anew once nothing has it open. The group is set after the
        // session starts, so that starting it cannot replace the value.
        Close();
        schema::WriteTemplate(file_.toStdString());
        Open();
        module_->StartAdministratorSession();
        module_->CurrentUser.EmailGroup = Group;
    }
    // The default folders are made sure of before the lookup, so the id exists also in a new
    // database. Some tests call this for that effect alone and drop the id.
    int Inbox()
    {
        mail::MailOf(*module_)->EnsureDefaultMailFolders();
        return mail::SpecialMailFolderId(*module_, mail::kMailInbox);
    }

    // Members are destroyed in reverse order, so the module goes first and the directory with the
    // database last.
    QTemporaryDir dir_;
    ScopedEnvironment environment_;
    QString file_;
    std::unique_ptr<Tdm> module_;
};

// ---- The counts table through the plain calls.

TEST_F(MailCommands, TheCountsTableKeepsEveryFoldersCountsForEachMailGroup)
{
    // Groups 0 and 2 have bits of their own. 12 lies outside 0 to 9 and must behave like group 0
    // throughout the table.
    for (int group : {0, 2, 12}) {
        SCOPED_TRACE("mail group " + std::to_string(group));
        // A new database for each group keeps the counters of one round out of the next.
        Fresh(group);
        const TCountWorld world = MakeCountWorld(*module_);
        EngineRunner runner(*module_);
        // The same table runs again through mailtool further down. Only the runner, which carries
        // out the steps, and the source, which reads the counts back, differ.
        RunCountTable(runner, world, ModuleSource(*module_));
    }
}

TEST_F(MailCommands, RunningTheRulesMovesMatchingMessagesWithTheirCountsForEachMailGroup)
{
    for (int group : {0, 3}) {
        SCOPED_TRACE("mail group " + std::to_string(group));
        Fresh(group);
        const TCountWorld world = MakeCountWorld(*module_);
        // The first rule moves, flags and colours its message, and the second only moves, so one
        // run covers a rule with several actions beside a plain move.
        mail::TMailRuleData counted;
        counted.Active = true;
        counted.bAct_PutInFolder = true;
        counted.Act_PutInFolder = world.Folder(TFolderRole::General);
        counted.bAct_Flag = true;
        counted.Act_Flag = 2;
        // The colour is stored in the SpamIndex column, which is where the check below looks for
        // 255.
        counted.MessageColor = 255;
        counted.Conditions.push_back({mail::rfSubject, mail::rmContains, "count 1"});
        mail::TMailRuleData third;
        third.Active = true;
        third.bAct_PutInFolder = true;
        third.Act_PutInFolder = world.Folder(TFolderRole::Spam);
        third.Conditions.push_back({mail::rfSender, mail::rmContains, "s3@"});
        ASSERT_TRUE(mail::SaveMailRules(*module_, {counted, third}));
        // The spam checks stay out: a blacklisted sender is not moved.
        mail::MailOf(*module_)->Blacklist.Assign({QStringLiteral("s4@example.org")});

        const mail::TRuleRunResult run = mail::RunRulesOnMessages(*module_, world.Messages);
        ASSERT_TRUE(run.Ran);
        EXPECT_EQ(run.Changed, 2);
        // Ids turns positions in the world's message list into row ids. Message 1 matches by
        // subject and message 3 by sender; the vectors are compared in order.
        EXPECT_EQ(run.Moved, world.Ids({1, 3}));
        ExpectCountsRight(ModuleSource(*module_), world, "after the rule run");
        EXPECT_EQ(Scalar("SELECT FlagId FROM EmailList WHERE id = " + std::to_string(world.Messages[1])), 2);
        EXPECT_EQ(Scalar("SELECT SpamIndex FROM EmailList WHERE id = " + std::to_string(world.Messages[1])), 255);
        // Message 4 comes from the blacklisted sender and matches neither rule, so it must still
        // be in the Inbox.
        EXPECT_EQ(Scalar("SELECT FolderId FROM EmailList WHERE id = " + std::to_string(world.Messages[4])),
                  world.Folder(TFolderRole::Inbox));
        // Run again: every message stands where its rule sends it.
        EXPECT_EQ(mail::RunRulesOnMessages(*module_, world.Messages).Changed, 0);
        // A second run that changes nothing must not move a counter either; counting a message
        // again in the folder it already stands in would show here.
        ExpectCountsRight(ModuleSource(*module_), world, "after the second run");
    }
}

TEST_F(MailCommands, MarkingAsItIsChangesAndCountsNothingAndEachFolderKeepsItsOwnCount)
{
    module_->StartAdministratorSession();
    const int inbox = Inbox();
    const int general = Scalar("SELECT id FROM Folders WHERE FolderType = 1301");
    const int a = Store(inbox, CountMessage(1)), b = Store(general, CountMessage(2));
    // Both entries give folder 0, yet the counters of the Inbox and of the general folder move
    // below. The folder to count in must therefore come from the stored row and not from the
    // caller's copy.
    std::vector<mail::TMessageMarks> both{{a, 0, 0, false}, {b, 0, 0, false}};
    mail::TMarkResult result = mail::MarkMessages(*module_, both, mail::TMarkKind::Read, 2);
    EXPECT_EQ(result.Read, 2);
    // Group 2 owns bit 1 << 2, which is 4. The counter columns are numbered from 1, so the same
    // group's counter is numofread_user3.
    EXPECT_EQ(both[0].ReadMarks, 4u);
    EXPECT_EQ(Scalar("SELECT numofread_user3 FROM Folders WHERE id = " + std::to_string(inbox)), 1);
    EXPECT_EQ(Scalar("SELECT numofread_user3 FROM Folders WHERE id = " + std::to_string(general)), 1);
    const int root = Scalar("SELECT id FROM Folders WHERE FolderType = 1300");
    // Counts belong to the folder that holds the message and are not added up anywhere else, so
    // the folder of type 1300 stays at 0.
    EXPECT_EQ(Scalar("SELECT NumOfItems FROM Folders WHERE id = " + std::to_string(root)), 0);
    // The first call set the bits in this same vector, so the second finds nothing to change and
    // the counter must stay at 1.
    result = mail::MarkMessages(*module_, both, mail::TMarkKind::Read, 2);
    EXPECT_TRUE(result.Changed.empty());
    EXPECT_EQ(result.Read, 0);
    EXPECT_EQ(Scalar("SELECT numofread_user3 FROM Folders WHERE id = " + std::to_string(inbox)), 1);
    // Replied marks move no counter.
    result = mail::MarkMessages(*module_, both, mail::TMarkKind::Replied, 2);
    EXPECT_EQ(result.Replied, 2);
    EXPECT_TRUE(result.Counts.Empty());
    // A message whose row is gone changes in memory and is not counted.
    std::vector<mail::TMessageMarks> gone{{99999, inbox, 0, false}};
    // The mark is set in memory as bit 1 for group 0, but no row was written, so Read stays 0. The
    // entry names the Inbox, whose group 0 counter is checked at the end of the test.
    result = mail::MarkMessages(*module_, gone, mail::TMarkKind::Read, 0);
    EXPECT_EQ(gone[0].ReadMarks, 1u);
    EXPECT_EQ(result.Read, 0);
    // A group outside 0 to 9 marks the bit of group 0 and moves its counter.
    const int c = Store(inbox, CountMessage(3));
    std::vector<mail::TMessageMarks> outside{{c, 0, 0, false}};
    // Group 12 falls back to group 0, so the mark is 1 << 0 and the counter to move is
    // numofread_user1.
    const mail::TMarkResult outsideResult = mail::MarkMessages(*module_, outside, mail::TMarkKind::Read, 12);
    EXPECT_EQ(outsideResult.Read, 1);
    EXPECT_EQ(outside[0].ReadMarks, 1u);
    // The mark is read back unsigned, the type the marks have in memory.
    TVelmDBQuery marks(module_->Zentv.get());
    marks.GetSQL()->SetText("SELECT HasReadMU FROM EmailList WHERE id = " + std::to_string(c));
    marks.Open();
    EXPECT_EQ(marks.GetAsLongWord("HasReadMU"), 1u);
    // The one counted message is the last one stored. Had the message without a row been counted
    // for group 0 as well, this would be 2.
    EXPECT_EQ(Scalar("SELECT numofread_user1 FROM Folders WHERE id = " + std::to_string(inbox)), 1);
}

// ---- mailtool, signed in as users of groups 0, 2 and 12.

class ToolRunner : public TCountRunner {
public:
    // Carries out the table's steps by starting mailtool once for each step, so nothing is kept in
    // memory between two of them and each must find its state in the file.
    ToolRunner(QString File, QStringList SignIn) : FFile(std::move(File)), FSignIn(std::move(SignIn)) {}
    QByteArray Run(QStringList Arguments)
    {
        int status = -1;
        // The tool expects the file first, then the sign-in, then the command with its arguments.
        // A status that is not 0 fails the test and shows the command line with its output.
        const QByteArray out = RunTool(QStringLiteral(MAILTOOL), QStringList{FFile} + FSignIn + Arguments, {}, status);
        EXPECT_EQ(status, 0) << Arguments.join(' ').toStdString() << ": " << out.toStdString();
        return out;
    }
    static QStringList Texts(const std::vector<int>& Ids)
    {
        QStringList texts;
        for (int id : Ids)
            texts << QString::number(id);
        return texts;
    }
    // The group argument is not passed on: the tool has to take the group from the signed-in user,
    // which is what this run of the table is there to check.
    void Mark(mail::TMarkKind Kind, const std::vector<int>& Ids, int) override
    {
        // Indexed by the value of TMarkKind, so the words must stay in the order of the enum;
        // Replied is 2 and gives "replied". A new kind needs its word here.
        static const char* const kinds[] = {"read", "unread", "replied", "notreplied"};
        Run(QStringList{"mark", kinds[int(Kind)]} + Texts(Ids));
    }
    // Only the target and the ids reach the tool, which must find out by itself which folder each
    // message leaves.
    void Move(const std::vector<int>& Ids, int, int To) override
    {
        Run(QStringList{"move", "--to", QString::number(To)} + Texts(Ids));
    }
    // Done as an ordinary move, so SpamId has to be set before the table runs.
    void MoveToSpam(const std::vector<int>& Ids, int) override
    {
        Run(QStringList{"move", "--to", QString::number(SpamId)} + Texts(Ids));
    }
    void Delete(const std::vector<int>& Ids, int) override { Run(QStringList{"delete"} + Texts(Ids)); }
    // The tool empties by name and not by id. Any folder other than SpamId is taken to be the
    // Deleted folder, so only these two may be passed.
    void Empty(int FolderId) override { Run({"empty", FolderId == SpamId ? "spam" : "deleted"}); }
    // Known only once the world has been made, so the test sets it after building the runner. Left
    // at 0, emptying the spam folder would be sent as "deleted".
    int SpamId = 0;

private:
    QString FFile;
    QStringList FSignIn;
};

// ztsql's rows of Sql on File (the header line left out), split at tabs.
std::vector<QStringList> ZtsqlRows(const QString& File, const QString& Sql)
{
    int status = -1;
    const QByteArray out = RunTool(QStringLiteral(ZT_ZTSQL), {"-c", Sql, File}, {}, status);
    EXPECT_EQ(status, 0) << Sql.toStdString();
    std::vector<QStringList> rows;
    const QList<QByteArray> lines = out.split('\n');
    // Starts at 1 to pass over the header. The output's last newline leaves an empty piece behind,
    // which the check for empty lines drops. Splitting at tabs and newlines works because the
    // queries here read only numbers.
    for (qsizetype i = 1; i < lines.size(); ++i)
        if (!lines[i].isEmpty())
            rows.push_back(QString::fromUtf8(lines[i]).split(QLatin1Char('\t')));
    return rows;
}

// Reads the counts through a separate program, so the module is not needed while the file is
// closed here. The file name is captured by value because the functions are called after this one
// has returned.
TCountSource ZtsqlSource(const QString& File)
{
    TCountSource source;
    source.ListRows = [File] {
        TListRows rows;
        for (const QStringList& row : ZtsqlRows(File, QStringLiteral("SELECT FolderId, HasReadMU FROM EmailList")))
            rows.emplace_back(row.value(0).toInt(), row.value(1).toUInt());
        return rows;
    };
    // Reads the item count and all the read counters in one row: column 0 holds NumOfItems and
    // group g stands in column g + 1, so group 2 is column 3. Both loops must run over the groups
    // in the same order.
    source.Stored = [File](int FolderId) {
        QString sql = QStringLiteral("SELECT NumOfItems");
        for (int group = 0; group < mail::kMailGroupCount; ++group)
            sql += QStringLiteral(", ") + mail::ReadCounterColumn(group);
        const std::vector<QStringList> rows =
            ZtsqlRows(File, sql + QStringLiteral(" FROM Folders WHERE id = %1").arg(FolderId));
        mail::TFolderCounts counts;
        // A folder without a row gives counts as they are first made, so the comparison fails by
        // its numbers and not by reading past the end of the rows.
        if (rows.empty())
            return counts;
        counts.Items = rows[0].value(0).toInt();
        for (int group = 0; group < mail::kMailGroupCount; ++group)
            counts.Read[size_t(group)] = rows[0].value(group + 1).toInt();
        return counts;
    };
    return source;
}

TEST_F(MailCommands, TheCountsTableThroughMailtoolForSignedInUsers)
{
    for (int group : {0, 2, 12}) {
        SCOPED_TRACE("mail group " + std::to_string(group));
        // The session in this process only builds the world and stays in group 0. The group under
        // test goes into the user's row, where the tool reads it.
        Fresh(0);
        const TCountWorld world = MakeCountWorld(*module_);
        // A database with sign-in on and its user of that group (an
        // administrator, so every command is allowed).
        const std::string hash =
            users::HashPasswordWith(ruv::TSecretText(std::string("pw")), std::string(16, '\x22'), 1000);
        TVelmDBQuery user(module_->Zentv.get());
        // One parameter, Name, fills the user name, the caption and the resource id. The password
        // goes in as its hash, never as plain text.
        user.GetSQL()->SetText("INSERT INTO Resources (Username, Password, Status, Caption, ResourceID, "
                               "eMailGroupNumber) VALUES (:Name, :Password, 1, :Name, :Name, :Group)");
        user.ParamByName("Name").SetAsString("mailer");
        user.ParamByName("Password").SetAsString(hash);
        // 12 is stored as it is, so falling back to group 0 is left to the tool.
        user.ParamByName("Group").SetAsInteger(group);
        user.ExecSQL();
        // Turns sign-in on for the file. It has to be written while the module is still open, and
        // after the world was made in a session without sign-in.
        ASSERT_TRUE(module_->WriteDBValue(QStringLiteral("dbmode"), QStringLiteral("signin")));
        // The module gives the file up before the first tool starts, since the tool opens it from
        // another process.
        Close();
        ToolRunner runner(file_, {"--user", "mailer", "--password", "pw"});
        runner.SpamId = world.Folder(TFolderRole::Spam);
        // Without the sign-in the tool refuses.
        int status = -1;
        RunTool(QStringLiteral(MAILTOOL), {file_, "folders"}, {}, status);
        EXPECT_NE(status, 0);
        RunCountTable(runner, world, ZtsqlSource(file_));
        Open();
    }
}

// ---- Emptying.

TEST_F(MailCommands, EmptyingRemovesTheRootsBodiesAndListRowsInOneTransaction)
{
    module_->StartAdministratorSession();
    const int inbox = Inbox();
    const int deleted = mail::SpecialMailFolderId(*module_, mail::kMailDeleted);
    // A folder inside the Deleted folder, there to show that emptying does not reach into
    // sub-folders.
    const int old = module_->AddFolder(deleted, 1301, QString(), 2, 0, -1, QStringLiteral("Old"));
    std::vector<int> ids;
    for (int n = 0; n < 4; ++n)
        ids.push_back(Store(inbox, CountMessage(n)));
    // The mark is set for group 3 while the message is still in the Inbox. That numofread_user4 of
    // the Deleted folder reads 1 below shows that a move carries the read count along.
    std::vector<mail::TMessageMarks> marks{{ids[0], 0, 0, false}};
    mail::MarkMessages(*module_, marks, mail::TMarkKind::Read, 3);
    mail::MoveMessages(*module_, {ids[0], ids[1], ids[2]}, deleted);
    mail::MoveMessages(*module_, {ids[3]}, old);
    const std::string where = " FROM Folders WHERE id = " + std::to_string(deleted);
    EXPECT_EQ(Scalar("SELECT numofread_user4" + where), 1);

    // A failure after the bodies went leaves every row. (The three bodies
    // go by one write; the list rows' write after it fails.)
    int writes = 0;
    // The hook is asked before each write, and false makes that write fail. The count goes to 1
    // and passes, then to 2 and fails, which lands between the bodies and the list rows.
    module_->Zentv->WriteFailureHook = [&writes](const std::string&) { return ++writes <= 1; };
    EXPECT_ANY_THROW(mail::EmptyMailFolder(*module_, deleted));
    module_->Zentv->WriteFailureHook = {};
    // Exactly two writes were tried: nothing more was written after the failure, and the bodies
    // did go by a single write.
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM EmailList"), 4);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM EmailBody"), 4);
    EXPECT_EQ(Scalar("SELECT NumOfItems" + where), 3);

    // With the Deleted folder's id still unknown the close-time emptying
    // looks it up, and the sub-folder keeps its message.
    module_->SetSpecialFolderId(mail::kMailDeleted, 0);
    module_->EmptyDeletedItemsFolder();
    EXPECT_EQ(module_->SpecialFolderId(mail::kMailDeleted), deleted);
    // Of the four messages three were in the Deleted folder. The one in its sub-folder stays, with
    // its body and its count.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM EmailList"), 1);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM EmailList WHERE FolderId = " + std::to_string(old)), 1);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM EmailBody"), 1);
    EXPECT_EQ(Scalar("SELECT NumOfItems" + where), 0);
    EXPECT_EQ(Scalar("SELECT numofread_user4" + where), 0);
    EXPECT_EQ(Scalar("SELECT NumOfItems FROM Folders WHERE id = " + std::to_string(old)), 1);
}

TEST_F(MailCommands, ClosingEmptiesTheDeletedFolderOnlyWithTheSettingAndTheRight)
{
    module_->StartAdministratorSession();
    // The comma runs Inbox() first, for the default folders it makes, and drops its result; the
    // Deleted folder can then be looked up.
    const int deleted = (Inbox(), mail::SpecialMailFolderId(*module_, mail::kMailDeleted));
    Store(deleted, CountMessage(1));
    module_->Options.AlwaysEmptyTrash = false;
    // Closed directly and not through the fixture's Close, since closing is the step under test.
    // With the setting off the message must survive it.
    module_->CloseDatabase();
    Open();
    module_->StartAdministratorSession();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM EmailList"), 1);
    // Without "Delete Mail" nothing goes.
    module_->CurrentUser.Permissions[3 + 102] = 0;
    module_->Options.AlwaysEmptyTrash = true;
    // Called without closing, so that the missing right alone is tested while the setting is
    // already on.
    module_->EmptyDeletedItemsFolder();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM EmailList"), 1);
    module_->CurrentUser.Permissions[3 + 102] = 1;
    // Now the setting and the right are both there, so closing removes the message. The rows are
    // counted only after opening the file again.
    module_->CloseDatabase();
    Open();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM EmailList"), 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM EmailBody"), 0);
}

// ---- Stripping attachments.

const QByteArray kTwoAttachments =
    "From: Ann <ann@example.org>\r\nTo: me@example.org\r\nSubject: Two files\r\nMIME-Version: 1.0\r\n"
    "Date: Tue, 01 Dec 2026 09:00:00 +0000\r\nContent-Type: multipart/mixed; boundary=\"m\"\r\n\r\n"
    "--m\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\nTwo files attached.\r\n"
    "--m\r\nContent-Type: application/pdf\r\nContent-Disposition: attachment; filename=\"a.pdf\"\r\n"
    "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQKJcfs\r\n"
    "--m\r\nContent-Type: application/zip\r\nContent-Disposition: attachment; filename=\"b.zip\"\r\n"
    "Content-Transfer-Encoding: base64\r\n\r\nUEsDBBQAAAAIAAAAIQAAAAAAAAAAAAAAAAA=\r\n--m--\r\n";
// The picture is inline, has no file name and is used by the HTML beside it. It is still a part
// that is not text, so stripping takes it as well.
const QByteArray kInlinePicture =
    "From: Bob <bob@example.org>\r\nTo: me@example.org\r\nSubject: A picture\r\nMIME-Version: 1.0\r\n"
    "Date: Tue, 01 Dec 2026 10:00:00 +0000\r\nContent-Type: multipart/related; boundary=\"r\"\r\n\r\n"
    "--r\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>See <img src=\"cid:pic1\"></p>\r\n"
    "--r\r\nContent-Type: image/png\r\nContent-ID: <pic1>\r\nContent-Disposition: inline\r\n"
    "Content-Transfer-Encoding: base64\r\n\r\niVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGNgYGD4DwABBAEAwS2OUAAAAABJRU5ErkJggg==\r\n"
    "--r--\r\n";
// Several parts, but all of them text: being multipart is no reason to rewrite a message.
const QByteArray kNoAttachment =
    "From: Carl <carl@example.org>\r\nTo: me@example.org\r\nSubject: Just text\r\nMIME-Version: 1.0\r\n"
    "Date: Tue, 01 Dec 2026 11:00:00 +0000\r\nContent-Type: multipart/alternative; boundary=\"a\"\r\n\r\n"
    "--a\r\nContent-Type: text/plain\r\n\r\nplain\r\n--a\r\nContent-Type: text/html\r\n\r\n<p>html</p>\r\n--a--\r\n";

// The content types of every part Python's email finds in Bytes.
QStringList PythonPartTypes(const QByteArray& Bytes)
{
    // A second, independent parser reads the result, so a mistake shared by our own MIME reader
    // and writer would not go unnoticed. walk() also yields the containers, which are filtered
    // out.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {"-c", "import sys, email\nm = email.message_from_bytes(sys.stdin.buffer.read())\n"
                        "print(' '.join(p.get_content_type() for p in m.walk() if not p.is_multipart()))"});
    python.write(Bytes);
    // Python reads its input to the end, so it starts parsing only once the channel is closed.
    // Without this the wait would run into its time limit.
    python.closeWriteChannel();
    EXPECT_TRUE(python.waitForFinished(60000));
    // No output at all gives a list of one empty string, which equals none of the expected lists.
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
}

TEST_F(MailCommands, StrippingLeavesOnlyTextPartsAndLeavesAMessageWithoutAttachmentsAsItIs)
{
    module_->StartAdministratorSession();
    const int inbox = Inbox();
    const int two = Store(inbox, kTwoAttachments), picture = Store(inbox, kInlinePicture),
              none = Store(inbox, kNoAttachment);
    const mail::TStripReport report = mail::StripAttachments(*module_, {two, picture, none});
    // The PDF, the ZIP and the inline picture make 3 parts in 2 messages; the message of plain
    // text and HTML adds to neither number.
    EXPECT_EQ(report.Parts, 3);
    EXPECT_EQ(report.Messages, 2);
    // Only the messages that were rewritten are added up. The one left alone does not count
    // towards the size examined.
    EXPECT_EQ(report.SizeExamined, kTwoAttachments.size() + kInlinePicture.size());
    // The total in the text is the whole size of the rewritten messages, not that of the parts
    // taken out; the saving is that total less what was kept.
    EXPECT_EQ(report.Text(), QStringLiteral("3 attachment(s) totaling %1 have been removed from 2 message(s) saving %2")
                                 .arg(mail::FormatByteSize(report.SizeExamined))
                                 .arg(mail::FormatByteSize(report.SizeExamined - report.SizeKept)));
    EXPECT_EQ(PythonPartTypes(mail::StoredMessageBytes(*module_, two)), QStringList{"text/plain"});
    EXPECT_EQ(PythonPartTypes(mail::StoredMessageBytes(*module_, picture)), QStringList{"text/html"});
    EXPECT_EQ(mail::StoredMessageBytes(*module_, none), kNoAttachment);
    for (int id : {two, picture}) {
        EXPECT_EQ(Scalar("SELECT EmailSize FROM EmailList WHERE id = " + std::to_string(id)),
                  mail::StoredMessageBytes(*module_, id).size());
        // The logical column is tested in the WHERE clause and a count read back, because Scalar
        // returns only numbers and would turn a word such as "false" into 0.
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM EmailList WHERE HasAttachments = FALSE AND id = " + std::to_string(id)), 1);
    }
    EXPECT_EQ(Scalar("SELECT EmailSize FROM EmailList WHERE id = " + std::to_string(none)), kNoAttachment.size());
    // Once stripped there is nothing more to remove.
    EXPECT_EQ(mail::StripAttachments(*module_, {two, picture, none}).Messages, 0);
}

// ---- Duplicates.

TEST(MailDuplicates, LaterCopiesAreMarkedAndASizeMakesADifference)
{
    const mail::TDuplicateKey copy{1, "Ann <a@x.org>", "me@x.org", "a@x.org", "me@x.org", "Hello", 100};
    // Takes every field from the first key except the three given, so each entry in the list
    // differs from it in known ways.
    auto with = [&copy](int Id, int Size, const QString& Subject) {
        mail::TDuplicateKey key = copy;
        key.Id = Id;
        key.Size = Size;
        key.Subject = Subject;
        return key;
    };
    const std::vector<mail::TDuplicateKey> list = {copy,
                                                   with(2, 101, "Hello"),
                                                   with(3, 100, "Hello"),
                                                   with(-2, 100, "Hello"),
                                                   with(4, 100, "hello"),
                                                   with(5, 100, "Hello"),
                                                   with(6, 101, "Hello")};
    // The results are positions, not ids. 2 and 5 repeat entry 0, and 6 repeats entry 1, which has
    // size 101. Entry 3 is equal too, but its id is negative and it is left out; entry 4 differs
    // by the case of its subject.
    EXPECT_EQ(mail::FindDuplicateMessages(list), (std::vector<size_t>{2, 5, 6}));
}

TEST_F(MailCommands, MailtoolPrintsTheDuplicatesOfAFolderType)
{
    module_->StartAdministratorSession();
    const int inbox = Inbox();
    const int first = Store(inbox, CountMessage(1));
    const int second = Store(inbox, CountMessage(1));
    Store(inbox, CountMessage(2));
    const int third = Store(inbox, CountMessage(1));
    Close();
    int status = -1;
    // --folder takes a folder type, here the Inbox's 1310, and not an id. The first of the three
    // equal messages is the one to keep, so only the later two ids are printed, one on each line.
    EXPECT_EQ(RunTool(QStringLiteral(MAILTOOL), {file_, "duplicates", "--folder", "1310"}, {}, status),
              QByteArray::number(second) + "\n" + QByteArray::number(third) + "\n");
    EXPECT_EQ(status, 0);
    EXPECT_GT(second, first);
    Open();
}

// ---- Colours and flags.

TEST_F(MailCommands, ColoursAndFlagsAreWrittenForExistingRowsOnly)
{
    module_->StartAdministratorSession();
    const int inbox = Inbox();
    const int a = Store(inbox, CountMessage(1)), b = Store(inbox, CountMessage(2));
    // 4242 has no row, so it is missing from the result, while the ids on either side of it are
    // still written and keep their order.
    EXPECT_EQ(mail::SetMessagesColour(*module_, {a, 4242, b}, 0x00FF00), (std::vector<int>{a, b}));
    // 0x00FF00 is 255 * 256 = 65280, stored as it was given in SpamIndex.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM EmailList WHERE SpamIndex = 65280"), 2);
    EXPECT_EQ(mail::SetMessagesFlag(*module_, {a}, 7), (std::vector<int>{a}));
    EXPECT_EQ(Scalar("SELECT FlagId FROM EmailList WHERE id = " + std::to_string(a)), 7);
    // Flag 0 takes the marker off again.
    mail::SetMessagesFlag(*module_, {a}, 0);
    EXPECT_EQ(Scalar("SELECT FlagId FROM EmailList WHERE id = " + std::to_string(a)), 0);
}

// ---- Deleting folders.

TEST_F(MailCommands, DeletingAFolderTakesItsMessagesAndBodiesOrNothing)
{
    module_->StartAdministratorSession();
    const int inbox = Inbox();
    const int general = Scalar("SELECT id FROM Folders WHERE FolderType = 1301");
    const int sub = module_->AddFolder(general, 1301, QString(), 2, 0, -1, QStringLiteral("Sub"));
    Store(sub, CountMessage(1));
    // The cases run in order, and each needs what the one before left: the general folder is
    // refused while its sub-folder exists and is deleted once that is gone.
    const struct {
        const char* why;
        int folder;
        bool deleted;
    } cases[] = {{"a folder with a sub-folder is refused", general, false},
                 {"the Inbox is no folder to delete", inbox, false},
                 {"a folder of one message", sub, true},
                 {"the folder's sub-folder gone, the folder goes too", general, true}};
    for (const auto& c : cases)
        EXPECT_EQ(mail::DeleteMailFolder(*module_, c.folder), c.deleted) << c.why;
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM EmailList"), 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM EmailBody"), 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Folders WHERE FolderType = 1301"), 0);

    // Type 1301 and 1901 folders can be renamed and deleted. Type 1801 with id 0 can only be
    // deleted, and the remaining types allow neither.
    const struct {
        int type, id;
        bool rename, remove;
        const char* label;
    } kinds[] = {{1301, 5, true, true, "Folder"},         {1901, 5, true, true, "Feed Account"},
                 {1801, 0, false, true, "Feed Account"}, {1310, 5, false, false, "Folder"},
                 {1340, 5, false, false, "Folder"},      {1350, 5, false, false, "Folder"},
                 {1300, 5, false, false, "Folder"}};
    for (const auto& k : kinds) {
        EXPECT_EQ(mail::IsRenamableMailFolder(k.type, k.id), k.rename) << k.type;
        EXPECT_EQ(mail::IsDeletableMailFolder(k.type), k.remove) << k.type;
        EXPECT_EQ(mail::MailFolderLabel(k.type), k.label) << k.type;
    }
    // The wording depends on the count: 1 is written in the singular, 3 as "all 3 records", and an
    // empty folder still gets the warning at the end.
    EXPECT_TRUE(mail::MailFolderDeleteQuestion("Work", 1).startsWith("Work (Contains 1 record)\r\n\r\n"));
    EXPECT_TRUE(mail::MailFolderDeleteQuestion("Work", 3).contains("and all 3 records residing"));
    EXPECT_TRUE(mail::MailFolderDeleteQuestion("Work", 0).endsWith("you will not be able to retrieve it."));
}

TEST_F(MailCommands, AFailedFolderDeleteLeavesTheFolderItsMessagesAndBodies)
{
    module_->StartAdministratorSession();
    Inbox();
    const int general = Scalar("SELECT id FROM Folders WHERE FolderType = 1301");
    Store(general, CountMessage(1));
    int writes = 0;
    // The first write passes and every later one fails, so the delete breaks off with part of its
    // work done. All three tables must then read as before.
    module_->Zentv->WriteFailureHook = [&writes](const std::string&) { return ++writes <= 1; };
    EXPECT_ANY_THROW(mail::DeleteMailFolder(*module_, general));
    module_->Zentv->WriteFailureHook = {};
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Folders WHERE id = " + std::to_string(general)), 1);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM EmailList"), 1);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM EmailBody"), 1);
}

TEST_F(MailCommands, DeletingAFeedAccountsFolderTakesTheAccountAndLaterStoresGoToTheInbox)
{
    module_->StartAdministratorSession();
    const int inbox = Inbox();
    mail::TMailAccItemData feed;
    feed.Name = QStringLiteral("News");
    feed.AccountOrder = 2;
    feed.POP3Host = QStringLiteral("http://127.0.0.1:1/feed.xml");
    // Filled in by InsertMailAccount with the folder it made for the account, which is why it is
    // checked to be above 0 before use.
    int feedFolder = 0;
    bool keyringMissing = false;
    const int account =
        mail::InsertMailAccount(*module_, mail::MailOf(*module_)->Passwords, feed, feedFolder, -1, keyringMissing);
    ASSERT_GT(account, 0);
    ASSERT_GT(feedFolder, 0);
    Store(feedFolder, CountMessage(1));
    ASSERT_TRUE(mail::DeleteMailFolder(*module_, feedFolder));
    // Deleting the folder must take the account with it; otherwise the account would go on naming
    // a folder that no longer exists.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM EmailAccounts"), 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Folders WHERE id = " + std::to_string(feedFolder)), 0);
    // Whatever still names the folder stores into the Inbox.
    const int stored = Store(feedFolder, CountMessage(2));
    EXPECT_EQ(Scalar("SELECT FolderId FROM EmailList WHERE id = " + std::to_string(stored)), inbox);

    // A check of the remaining accounts stores nothing into the deleted folder.
    const QString box = dir_.path() + "/box";
    QDir().mkpath(box);
    QFile message(box + "/u1.eml");
    ASSERT_TRUE(message.open(QIODevice::WriteOnly));
    message.write(CountMessage(3));
    message.close();
    // Started only after the message file has been closed, so the server finds it complete in its
    // directory.
    ScriptedPop3 server(box);
    mail::TMailAccItemData pop;
    pop.Name = QStringLiteral("Home");
    pop.POP3Host = QStringLiteral("127.0.0.1");
    pop.POP3port = server.port;
    pop.POP3username = QStringLiteral("mailuser");
    pop.POP3password.Assign("right-password");
    pop.KeepOnServer = true;
    pop.Active = true;
    int popFolder = 0;
    ASSERT_GT(mail::InsertMailAccount(*module_, mail::MailOf(*module_)->Passwords, pop, popFolder, -1, keyringMissing),
              0);
    // Stays empty until the check reports that it has finished, and that is the condition waited
    // for below. The hook writes to it by reference, so it has to outlive the check.
    std::optional<mail::TCheckCounts> counts;
    mail::TdmMail::TCheckHooks hooks;
    hooks.Finished = [&counts](const mail::TCheckCounts& Counts) { counts = Counts; };
    // Gives the right password if asked, so the result does not depend on whether a keyring is
    // there to hold it.
    hooks.AskPassword = [](const mail::TMailAccItemData&, bool) {
        return std::optional<ruv::TSecretText>(ruv::TSecretText(std::string("right-password")));
    };
    ASSERT_EQ(mail::MailOf(*module_)->StartCheckingMails(std::move(hooks)), mail::TdmMail::TStart::Started);
    // The check runs on the event loop, so the test must keep pumping it. Asserting here keeps the
    // lines below from reading an empty result.
    ASSERT_TRUE(PumpUntil([&counts] { return counts.has_value(); }, 60));
    EXPECT_EQ(counts->Stored, 1);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM EmailList WHERE FolderId = " + std::to_string(feedFolder)), 0);
    // Two messages: the one stored for the deleted folder's id, and the one just fetched.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM EmailList WHERE FolderId = " + std::to_string(inbox)), 2);
}

TEST_F(MailCommands, ATypedPasswordIsKeptOnlyOnceTheServerTookIt)
{
    // Points the session bus at a socket that does not exist, so no keyring can be reached and the
    // password has nowhere lasting to go. It is set before the account is inserted, which is when
    // storing the password is tried.
    ScopedEnvironment noKeyring;
    noKeyring.Set("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    module_->StartAdministratorSession();
    Inbox();
    const QString box = dir_.path() + "/box";
    QDir().mkpath(box);
    QFile message(box + "/u1.eml");
    ASSERT_TRUE(message.open(QIODevice::WriteOnly));
    message.write(CountMessage(1));
    message.close();
    ScriptedPop3 server(box);
    mail::TdmMail& slice = *mail::MailOf(*module_);
    mail::TMailAccItemData pop;
    pop.Name = QStringLiteral("Home");
    pop.POP3Host = QStringLiteral("127.0.0.1");
    pop.POP3port = server.port;
    pop.POP3username = QStringLiteral("mailuser");
    pop.POP3password.Assign("right-password");
    // The message stays on the server, so the third check meets it again and must store nothing.
    pop.KeepOnServer = true;
    int folder = 0;
    bool keyringMissing = false;
    ASSERT_GT(mail::InsertMailAccount(*module_, slice.Passwords, pop, folder, -1, keyringMissing), 0);
    ASSERT_TRUE(keyringMissing);
    // A new run: the column says "ztps0:" and nothing holds the password.
    slice.Passwords.Wipe();
    // Lives outside the single checks, so it collects the prompts of all of them and its size is a
    // running total.
    QStringList prompts;
    auto check = [&](const char* Answer) {
        std::optional<mail::TCheckCounts> counts;
        mail::TdmMail::TCheckHooks hooks;
        hooks.Finished = [&counts](const mail::TCheckCounts& Counts) { counts = Counts; };
        hooks.AskPassword = [&prompts, Answer](const mail::TMailAccItemData& Account, bool) {
            prompts << Account.Name;
            return std::optional<ruv::TSecretText>(ruv::TSecretText(std::string(Answer)));
        };
        // EXPECT and not ASSERT, since this function returns a value and ASSERT can only be used
        // in one that returns nothing.
        EXPECT_EQ(slice.StartCheckingMails(std::move(hooks)), mail::TdmMail::TStart::Started);
        EXPECT_TRUE(PumpUntil([&counts] { return counts.has_value(); }, 60));
        return counts.value_or(mail::TCheckCounts{});
    };
    // Prompts is the total so far: 1, then 2, and still 2 when the kept password saves a question.
    // The order matters, as each step relies on what the one before kept or forgot. "never-asked"
    // would be refused if it were used, so 0 errors shows that the kept password signed in.
    const struct {
        const char* Answer;
        int Prompts, Stored, Errors;
    } steps[] = {
        {"wrong-password", 1, 0, 1},  // refused: forgotten
        {"right-password", 2, 1, 0},  // asked again, taken: kept for the run
        {"never-asked", 2, 0, 0},     // the kept one signs in
    };
    for (const auto& step : steps) {
        const mail::TCheckCounts counts = check(step.Answer);
        EXPECT_EQ(prompts.size(), step.Prompts) << step.Answer;
        EXPECT_EQ(counts.Stored, step.Stored) << step.Answer;
        EXPECT_EQ(counts.Errors, step.Errors) << step.Answer;
    }
}

}  // namespace
