// The mail engine on a copy of the installation template: the main-thread
// steps of the mail threads, the message store's one-transaction writes, the
// account passwords (inside the keyring fixture and without a keyring) and
// the POP3 check against a scripted server on loopback.
#include "app/datamodule/dm.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema_engine.h"
#include "engine/components/session.h"
#include "foundation/launch/launch_switches.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/scoped_environment.h"
#include "platform/mime/mime_message.h"
#include "platform/secrets/protector.h"
#include "sections/mail/engine/block_list_zone_test_support.h"
#include "sections/mail/engine/mail_check.h"
#include "sections/mail/engine/mail_passwords.h"
#include "sections/mail/engine/mail_send.h"
#include "sections/mail/engine/mail_slice.h"
#include "sections/mail/engine/mail_steps.h"
#include "sections/mail/engine/mail_store.h"
#include "sections/mail/engine/mail_test_peers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

namespace {


// The main thread must keep handling events until the worker is done, because each Run blocks the
// worker until its step has run here. Joining first would leave both threads waiting for each
// other. Two steps are run so that both answers of a step that was not stopped are seen.
TEST(MailSteps, AStepRunsOnTheMainThreadAndTheThreadWaitsForIt)
{
    mail::TMailSteps steps;
    std::atomic<bool> finished{false};
    // Written by the step and read after the join. Comparing it with the test's own thread id
    // proves that the step ran on the main thread and not on the worker that asked for it.
    Qt::HANDLE ranOn = nullptr;
    mail::TStepAnswer answers[2] = {};
    std::thread worker([&] {
        answers[0] = steps.Run([&] {
            ranOn = QThread::currentThreadId();
            return true;
        });
        // A step that ran but returned false answers Failed, which a caller can tell from Stopped,
        // where the step never ran.
        answers[1] = steps.Run([] { return false; });
        finished = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return finished.load(); }));
    worker.join();
    EXPECT_EQ(ranOn, QThread::currentThreadId());
    EXPECT_EQ(answers[0], mail::TStepAnswer::Done);
    EXPECT_EQ(answers[1], mail::TStepAnswer::Failed);
}

// Takes one TMailSteps through its holds: a step waits as long as a unit is alive, a nested unit
// does not release the outer one early, and the step runs once when the last unit ends. A second
// held step is then ended by a stop in place of the unit's end.
TEST(MailSteps, NoStepRunsWhileAMainThreadUnitIsHeldAndAStopEndsTheWait)
{
    mail::TMailSteps steps;
    std::atomic<int> ran{0};
    std::atomic<bool> finished{false};
    mail::TStepAnswer answer = mail::TStepAnswer::Done;
    {
        mail::TMailStepUnit unit(steps);
        std::thread worker([&] {
            steps.Run([&] {
                ++ran;
                return true;
            });
            finished = true;
        });
        // Events go through (as a progress window lets them) but the step
        // waits for the unit's end.
        PumpUntil([] { return false; }, 1);
        EXPECT_EQ(ran.load(), 0);
        EXPECT_FALSE(finished.load());
        {
            // Begins and ends while the outer unit is alive. Were units a plain on/off flag, the
            // end of this one would let the waiting step through, and the count checked after the
            // next second of events would be 1 instead of 0.
            mail::TMailStepUnit nested(steps);
        }
        PumpUntil([] { return false; }, 1);
        EXPECT_EQ(ran.load(), 0);
        // The worker still waits inside Run here, and the unit ends only at the closing brace. A
        // join at this point would block the main thread before that end, so the thread is
        // detached and its end is seen through the finished flag below.
        worker.detach();
    }
    ASSERT_TRUE(PumpUntil([&] { return finished.load(); }));
    EXPECT_EQ(ran.load(), 1);

    // A stop answers a waiting step at once, and the step never runs.
    finished = false;
    // This unit lives to the end of the test, so the second worker's step can never get its turn.
    // The only way out of its Run is the stop.
    mail::TMailStepUnit unit(steps);
    std::thread worker([&] {
        answer = steps.Run([&] {
            ++ran;
            return true;
        });
        finished = true;
    });
    PumpUntil([] { return false; }, 1);
    // No events are handled between this call and the join, so the stop itself must wake the
    // waiting Run. If the answer needed the main thread's event loop, the join would hang.
    steps.RequestStop();
    worker.join();
    EXPECT_EQ(answer, mail::TStepAnswer::Stopped);
    // Still 1 from the first worker: the stopped step did not add to it.
    EXPECT_EQ(ran.load(), 1);
    // The stop lasts. A later Run on the same object is answered Stopped too, even though it comes
    // from the main thread and its step would have returned true.
    EXPECT_EQ(steps.Run([] { return true; }), mail::TStepAnswer::Stopped);
}

// A group's mask is 1 shifted left by the group, and its column number is the group plus one:
// group 9 gives 512 and numofread_user10. Groups outside 0 to 9, here 10 and -1, fall back to
// group 0, so they give mask 1 and numofread_user1.
TEST(MailStore, ReadMasksAndCounterColumnsAndCuts)
{
    const struct {
        int group;
        uint32_t mask;
        const char* column;
    } cases[] = {{0, 1, "numofread_user1"}, {1, 2, "numofread_user2"}, {2, 4, "numofread_user3"},
                 {9, 512, "numofread_user10"}, {10, 1, "numofread_user1"}, {-1, 1, "numofread_user1"}};
    for (const auto& c : cases) {
        EXPECT_EQ(mail::ReadMask(c.group), c.mask) << c.group;
        EXPECT_EQ(mail::ReadCounterColumn(c.group), c.column) << c.group;
    }
    // The text is 99 letters plus a surrogate pair, 101 units in all. A cut at 100 units would
    // keep only the first half of the pair, so CutText has to drop the whole character and return
    // 99. Text that is short enough comes back unchanged.
    QString text(99, QLatin1Char('a'));
    text += QString::fromUtf8("\xf0\x9f\x98\x80");  // a character of two UTF-16 units at 99 and 100
    EXPECT_EQ(mail::CutText(text).size(), 99);
    EXPECT_EQ(mail::CutText(QStringLiteral("short")), "short");
}

// Gives each test a home folder, a database file, a running engine, an open data module and one
// Inbox of its own. Nobody is signed in at the start; tests that need a user set UserSignedIn
// themselves. The slice's other folders are missing until a test adds them or calls
// EnsureDefaultMailFolders.
class MailEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseProgramResources(ZentavoArtwork());
        ASSERT_TRUE(dir_.isValid());
        // Both variables point into the temporary folder before the engine starts and the data
        // module is made, so what these look up through them lands there and not in the home of
        // the person running the tests.
        environment_.Set("ZENTAVO_HOME", dir_.path().toStdString());
        environment_.Set("XDG_CONFIG_HOME", (dir_.path() + "/config").toStdString());
        ruv::StartDatabaseEngine();
        file_ = (dir_.path() + "/office.zt3").toStdString();
        // The template has to be on disk before the connection is opened, as the module below
        // connects to this very file.
        schema::WriteTemplate(file_);
        module_ = std::make_unique<Tdm>();
        TVelmDB& db = *module_->Zentv;
        db.UseLocalEngine("Zentv");
        db.SetDatabaseFileName(file_);
        db.SetConnected(true);
        ASSERT_TRUE(module_->OpenTables());
        // The tests use inbox_ as a folder id of this database only. A test that opens another
        // database file must look its Inbox up again.
        inbox_ = module_->AddFolder(0, mail::kMailInbox, QString(), 1, 0, -1, QStringLiteral("Inbox"));
        ASSERT_GT(inbox_, 0);
    }
    void TearDown() override
    {
        // The injected failure is set through a free function, not on an object of the fixture, so
        // it would outlive a test that ended early and break a store in the next one.
        mail::FailListRowAfter(0);
        // Some tests close the database themselves, so the close is done only while there is still
        // a connection. The module is then destroyed before the engine it works on is stopped.
        if (module_ && module_->Connected())
            module_->CloseDatabase();
        module_.reset();
        ruv::StopDatabaseEngine();
        ResetLaunchSwitches();
    }
    // Reads the first column of the first row as a number. No row at all gives -1, which keeps a
    // missing row apart from a count of 0; text that is not a number gives 0.
    int Scalar(const std::string& sql)
    {
        TVelmDBQuery query(module_->Zentv.get());
        query.GetSQL()->SetText(sql);
        query.Open();
        return query.GetEof() ? -1 : query.GetFieldText(0).toInt();
    }
    int InboxCount() { return Scalar("SELECT NumOfItems FROM Folders WHERE id = " + std::to_string(inbox_)); }
    // Follows BodyId from the list row to its EmailBody row and reads the blob whole. The result
    // is empty when the list row or its body row is missing, and also when the stored body itself
    // is empty.
    QByteArray StoredBody(int listId)
    {
        TVelmDBQuery query(module_->Zentv.get());
        query.GetSQL()->SetText("SELECT b.Body FROM EmailBody b, EmailList l WHERE b.id = l.BodyId AND l.id = :Id");
        query.ParamByName("Id").SetAsInteger(listId);
        query.Open();
        if (query.GetEof())
            return {};
        std::unique_ptr<TStream> stream = query.CreateBlobStream("Body", TBlobStreamMode::bmRead);
        QByteArray bytes(int(stream->Size()), '\0');
        stream->Read(bytes.data(), bytes.size());
        return bytes;
    }

    // Declared first and so destroyed last: the folder is removed only after the module is gone
    // and the environment variables have their earlier values back.
    QTemporaryDir dir_;
    ScopedEnvironment environment_;
    std::string file_;
    std::unique_ptr<Tdm> module_;
    int inbox_ = 0;
};

// The body starts with a line of one dot and a line of two. POP3 ends a message with a lone dot
// and doubles a leading dot in transit, so these lines come back altered or cut short if the
// transfer handles the dots wrongly. The header carries an encoded subject, two recipients and a
// Reply-To for the column checks.
const QByteArray kMessage =
    "From: \"Ann Example\" <ann@example.org>\r\nTo: bob@example.net, carl@example.net\r\n"
    "Reply-To: replies@example.org\r\nSubject: =?utf-8?B?0J/RgNC40LLQtdGC?=\r\n"
    "Date: Tue, 01 Dec 2026 10:00:00 +0000\r\nX-Priority: 1\r\n\r\n.\r\n..\r\nbody\r\n";

// Checks a store from four sides: the body bytes, the POP3 id, the folder's count and the columns
// of the list row. The body is compared with the original bytes, so rebuilding the message from
// its parsed form, with other line ends or header folding, would fail.
TEST_F(MailEngine, AReceivedMessageIsStoredAsItsBytesWithItsIdAndCount)
{
    const MimeMessage message = MimeMessage::parse(kMessage, MimeMode::Raw);
    mail::TStored stored;
    ASSERT_TRUE(mail::StoreReceivedMessage(*module_, stored, inbox_, -1, false, 0, message, 0, "uid-1"));
    ASSERT_GT(stored.ListId, 0);
    EXPECT_EQ(StoredBody(stored.ListId), kMessage);
    EXPECT_TRUE(mail::IsPop3UidKnown(*module_, "uid-1"));
    // The quote marks belong to the id. Put into the SQL text as they are, they would turn the
    // condition into one that the stored row meets; looked up as a value, the id is simply
    // unknown.
    EXPECT_FALSE(mail::IsPop3UidKnown(*module_, "uid-1' OR '1'='1"));
    EXPECT_EQ(InboxCount(), 1);
    TVelmDBTable& list = *module_->EmailList;
    // Moves the open table to the new row; every field read below comes from that row, so nothing
    // may move the table in between.
    ASSERT_TRUE(list.Locate("id", TVariant::FromInteger(stored.ListId)));
    EXPECT_EQ(list.GetAsWideString("Subject"), QString::fromUtf8("\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82"));
    EXPECT_EQ(list.GetAsWideString("RawSentFrom"), "ann@example.org");
    // The message has two recipients, but this column holds only the first bare address.
    EXPECT_EQ(list.GetAsWideString("RawSentTo"), "bob@example.net");
    EXPECT_EQ(list.GetAsWideString("ReplyRef"), "replies@example.org");
    // X-Priority runs from 1, the highest, downwards, while the column has its own scale: the
    // header's 1 is stored as 4.
    EXPECT_EQ(list.GetAsInteger("Priority"), 4);
    EXPECT_EQ(list.GetAsInteger("EmailSize"), kMessage.size());
    EXPECT_FALSE(list.GetAsBoolean("HasRead"));
    EXPECT_EQ(list.GetAsWideString("MsgId").size(), 23);
    // The known id is left out and the others keep their order, so a caller can go on working
    // through the server's listing in sequence.
    const std::vector<std::string> unknown = mail::UnknownPop3Uids(*module_, {"uid-0", "uid-1", "uid-2"});
    EXPECT_EQ(unknown, (std::vector<std::string>{"uid-0", "uid-2"}));
}

// A received message touches the body, the list row, the POP3 id and the folder count. When the
// list row fails, none of the others may remain: a known id without a message would keep that
// message from being fetched again, and a count without a row would stay wrong.
TEST_F(MailEngine, AFailedListRowLeavesNoBodyNoIdAndNoCount)
{
    const MimeMessage message = MimeMessage::parse(kMessage, MimeMode::Raw);
    mail::TStored stored;
    // Arms the failure for the first list row written from now on. It strikes once: the second
    // store below succeeds without a reset.
    mail::FailListRowAfter(1);
    EXPECT_FALSE(mail::StoreReceivedMessage(*module_, stored, inbox_, -1, false, 0, message, 0, "uid-9"));
    // The caller's TStored gets no id from a failed store, so ListId greater than 0 can be taken
    // as a sign of success.
    EXPECT_EQ(stored.ListId, 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM EmailBody"), 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM EmailList"), 0);
    EXPECT_FALSE(mail::IsPop3UidKnown(*module_, "uid-9"));
    EXPECT_EQ(InboxCount(), 0);
    // The next store works again.
    EXPECT_TRUE(mail::StoreReceivedMessage(*module_, stored, inbox_, -1, false, 0, message, 0, "uid-9"));
    // One body and not two: the body of the failed attempt did not come back with the commit of
    // the second one.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM EmailBody"), 1);
}

// Mail that the user wrote counts as read for that user's own group and for no other. With group 2
// the counter is numofread_user3 and the mark on the row is 1 shifted left by 2, which is 4; the
// counter of group 0 stays 0.
TEST_F(MailEngine, AComposedMessageInTheOutboxIsCountedReadForTheUser)
{
    const int outbox = module_->AddFolder(0, mail::kMailOutbox, QString(), 1, 0, -1, QStringLiteral("Outbox"));
    module_->UserSignedIn = true;
    module_->CurrentUser.EmailGroup = 2;
    const MimeMessage message = MimeMessage::parse(kMessage, MimeMode::Raw);
    mail::TStored stored;
    ASSERT_TRUE(mail::StoreNewMessage(*module_, stored, outbox, 0, -1, false, 0, message));
    const std::string where = " FROM Folders WHERE id = " + std::to_string(outbox);
    EXPECT_EQ(Scalar("SELECT NumOfItems" + where), 1);
    EXPECT_EQ(Scalar("SELECT numofread_user3" + where), 1);
    EXPECT_EQ(Scalar("SELECT numofread_user1" + where), 0);
    TVelmDBTable& list = *module_->EmailList;
    ASSERT_TRUE(list.Locate("id", TVariant::FromInteger(stored.ListId)));
    EXPECT_EQ(list.GetAsLongWord("HasReadMU"), 4u);
}

// An account for the scripted server on loopback. The default password is the one that server
// takes; a test passes another one to provoke a refused sign-in.
mail::TPop3Account Account(int port, const char* password = "right-password")
{
    mail::TPop3Account account;
    account.Id = 1;
    account.Name = QStringLiteral("Test");
    account.Host = "127.0.0.1";
    account.Port = port;
    account.User = "mailuser";
    account.Password.Assign(password);
    return account;
}

// One check of the account on Port through a receive thread of its own,
// its messages going through Rules.
mail::TCheckCounts CheckThrough(Tdm& Module, int Port, std::shared_ptr<const mail::TReceiveRules> Rules,
                                bool KeepOnServer = false)
{
    // The steps object is declared before the thread that refers to it and so is destroyed after
    // it. The other order would leave the thread with a dead object while it shuts down.
    mail::TMailSteps steps;
    mail::TReceiveThread thread(Module, steps);
    // The rules are handed over before Start, so the thread has them from its first message on.
    // They are shared and const: the thread and the test may hold them together, and neither
    // changes them.
    thread.SetRules(std::move(Rules));
    std::optional<mail::TCheckCounts> result;
    std::vector<mail::TPop3Account> accounts;
    accounts.push_back(Account(Port));
    accounts.back().KeepOnServer = KeepOnServer;
    EXPECT_TRUE(thread.Start(std::move(accounts), 5000, nullptr,
                             [&](const mail::TCheckCounts& counts) { result = counts; }));
    EXPECT_TRUE(PumpUntil([&] { return result.has_value(); }));
    // If the check never reported, the expectation above has already failed, and the caller gets
    // zero counts instead of reading an empty optional.
    return result.value_or(mail::TCheckCounts{});
}

// Three checks run against one server folder: one with a wrong password, one that stores all three
// messages and leaves them on the server, and one that finds them known by their ids and stores
// nothing more.
TEST_F(MailEngine, APop3CheckStoresNewMessagesOnceAndRemovesThemFromTheServer)
{
    const QString box = dir_.path() + "/box";
    QDir().mkpath(box);
    for (int n = 1; n <= 3; ++n) {
        QFile file(box + QStringLiteral("/m%1.eml").arg(n));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The number makes the three messages differ in their bytes, while their headers,
        // including the date and subject, stay the same. What is new is therefore decided by the
        // server's ids and not by the headers.
        file.write(kMessage + "number " + QByteArray::number(n) + "\r\n");
    }
    ScriptedPop3 server(box);
    mail::TMailSteps steps;
    // Each call makes a receive thread of its own and waits for its result before the thread is
    // destroyed. The callback writes to a local of this lambda, so returning before it has been
    // called would leave it a dangling reference.
    auto check = [&](mail::TPop3Account account, bool keep) {
        account.KeepOnServer = keep;
        mail::TReceiveThread thread(*module_, steps);
        std::optional<mail::TCheckCounts> result;
        std::vector<mail::TPop3Account> accounts;
        accounts.push_back(std::move(account));
        EXPECT_TRUE(thread.Start(std::move(accounts), 5000, nullptr,
                                 [&](const mail::TCheckCounts& counts) { result = counts; }));
        EXPECT_TRUE(thread.Running());
        EXPECT_FALSE(thread.Start({}, 5000, nullptr, nullptr));  // a second start finds it running
        EXPECT_TRUE(PumpUntil([&] { return result.has_value(); }));
        return result.value_or(mail::TCheckCounts{});
    };
    mail::TCheckCounts counts = check(Account(server.port, "wrong-password"), true);
    EXPECT_EQ(counts.Stored, 0);
    EXPECT_EQ(counts.Errors, 1);
    // Asserted rather than expected, because the next line reads the first element. The text is
    // shown to users, so it must not repeat the password that was tried.
    ASSERT_EQ(counts.ErrorTexts.size(), 1);
    EXPECT_FALSE(counts.ErrorTexts[0].contains("wrong-password"));

    counts = check(Account(server.port), true);
    EXPECT_EQ(counts.Stored, 3);
    EXPECT_EQ(counts.Errors, 0);
    EXPECT_EQ(InboxCount(), 3);
    // With KeepOnServer on, all files are still there after the check. The server will therefore
    // offer the same three ids again, which is what the next check relies on.
    EXPECT_EQ(QDir(box).entryList({"*.eml"}).size(), 3);
    // A second check stores nothing; with KeepOnServer off what was stored
    // before stays stored and nothing new comes.
    counts = check(Account(server.port), false);
    EXPECT_EQ(counts.Stored, 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM EmailList"), 3);
}

// One rule that matches by subject meets eight messages: six from a normal sender, one that also
// matches but comes from a blacklisted sender, and one that does not match. They must end up as 6
// in General, 1 in Spam and 1 in the Inbox, each with its folder count.
TEST_F(MailEngine, TheRulesSortReceivedMailAndABlacklistedSenderGoesToSpam)
{
    const int general = module_->AddFolder(0, mail::kMailUserFolder, QString(), 1, 0, -1, QStringLiteral("General"));
    const int spam = module_->AddFolder(0, mail::kMailSpam, QString(), 1, 0, -1, QStringLiteral("Spam"));
    ASSERT_GT(general, 0);
    ASSERT_GT(spam, 0);
    const QString box = dir_.path() + "/box";
    QDir().mkpath(box);
    const auto write = [&](const QString& Name, const QByteArray& From, const QByteArray& Subject) {
        QFile file(box + "/" + Name + ".eml");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("From: " + From + "\r\nTo: me@example.org\r\nSubject: " + Subject +
                   "\r\nDate: Tue, 01 Dec 2026 10:00:00 +0000\r\n\r\nbody\r\n");
    };
    for (int n = 1; n <= 6; ++n)
        write(QStringLiteral("u%1").arg(n), "Ann <ann@example.org>", "Very URGENT " + QByteArray::number(n));
    // The subject matches the rule as well, so this message shows which check wins: it goes to
    // Spam and not to General. The sender is written in mixed case, while the blacklist below
    // knows only the lower-case form.
    write("spam", "Offers <Spammer@Example.NET>", "urgent offer");
    write("plain", "Ann <ann@example.org>", "Lunch");
    ScriptedPop3 server(box);

    auto rules = std::make_shared<mail::TReceiveRules>();
    mail::TMailRuleData urgent;
    urgent.Active = true;
    urgent.bAct_PutInFolder = true;
    urgent.Act_PutInFolder = general;
    urgent.bAct_Flag = true;
    urgent.Act_Flag = 2;
    urgent.bShowInAlert = true;
    urgent.MessageColor = 255;
    // The subjects say URGENT in capitals and the rule says urgent, so the six matches show that
    // the comparison ignores case.
    urgent.Conditions.push_back({mail::rfSubject, mail::rmContains, "urgent"});
    rules->Rules = {urgent};
    rules->CheckBlockLists = true;
    // Compares exactly, so the message reaches Spam only because the address is handed over bare
    // and lower-cased, without the display name Offers.
    rules->InBlacklist = [](const QString& Address) { return Address == "spammer@example.net"; };
    rules->InWhitelist = [](const QString&) { return false; };
    rules->DataFolder = dir_.path();
    // No relay of these messages is asked about: the resolver stays unused.
    rules->NameServer = QStringLiteral("127.0.0.1:9");

    const mail::TCheckCounts counts = CheckThrough(*module_, server.port, rules);
    EXPECT_EQ(counts.Stored, 8);
    EXPECT_EQ(counts.Errors, 0);
    const auto count = [&](const std::string& Where) { return Scalar("SELECT COUNT(*) FROM EmailList WHERE " + Where); };
    const std::string inGeneral = "FolderId = " + std::to_string(general);
    EXPECT_EQ(count(inGeneral), 6);
    // The rule's flag 2 arrives in FlagId and its message colour 255 in SpamIndex. Both are
    // checked together with the folder, so a message that was moved but not marked would be missed
    // in the count.
    EXPECT_EQ(count(inGeneral + " AND FlagId = 2 AND SpamIndex = 255"), 6);
    EXPECT_EQ(count("FolderId = " + std::to_string(spam)), 1);
    EXPECT_EQ(count("FolderId = " + std::to_string(inbox_)), 1);
    EXPECT_EQ(Scalar("SELECT NumOfItems FROM Folders WHERE id = " + std::to_string(general)), 6);
    EXPECT_EQ(InboxCount(), 1);
    // Six messages ask for a line; the alert holds four.
    EXPECT_EQ(counts.AlertCount, 4);
    // Each line of the alert carries one <HR>, so counting the tags counts the lines. Six messages
    // matched, and the list must stop at four just as the number does.
    EXPECT_EQ(counts.AlertList.count(QStringLiteral("<HR>")), 4) << counts.AlertList.toStdString();
    EXPECT_FALSE(counts.AlertList.contains(QStringLiteral("Lunch")));
}

// The same six messages are checked twice, first with the block lists off and then on. Only the
// relay address differs between them, so the folder a message ends in depends on nothing but the
// lookup and its answer.
TEST_F(MailEngine, OnlyARelayTheBlockListNamesSendsReceivedMailToSpam)
{
    const int spam = module_->AddFolder(0, mail::kMailSpam, QString(), 1, 0, -1, QStringLiteral("Spam"));
    mail::TLoopbackZone zone;
    ASSERT_GT(zone.port, 0);
    QFile zones(dir_.path() + "/dnsbl.txt");
    ASSERT_TRUE(zones.open(QIODevice::WriteOnly));
    // The zones to ask are read from this file in the rules' data folder, one per line; it must be
    // written and closed before the check starts.
    zones.write("bl.test\r\n");
    zones.close();
    const QString box = dir_.path() + "/box";
    QDir().mkpath(box);
    const auto write = [&](const QString& Name, const QByteArray& Received) {
        QFile file(box + "/" + Name + ".eml");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Received + "From: Ann <ann@example.org>\r\nTo: me@example.org\r\nSubject: " + Name.toLatin1() +
                   "\r\n\r\nbody\r\n");
    };
    // The relay stands on a folded second line of the header, so the header has to be joined again
    // before the address in brackets can be found.
    write("listed", "Received: from mx\r\n (relay.example [203.0.113.5])\r\n");
    write("unlisted", "Received: from mx (relay.example [203.0.113.7]) by us\r\n");
    write("error", "Received: from mx (relay.example [203.0.113.9]) by us\r\n");
    write("outside", "Received: from mx (relay.example [203.0.113.11]) by us\r\n");
    // A private address says nothing about a public relay, so no question may be asked about it.
    // The message after it has no bracketed address and likewise gives nothing to ask.
    write("private", "Received: from mx (lan.example [192.168.1.4]) by us\r\n");
    write("bare", "Received: from mx by us with SMTP\r\n");
    ScriptedPop3 server(box);
    // Keeps the messages on the server, because the second call needs the same six again. The
    // expectation of 6 stored messages holds for both calls, whichever folders they go to.
    const auto check = [&](bool On) {
        auto rules = std::make_shared<mail::TReceiveRules>();
        rules->CheckBlockLists = On;
        rules->DataFolder = dir_.path();
        rules->NameServer = zone.NameServer();
        EXPECT_EQ(CheckThrough(*module_, server.port, rules, true).Stored, 6);
    };
    check(false);
    EXPECT_TRUE(zone.Queries().isEmpty());
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM EmailList WHERE FolderId = " + std::to_string(spam)), 0);
    // Again with the checks on, on a fresh store of the same messages.
    ASSERT_TRUE(module_->Zentv->GetConnected());
    TVelmDBQuery wipe(module_->Zentv.get());
    // Only the known ids are forgotten, so the server's messages count as new and are stored a
    // second time. The rows of the first pass stay in EmailList, which does not disturb the checks
    // below, as none of them is in Spam.
    wipe.GetSQL()->SetText("DELETE FROM pop3UIDL");
    wipe.ExecSQL();
    check(true);
    // One question per public bracketed relay, in the order the server lists the messages.
    QStringList asked = zone.Queries();
    asked.sort();
    EXPECT_EQ(asked, QStringList({"11.113.0.203.bl.test", "5.113.0.203.bl.test", "7.113.0.203.bl.test",
                                  "9.113.0.203.bl.test"}));
    TVelmDBQuery spamRows(module_->Zentv.get());
    spamRows.GetSQL()->SetText("SELECT Subject FROM EmailList WHERE FolderId = " + std::to_string(spam));
    spamRows.Open();
    QStringList subjects;
    for (; !spamRows.GetEof(); spamRows.Next())
        subjects << spamRows.GetFieldText(0);
    // Four relays were asked about, but only one answer counts as a listing. An error answer or
    // one outside the accepted range must leave the mail in its normal place, or a faulty list
    // would send good mail to Spam.
    EXPECT_EQ(subjects, QStringList{"listed"});
}

// The server stops answering in the middle of the third of five messages. What was stored before
// stays, the unfinished message leaves no trace, and a new check with a new thread fetches exactly
// the remaining three.
TEST_F(MailEngine, CancelDuringAHangingRetrievalEndsTheCheckAndTheRestComesNextTime)
{
    const QString box = dir_.path() + "/box";
    QDir().mkpath(box);
    for (int n = 1; n <= 5; ++n) {
        QFile file(box + QStringLiteral("/m%1.eml").arg(n));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kMessage + "number " + QByteArray::number(n) + "\r\n");
    }
    mail::TMailSteps steps;
    {
        // The second argument names the message whose retrieval hangs, here the third, so two
        // messages get through before the thread is stuck.
        ScriptedPop3 server(box, 3);
        mail::TReceiveThread thread(*module_, steps);
        std::vector<mail::TPop3Account> accounts;
        accounts.push_back(Account(server.port));
        ASSERT_TRUE(thread.Start(std::move(accounts), 5000, nullptr, nullptr));
        ASSERT_TRUE(PumpUntil([&] { return Scalar("SELECT COUNT(*) FROM EmailList") == 2; }));
        // Another second of events, so that the thread has gone on from the second store to the
        // retrieval that hangs before it is stopped.
        PumpUntil([] { return false; }, 1);
        QElapsedTimer clock;
        clock.start();
        // Blocks the main thread until the receive thread has ended. The thread is waiting for
        // bytes that never come, so the stop has to break that wait; the time limit below fails if
        // it merely sat it out.
        thread.StopAndWait();
        EXPECT_LT(clock.elapsed(), 5000);
        EXPECT_FALSE(thread.Running());
    }
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM EmailList"), 2);
    // The server's ids are the file names without their ending. An id noted before its message was
    // stored would make this one known and lose it for good.
    EXPECT_FALSE(mail::IsPop3UidKnown(*module_, "m3"));
    EXPECT_EQ(QDir(box).entryList({"*.eml"}).size(), 5);  // no QUIT, so nothing deleted
    // The first server left its port file in the same folder. It is removed so that the old number
    // is not taken for the port of the server started next.
    QFile::remove(box + "/port");
    ScriptedPop3 server(box);
    mail::TReceiveThread thread(*module_, steps);
    std::optional<mail::TCheckCounts> result;
    std::vector<mail::TPop3Account> accounts;
    accounts.push_back(Account(server.port));
    ASSERT_TRUE(thread.Start(std::move(accounts), 5000, nullptr,
                             [&](const mail::TCheckCounts& counts) { result = counts; }));
    ASSERT_TRUE(PumpUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->Stored, 3);
    EXPECT_TRUE(mail::IsPop3UidKnown(*module_, "m3"));
    // Three to five were removed; one and two, known already, are not asked for.
    EXPECT_EQ(QDir(box).entryList({"*.eml"}), (QStringList{"m1.eml", "m2.eml"}));
}

// Runs this test program again inside the keyring fixture with the one
// test Name; that run's failures are the caller's.
void RunInsideKeyring(const char* Name, int Ms)
{
    // The keyring of the inner run lives in a temporary folder and goes away with it, so no entry
    // reaches the keyring of the person running the tests.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The inner run sees this variable and carries out the test body; without it the test would
    // start itself again and again.
    env.insert("ZT_MAIL_INSIDE_KEYRING", "1");
    run.setProcessEnvironment(env);
    // The fixture receives its folder first, then the program to run and that program's argument.
    // The filter must be the full name of the test: by default GoogleTest reports success when a
    // filter matches nothing, so a renamed test needs its new name in the call as well.
    run.start(QStringLiteral(KEYRING_FIXTURE), {dir.path() + "/keyring", QCoreApplication::applicationFilePath(),
                                                QStringLiteral("--gtest_filter=") + QString::fromLatin1(Name)});
    ASSERT_TRUE(run.waitForFinished(Ms));
    // The inner run tells its result only through its exit code, so its whole output is added to
    // the message; otherwise a failure there would show up here as a bare number.
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardOutput().toStdString()
                                 << run.readAllStandardError().toStdString();
}

// Without a keyring a new password lives only in the memory of the store. The column gets a marker
// that says so, and every later read depends on whether this store object still remembers the
// password.
TEST(MailPasswords, StoredFormsWithoutAKeyring)
{
    ScopedEnvironment environment;
    // Points the session bus at a socket that does not exist, so the keyring cannot be reached
    // even on a machine that has one running.
    environment.Set("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    mail::TMailPasswordStore store;
    const ruv::TSecretText password("s3cret-pass");
    const mail::TMailPasswordStore::TKept kept =
        store.Keep(QStringLiteral("acc-1"), "POP3password", password, "", QStringLiteral("Test"));
    EXPECT_TRUE(kept.KeyringMissing);
    // Only the prefix, with nothing after it: the column tells that a password was given but holds
    // no part of it.
    EXPECT_EQ(kept.Stored, "ztps0:");
    EXPECT_EQ(mail::PasswordFormOf(kept.Stored), mail::TPasswordForm::NotKept);
    // The same run still has it; after the memory is wiped it must be asked.
    std::optional<ruv::TSecretText> read = store.Read(QStringLiteral("acc-1"), "POP3password", kept.Stored);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->view(), "s3cret-pass");
    // The memory is kept by account and field together. The POP3 password of acc-1 is not an
    // answer to a question for its SMTP password.
    EXPECT_FALSE(store.Read(QStringLiteral("acc-1"), "SMTPpassword", kept.Stored));
    store.Wipe();
    EXPECT_FALSE(store.Read(QStringLiteral("acc-1"), "POP3password", kept.Stored));
    // Stands for the user typing the password again after the wipe. It fills the memory only,
    // while the stored marker stays as it was.
    store.Remember(QStringLiteral("acc-1"), "POP3password", password, kept.Stored, QStringLiteral("Test"));
    EXPECT_TRUE(store.Read(QStringLiteral("acc-1"), "POP3password", kept.Stored));
    // An older plain value is used as it is; an empty one is no password.
    read = store.Read(QStringLiteral("acc-2"), "POP3password", "plain-old");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->view(), "plain-old");
    // A value without one of the known prefixes counts as a plain password, which is how databases
    // from before the keyring are still read. The prefixes therefore decide everything: ztps0:
    // means not kept, ztkr1: means protected.
    EXPECT_EQ(mail::PasswordFormOf("plain-old"), mail::TPasswordForm::Plain);
    EXPECT_EQ(mail::PasswordFormOf(""), mail::TPasswordForm::None);
    EXPECT_EQ(mail::PasswordFormOf("ztkr1:abc"), mail::TPasswordForm::Protected);
    // A reference whose keyring does not answer cannot be read.
    EXPECT_FALSE(store.Read(QStringLiteral("acc-3"), "POP3password", "ztkr1:0000"));
}

// Inside the keyring fixture (the test runs itself there).
TEST(MailPasswords, KeptInTheKeyringAsAReferenceOfAnyLength)
{
    // On the first entry the test only starts its own program inside the fixture and returns; the
    // lines below run in that second process.
    if (!qEnvironmentVariableIsSet("ZT_MAIL_INSIDE_KEYRING"))
        return RunInsideKeyring("MailPasswords.KeptInTheKeyringAsAReferenceOfAnyLength", 120000);
    mail::TMailPasswordStore store;
    // Longer than the 128 characters allowed for the stored value below, so the test passes only
    // if the column holds a reference and not the password in some encoded form. The letter p does
    // not occur in the ztkr1: prefix, so finding one would point to the password.
    const std::string longPassword(200, 'p');
    const ruv::TSecretText password(longPassword);
    mail::TMailPasswordStore::TKept kept =
        store.Keep(QStringLiteral("acc-1"), "SMTPpassword", password, "", QStringLiteral("Test"));
    ASSERT_FALSE(kept.KeyringMissing);
    EXPECT_EQ(kept.Stored.rfind("ztkr1:", 0), 0u);
    EXPECT_LE(kept.Stored.size(), 128u);
    EXPECT_EQ(kept.Stored.find('p'), std::string::npos);
    // Empties the store's memory, so the next read has to get the password from the keyring by its
    // reference.
    store.Wipe();
    std::optional<ruv::TSecretText> read = store.Read(QStringLiteral("acc-1"), "SMTPpassword", kept.Stored);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->view(), longPassword);
    // A new password keeps the reference; an older protector value still reads.
    const std::string first = kept.Stored;
    // The earlier reference is passed in and comes back unchanged, so the entry is overwritten in
    // place. A new reference each time would leave the old entry behind in the keyring.
    kept = store.Keep(QStringLiteral("acc-1"), "SMTPpassword", ruv::TSecretText("other"), first,
                      QStringLiteral("Test"));
    EXPECT_EQ(kept.Stored, first);
    EXPECT_EQ(store.Read(QStringLiteral("acc-1"), "SMTPpassword", first)->view(), "other");
    // The protector value is made for the field name POP3password and read back under the same
    // name. It is a different form from the keyring reference, and Read has to tell the two apart
    // by the value alone.
    const std::string protectedValue = secrets::ProtectSecret(ruv::TSecretText("older"), "POP3password");
    EXPECT_EQ(store.Read(QStringLiteral("acc-1"), "POP3password", protectedValue)->view(), "older");
    // Deleting the account deletes the entry.
    store.Forget(QStringLiteral("acc-1"), "SMTPpassword", first);
    EXPECT_FALSE(store.Read(QStringLiteral("acc-1"), "SMTPpassword", first));
}

// mailtool inside the keyring fixture (the test runs itself there): an
// account added, a check, the list and the stored bytes, and no password in
// the database or under ZENTAVO_HOME.
TEST(MailTool, AccountCheckListAndBodyInsideTheKeyring)
{
    // The first entry starts this same test inside the fixture and returns its result. The
    // mailtool processes started below inherit that environment and so share one keyring.
    if (!qEnvironmentVariableIsSet("ZT_MAIL_INSIDE_KEYRING"))
        return RunInsideKeyring("MailTool.AccountCheckListAndBodyInsideTheKeyring", 300000);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ScopedEnvironment environment;
    environment.Set("ZENTAVO_HOME", (dir.path() + "/home").toStdString());
    const QString db = dir.path() + "/office.ds3";
    // Works on a copy of the built defaults, as the tool writes to the database it is given; the
    // permissions are then set so that the copy can be written.
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZT_BINARY_DIR "/bin/System/Defaults.ds3"), db));
    QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString box = dir.path() + "/box";
    QDir().mkpath(box);
    // A message of two parts, the second one an attachment. It makes the attachments column differ
    // between the two rows and gives the body command a nested structure that must come back byte
    // for byte.
    const QByteArray second = "From: Bob <bob@example.net>\r\nTo: me@example.org\r\nSubject: two\r\n"
                              "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\n"
                              "see file\r\n--b\r\nContent-Type: application/octet-stream\r\n"
                              "Content-Disposition: attachment; filename=a.bin\r\n\r\nxyz\r\n--b--\r\n";
    // The order decides the ids: the first becomes u1 on the server and message 1 in the database,
    // the second u2 and message 2. The list and body checks below count on this.
    const QByteArray messages[] = {kMessage, second};
    for (int n = 0; n < 2; ++n) {
        QFile file(box + QStringLiteral("/u%1.eml").arg(n + 1));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(messages[n]);
    }
    ScriptedPop3 server(box);
    const QString tool = QStringLiteral(MAILTOOL);
    int status = -1;
    // The account goes to the tool as JSON on its standard input, so the passwords do not appear
    // among the program's arguments. Only the port is filled in, because the server picks it when
    // it starts.
    const QByteArray account = QStringLiteral(
        R"({"name":"Home","type":"pop3","from":"me@example.org","pop3_host":"127.0.0.1","pop3_port":%1,)"
        R"("pop3_user":"mailuser","pop3_password":"right-password","pop3_security":0,"keep_on_server":true,)"
        R"("smtp_host":"127.0.0.1","smtp_port":25,"smtp_user":"me","smtp_password":"smtp-secret-9",)"
        R"("smtp_security":0,"receive":true,"send":true})").arg(server.port).toUtf8();
    EXPECT_EQ(RunTool(tool, {db, "accounts", "add"}, account, status).trimmed(), "1");
    EXPECT_EQ(status, 0);
    const QByteArray listed = RunTool(tool, {db, "accounts", "list"}, {}, status);
    // The list tells in which form a password is stored but not the password itself, which the
    // check for its text two lines further on confirms.
    EXPECT_TRUE(listed.contains(R"("pop3_stored":"protected")")) << listed.toStdString();
    EXPECT_TRUE(listed.contains(R"("smtp_stored":"protected")")) << listed.toStdString();
    EXPECT_FALSE(listed.contains("right-password"));
    QByteArray out = RunTool(tool, {db, "check"}, {}, status);
    EXPECT_EQ(status, 0) << out.toStdString();
    EXPECT_TRUE(out.endsWith("stored 2 errors 0\n")) << out.toStdString();
    EXPECT_TRUE(out.contains("PROGRESS "));
    // The account keeps its mail on the server, so both messages are offered again. Each run of
    // the tool is a new process, so the ids it recognises must come from the database and not from
    // memory.
    out = RunTool(tool, {db, "check"}, {}, status);
    EXPECT_TRUE(out.endsWith("stored 0 errors 0\n")) << out.toStdString();
    out = RunTool(tool, {db, "list", "--folder", "1310"}, {}, status);
    const QList<QByteArray> rows = out.trimmed().split('\n');
    ASSERT_EQ(rows.size(), 2) << out.toStdString();
    EXPECT_TRUE(rows[0].contains(R"("raw_from":"ann@example.org")"));
    // The Date header with offset +0000 comes out as the same moment in UTC, written with a Z.
    EXPECT_TRUE(rows[0].contains(R"("sent":"2026-12-01T10:00:00Z")")) << rows[0].toStdString();
    EXPECT_TRUE(rows[0].contains(R"("attachments":false)"));
    EXPECT_TRUE(rows[1].contains(R"("attachments":true)"));
    // The whole output is compared, including the lines that consist of dots, so the tool may add
    // no line end of its own and change none of the message's.
    EXPECT_EQ(RunTool(tool, {db, "body", "1"}, {}, status), kMessage);
    EXPECT_EQ(RunTool(tool, {db, "body", "2"}, {}, status), second);
    out = RunTool(tool, {db, "folders"}, {}, status);
    EXPECT_TRUE(out.contains(R"("items":2,"name":"Inbox")")) << out.toStdString();
    // The columns hold references only; neither password is anywhere in the
    // database file or under ZENTAVO_HOME, plain or in Base64.
    out = RunTool(QStringLiteral(ZT_ZTSQL), {"-c", "SELECT POP3password, SMTPpassword FROM EmailAccounts", db}, {},
                  status);
    EXPECT_TRUE(out.contains("ztkr1:")) << out.toStdString();
    for (const QByteArray& secret : {QByteArray("right-password"), QByteArray("smtp-secret-9")}) {
        EXPECT_FALSE(out.contains(secret));
        QFile file(db);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_FALSE(bytes.contains(secret));
        // Database text may be held as UTF-16, where a search for the plain bytes finds nothing.
        // The password is therefore looked for a second time with two bytes per character, in the
        // byte order of this machine.
        const QString wide = QString::fromLatin1(secret);
        EXPECT_FALSE(bytes.contains(QByteArray(reinterpret_cast<const char*>(wide.utf16()), wide.size() * 2)));
        QProcess grep;
        // Searches every file below the home folder: -r goes through the folders, -l prints only
        // file names, -a reads binary files as text and -F takes the patterns literally. Either
        // pattern, the plain password or its Base64 form, would print a name, so empty output
        // means no hit.
        grep.start("grep", {"-rlaF", "-e", secret, "-e", secret.toBase64(), dir.path() + "/home"});
        grep.waitForFinished();
        EXPECT_TRUE(grep.readAllStandardOutput().isEmpty()) << secret.toStdString();
    }
}

// Inside the keyring fixture: an older database's plain password (set by
// ztsql) signs in, and after that sign-in the column holds a keyring
// reference and no file under ZENTAVO_HOME holds the password.
TEST(MailTool, APlainPasswordMovesIntoTheKeyringAtItsFirstSignIn)
{
    // Starts itself inside the fixture on the first entry, as the keyring is needed by each of the
    // mailtool runs below.
    if (!qEnvironmentVariableIsSet("ZT_MAIL_INSIDE_KEYRING"))
        return RunInsideKeyring("MailTool.APlainPasswordMovesIntoTheKeyringAtItsFirstSignIn", 300000);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ScopedEnvironment environment;
    environment.Set("ZENTAVO_HOME", (dir.path() + "/home").toStdString());
    const QString db = dir.path() + "/office.ds3";
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZT_BINARY_DIR "/bin/System/Defaults.ds3"), db));
    QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString box = dir.path() + "/box";
    QDir().mkpath(box);
    {
        QFile file(box + "/u1.eml");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kMessage);
    }
    ScriptedPop3 server(box);
    const QString tool = QStringLiteral(MAILTOOL);
    int status = -1;
    // The account is added with an empty password, so the tool stores nothing in the keyring for
    // it. The plain value is then written straight into the column, past the tool, as an older
    // database would hold it.
    const QByteArray account = QStringLiteral(
        R"({"name":"Old","type":"pop3","from":"me@example.org","pop3_host":"127.0.0.1","pop3_port":%1,)"
        R"("pop3_user":"mailuser","pop3_password":"","pop3_security":0,"keep_on_server":true,)"
        R"("receive":true,"send":false})").arg(server.port).toUtf8();
    EXPECT_EQ(RunTool(tool, {db, "accounts", "add"}, account, status).trimmed(), "1");
    const QString ztsql = QStringLiteral(ZT_ZTSQL);
    RunTool(ztsql, {"-c", "UPDATE EmailAccounts SET POP3password = 'right-password'", db}, {}, status);
    EXPECT_EQ(status, 0);
    QByteArray out = RunTool(ztsql, {"-c", "SELECT POP3password FROM EmailAccounts", db}, {}, status);
    // Makes sure that the plain value really is in the column. Without this the later check that
    // it has gone would pass even if it had never been there.
    ASSERT_TRUE(out.contains("right-password")) << out.toStdString();
    out = RunTool(tool, {db, "check"}, {}, status);
    EXPECT_TRUE(out.endsWith("stored 1 errors 0\n")) << out.toStdString();
    out = RunTool(ztsql, {"-c", "SELECT POP3password FROM EmailAccounts", db}, {}, status);
    // The successful check has replaced the column's text by a reference. The change happens
    // during the sign-in itself; no separate command asks for it.
    EXPECT_TRUE(out.contains("ztkr1:")) << out.toStdString();
    EXPECT_FALSE(out.contains("right-password"));
    // The next check signs in from the keyring.
    out = RunTool(tool, {db, "check"}, {}, status);
    // No new message, since the first one is known, but also no error: the sign-in worked, and by
    // now the column holds nothing but the reference.
    EXPECT_TRUE(out.endsWith("stored 0 errors 0\n")) << out.toStdString();
    QProcess grep;
    grep.start("grep", {"-rlaF", "-e", "right-password", "-e", QByteArray("right-password").toBase64(),
                        dir.path() + "/home"});
    grep.waitForFinished();
    EXPECT_TRUE(grep.readAllStandardOutput().isEmpty());
}

// The reply as mailtool sends it through aiosmtpd: the received message
// (an alternative with Reply-To, a plain one without) answered, the
// message that arrives checked with Python's email, the rows afterwards.
TEST_F(MailEngine, AReplyGoesOutThroughSmtpAndLandsInSent)
{
    // The fixture's own database is given up here. The test needs a file with the full set of
    // defaults that mailtool can open as well, so the same module is connected to a copy instead.
    module_->CloseDatabase();
    const QString db = dir_.path() + "/reply.ds3";
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZT_BINARY_DIR "/bin/System/Defaults.ds3"), db));
    QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Used twice: before the replies to prepare the messages and the account, and after them to
    // look at the rows that the tool's own processes wrote.
    auto open = [&] {
        TVelmDB& base = *module_->Zentv;
        base.SetDatabaseFileName(db.toStdString());
        base.SetConnected(true);
        ASSERT_TRUE(module_->OpenTables());
        module_->UserSignedIn = true;
    };
    open();
    mail::RegisterMailEngine();
    mail::TdmMail& slice = *mail::MailOf(*module_);
    slice.EnsureDefaultMailFolders();
    // Looked up anew, as inbox_ is an id of the database that was just closed.
    const int inbox = mail::SpecialMailFolderId(*module_, mail::kMailInbox);
    // Offers the same text as plain text and as HTML and asks for replies at an address other than
    // the sender's, so a reply sent to From instead of Reply-To shows up in the comparison below.
    const QByteArray alternative =
        "From: Ann <ann@example.org>\r\nTo: me@example.org\r\nReply-To: replies@example.org\r\n"
        "Subject: Lunch plans\r\nMessage-ID: <orig-1@example.org>\r\nDate: Tue, 01 Dec 2026 10:00:00 +0000\r\n"
        "MIME-Version: 1.0\r\nContent-Type: multipart/alternative; boundary=alt\r\n\r\n--alt\r\n"
        "Content-Type: text/plain; charset=us-ascii\r\n\r\nShall we meet at noon?\r\n--alt\r\n"
        "Content-Type: text/html; charset=us-ascii\r\n\r\n<p>Shall we meet at noon?</p>\r\n--alt--\r\n";
    // Has no Reply-To, so its answer must go to the sender, display name included. The subject
    // already contains a colon, and the expected reply keeps it as it is, whereas Lunch plans
    // becomes Re: Lunch plans.
    const QByteArray plain = "From: Bob <bob@example.net>\r\nTo: me@example.org\r\nSubject: Score: 3\r\n"
                             "Message-ID: <orig-2@example.net>\r\nDate: Tue, 01 Dec 2026 11:00:00 +0000\r\n\r\n"
                             "The score was three.\r\n";
    mail::TStored first, second;
    ASSERT_TRUE(mail::StoreReceivedMessage(*module_, first, inbox, -1, false, 0,
                                           MimeMessage::parse(alternative, MimeMode::Raw), 0, "r1"));
    ASSERT_TRUE(mail::StoreReceivedMessage(*module_, second, inbox, -1, false, 0,
                                           MimeMessage::parse(plain, MimeMode::Raw), 0, "r2"));

    const QString spool = dir_.path() + "/spool";
    QDir().mkpath(spool);
    QProcess smtp;
    smtp.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral(ZT_SOURCE_DIR "/platform/mailtransfer/testdata/mail_peers.py"), "smtp", spool});
    ASSERT_TRUE(smtp.waitForStarted());
    // The server writes its port to this file once it has one. Waiting for the process alone would
    // not be enough, as the number is needed for the account before anything can be sent.
    ASSERT_TRUE(PumpUntil([&] { return QFile::exists(spool + "/port"); }));
    QFile portFile(spool + "/port");
    ASSERT_TRUE(portFile.open(QIODevice::ReadOnly));
    mail::TMailAccItemData account;
    account.Name = QStringLiteral("Home");
    account.FromAddress = QStringLiteral("me@example.org");
    account.SMTPHost = QStringLiteral("127.0.0.1");
    account.SMTPport = portFile.readAll().toInt();
    int folder = 0;
    bool keyringMissing = false;
    ASSERT_GT(mail::InsertMailAccount(*module_, slice.Passwords, account, folder, -1, keyringMissing), 0);
    const int outbox = mail::SpecialMailFolderId(*module_, mail::kMailOutbox);
    const int sent = mail::SpecialMailFolderId(*module_, mail::kMailSent);
    // Closed so that the mailtool processes can work on the file alone; everything they need, the
    // messages and the account, is in it by now.
    module_->CloseDatabase();

    int status = -1;
    QByteArray out = RunTool(QStringLiteral(MAILTOOL),
                             {db, "reply", QString::number(first.ListId), "--text", "Typed line"}, {}, status);
    EXPECT_EQ(status, 0) << out.toStdString();
    // The server's own answer is passed on in the tool's output, which shows that the message was
    // taken and not just queued.
    EXPECT_TRUE(out.contains("250 2.0.0 Stored as message 1")) << out.toStdString();
    out = RunTool(QStringLiteral(MAILTOOL), {db, "reply", QString::number(second.ListId), "--text", "Second"}, {},
                  status);
    EXPECT_EQ(status, 0) << out.toStdString();
    smtp.kill();
    smtp.waitForFinished();

    // Python's email reads what arrived.
    const char* script = R"(
import email, email.policy, sys
for name in sys.argv[1:]:
    m = email.message_from_bytes(open(name, 'rb').read(), policy=email.policy.default)
    body = m.get_body(('plain',)).get_content()
    print(len(m.defects), m['In-Reply-To'], '|', m['Subject'], '|', m['To'], '|', m['From'], '|',
          body.count('Typed line') + body.count('Second'), body.count(' wrote:'),
          body.count('Shall we meet at noon?') + body.count('The score was three.'))
)";
    // Both arrived files are read in one run that prints one line for each, in the order of the
    // names given here, so the first line belongs to the first reply.
    out = RunTool(QStringLiteral("/usr/bin/python3"), {"-c", script, spool + "/001.eml", spool + "/002.eml"}, {},
                  status);
    const QList<QByteArray> lines = out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2) << out.toStdString();
    // The fields in order: no defects, the original's Message-ID, subject, recipient and sender,
    // then three counts. The counts 1 1 1 mean that the typed text, the line ending in wrote: and
    // the quoted original each appear exactly once in the plain part.
    EXPECT_EQ(lines[0], "0 <orig-1@example.org> | Re: Lunch plans | replies@example.org | me@example.org | 1 1 1");
    EXPECT_EQ(lines[1], "0 <orig-2@example.net> | Score: 3 | Bob <bob@example.net> | me@example.org | 1 1 1");

    open();
    const std::string where = " FROM Folders WHERE id = ";
    EXPECT_EQ(Scalar("SELECT NumOfItems" + where + std::to_string(sent)), 2);
    EXPECT_EQ(Scalar("SELECT numofread_user1" + where + std::to_string(sent)), 2);
    // A reply may pass through the Outbox on its way, and the move to Sent has to take it off both
    // the item count and the read count there. A leftover in either would show here as something
    // other than 0.
    EXPECT_EQ(Scalar("SELECT NumOfItems" + where + std::to_string(outbox)), 0);
    EXPECT_EQ(Scalar("SELECT numofread_user1" + where + std::to_string(outbox)), 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM EmailList WHERE FolderId = " + std::to_string(sent)), 2);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM EmailList WHERE HasRepliedTo = TRUE"), 2);
}

// Closing the database while a check waits on a server that stopped
// answering ends the thread first, and the close returns.
TEST_F(MailEngine, AProgressWindowOfTheDataModuleHoldsTheStoresOfACheckUntilItCloses)
{
    // Two messages wait on the server while the data module shows a progress window. The window
    // counts as a held unit, so the check may talk to the server but cannot store until the window
    // closes.
    const QString box = dir_.path() + "/box";
    QDir().mkpath(box);
    for (int n = 1; n <= 2; ++n) {
        QFile file(box + QStringLiteral("/m%1.eml").arg(n));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kMessage + "number " + QByteArray::number(n) + "\r\n");
    }
    ScriptedPop3 server(box);
    module_->UserSignedIn = true;
    mail::RegisterMailEngine();
    // The window is shown before the slice exists: the slice made later
    // still sees the unit.
    module_->ShowProgress(QStringLiteral("Working"), 10, 0);
    mail::TdmMail& slice = *mail::MailOf(*module_);
    mail::TMailAccItemData account;
    account.Name = QStringLiteral("Held");
    account.POP3Host = QStringLiteral("127.0.0.1");
    account.POP3port = server.port;
    account.POP3username = QStringLiteral("mailuser");
    account.POP3password.Assign("right-password");
    int folder = 0;
    bool keyringMissing = false;
    ASSERT_GT(mail::InsertMailAccount(*module_, slice.Passwords, account, folder, -1, keyringMissing), 0);
    std::optional<mail::TCheckCounts> result;
    mail::TdmMail::TCheckHooks hooks;
    hooks.Finished = [&](const mail::TCheckCounts& counts) { result = counts; };
    ASSERT_EQ(slice.StartCheckingMails(std::move(hooks)), mail::TdmMail::TStart::Started);
    // The window lets events through for two seconds: the thread has long
    // asked for its first step, which waits.
    for (int n = 1; n <= 2; ++n) {
        EXPECT_TRUE(module_->UpdateProgress(QStringLiteral("Working"), n));
        PumpUntil([] { return false; }, 1);
    }
    // Nothing was stored although two seconds of events went by, and the check still counts as
    // running: it is waiting for its turn and has neither failed nor finished.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM EmailList"), 0);
    EXPECT_FALSE(result.has_value());
    EXPECT_TRUE(slice.MailCheckRunning());
    // Ends the unit, and with it the wait. The check then goes on from where it was and stores
    // both messages; it does not have to be started again.
    ASSERT_TRUE(module_->CloseProgress());
    ASSERT_TRUE(PumpUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->Stored, 2);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM EmailList"), 2);
}

// The close is called while the receive thread is stuck on a server that has stopped answering.
// The thread has to end before the database goes away, as its next step would otherwise work on a
// closed connection.
TEST_F(MailEngine, ClosingTheDatabaseDuringACheckEndsTheThread)
{
    const QString box = dir_.path() + "/box";
    QDir().mkpath(box);
    QFile file(box + "/m1.eml");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kMessage);
    file.close();
    // Hangs at the very first message, so the check is sure to be still running when the database
    // is closed.
    ScriptedPop3 server(box, 1);
    module_->UserSignedIn = true;
    mail::RegisterMailEngine();
    mail::TdmMail& slice = *mail::MailOf(*module_);
    mail::TMailAccItemData account;
    account.Name = QStringLiteral("Hanging");
    account.POP3Host = QStringLiteral("127.0.0.1");
    account.POP3port = server.port;
    account.POP3username = QStringLiteral("mailuser");
    account.POP3password.Assign("right-password");
    int folder = 0;
    bool keyringMissing = false;
    ASSERT_GT(mail::InsertMailAccount(*module_, slice.Passwords, account, folder, -1, keyringMissing), 0);
    ASSERT_EQ(slice.StartCheckingMails({}), mail::TdmMail::TStart::Started);
    EXPECT_TRUE(slice.MailCheckRunning());
    // The check is inside the retrieval that never ends.
    PumpUntil([] { return false; }, 2);
    QElapsedTimer clock;
    clock.start();
    // No stop is asked for before this call: ending the running check is part of the close. The
    // wide limit below only tells a finished close from one that hangs.
    module_->CloseDatabase();
    EXPECT_LT(clock.elapsed(), 30000);
    EXPECT_FALSE(module_->Connected());
    // The slice is still there after the close and reports that no check is running. The fixture's
    // teardown then finds the module disconnected and skips its own close.
    EXPECT_FALSE(slice.MailCheckRunning());
}

// A reply that waited in the Outbox goes out through aiosmtpd behind
// STARTTLS with a sign-in; a stop asked between the server's 250 and the
// move loses nothing: one delivery, the row in Sent, the Outbox empty, the
// original marked replied (found again through In-Reply-To). A wrong
// password gives the server's reason and the message stays.
TEST_F(MailEngine, AnOutboxReplyMarksItsOriginalAndAStopAfterTheServerTookItLosesNothing)
{
    module_->UserSignedIn = true;
    mail::RegisterMailEngine();
    mail::TdmMail& slice = *mail::MailOf(*module_);
    slice.EnsureDefaultMailFolders();
    const int inbox = mail::SpecialMailFolderId(*module_, mail::kMailInbox);
    const int outbox = mail::SpecialMailFolderId(*module_, mail::kMailOutbox);
    const int sent = mail::SpecialMailFolderId(*module_, mail::kMailSent);
    // Stores either as received mail or as a message of the user's own; both ways give back the id
    // of the list row. The received kind always uses the id o1, so it is used for one message
    // only.
    auto store = [&](int Folder, const QByteArray& Bytes, bool Received) {
        mail::TStored stored;
        const MimeMessage message = MimeMessage::parse(Bytes, MimeMode::Raw);
        EXPECT_TRUE(Received ? mail::StoreReceivedMessage(*module_, stored, Folder, -1, false, 0, message, 0, "o1")
                             : mail::StoreNewMessage(*module_, stored, Folder, 0, -1, false, 0, message));
        return stored.ListId;
    };
    const int original = store(inbox,
                               "From: Ann <ann@example.org>\r\nTo: me@example.org\r\nSubject: Lunch plans\r\n"
                               "Message-ID: <orig-1@example.org>\r\nDate: Tue, 01 Dec 2026 10:00:00 +0000\r\n\r\n"
                               "Noon?\r\n",
                               true);
    // Another message of that subject is not the one answered.
    const int other = store(inbox,
                            "From: Bob <bob@example.org>\r\nTo: me@example.org\r\nSubject: Lunch plans\r\n"
                            "Message-ID: <other@example.org>\r\n\r\nMe too\r\n",
                            false);
    // Its In-Reply-To names the first message alone, while its subject fits both of those in the
    // Inbox. A search for the original by subject could mark the wrong one.
    const QByteArray reply = "From: Me <me@example.org>\r\nTo: ann@example.org\r\nSubject: Re: Lunch plans\r\n"
                             "In-Reply-To: <orig-1@example.org>\r\nMIME-Version: 1.0\r\n"
                             "Content-Type: text/plain; charset=us-ascii\r\n\r\nYes, noon.\r\n";

    const QString spool = dir_.path() + "/spool";
    QDir().mkpath(spool);
    QProcess smtp;
    smtp.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral(ZT_SOURCE_DIR "/platform/mailtransfer/testdata/mail_peers.py"), "smtp", spool,
                "--starttls", "--auth", "me:smtp-pass"});
    ASSERT_TRUE(smtp.waitForStarted());
    ASSERT_TRUE(PumpUntil([&] { return QFile::exists(spool + "/port"); }));
    ScopedEnvironment trust;
    // The server's certificate is its own, so it is made the trusted one for this test through
    // OpenSSL's variables. They are set before the first send and get their earlier values back
    // when the test ends.
    trust.Set("SSL_CERT_FILE", (spool + "/cert.pem").toStdString());
    trust.Set("SSL_CERT_DIR", (spool + "/nocerts").toStdString());
    QFile portFile(spool + "/port");
    ASSERT_TRUE(portFile.open(QIODevice::ReadOnly));
    const int port = portFile.readAll().toInt();
    // One whole send: the account is replaced, the hook set, the message sent and the end awaited.
    // Each call starts from a single fresh account, so the wrong password of the first call cannot
    // be picked up by the second.
    auto send = [&](int Id, const char* Password, bool StopAfterAccept) {
        mail::TMailAccItemData account;
        account.Name = QStringLiteral("Home");
        account.FromAddress = QStringLiteral("me@example.org");
        account.SMTPHost = QStringLiteral("localhost");
        account.SMTPport = port;
        account.SMTPSSLType = 5;
        account.SMTPlogin = true;
        account.SMTPusername = QStringLiteral("me");
        account.SMTPpassword.Assign(Password);
        TVelmDBQuery wipe(module_->Zentv.get());
        wipe.GetSQL()->SetText("DELETE FROM EmailAccounts");
        wipe.ExecSQL();
        int folder = 0;
        bool keyringMissing = false;
        EXPECT_GT(mail::InsertMailAccount(*module_, slice.Passwords, account, folder, -1, keyringMissing), 0);
        EXPECT_EQ(slice.LoadSendAccounts(), 1);
        // The hook runs after the server has accepted the message and before the row is moved. A
        // stop asked at that moment is the critical case: obeying it at once would leave a
        // delivered message in the Outbox, to be sent again later.
        mail::SetMessageAcceptedHook(StopAfterAccept ? std::function<void()>([&slice] { slice.RequestMailStop(); })
                                                     : std::function<void()>());
        std::optional<mail::TSendResult> result;
        mail::TdmMail::TSendHooks hooks;
        hooks.Finished = [&result](const mail::TSendResult& Result) { result = Result; };
        EXPECT_TRUE(slice.SendMessageNow(Id, 0, 0, std::move(hooks)));
        // Waits for the result and also for the running flag to fall. The result can arrive while
        // the send is still winding up, and a second send started then could find the first one
        // running.
        EXPECT_TRUE(PumpUntil([&] { return result.has_value() && !slice.MailSendRunning.load(); }));
        // The hook is set through a free function and would outlive this test, along with its
        // reference to the slice.
        mail::SetMessageAcceptedHook({});
        return result.value_or(mail::TSendResult{});
    };
    const int waiting = store(outbox, reply, false);
    mail::TSendResult result = send(waiting, "wrong-pass", false);
    EXPECT_FALSE(result.Sent);
    // 535 is the SMTP reply code for a refused sign-in, so the server's own reason has reached the
    // result, again without the password that was tried.
    EXPECT_TRUE(result.Error.contains("535")) << result.Error.toStdString();
    EXPECT_FALSE(result.Error.contains("wrong-pass"));
    EXPECT_EQ(Scalar("SELECT FolderId FROM EmailList WHERE id = " + std::to_string(waiting)), outbox);

    // The same row is sent again after the failed try, this time with the right password and with
    // the stop placed right after the server's acceptance.
    result = send(waiting, "smtp-pass", true);
    EXPECT_TRUE(result.Sent) << result.Error.toStdString();
    smtp.kill();
    smtp.waitForFinished();
    // Exactly one file: the refused try delivered nothing, and the stop did not cause a second
    // delivery.
    EXPECT_EQ(QDir(spool).entryList({"*.eml"}), QStringList{"001.eml"});
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM EmailList WHERE FolderId = " + std::to_string(outbox)), 0);
    EXPECT_EQ(Scalar("SELECT FolderId FROM EmailList WHERE id = " + std::to_string(waiting)), sent);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM EmailList WHERE HasRepliedTo = TRUE AND id = " + std::to_string(original)), 1);
    // The other message has the same subject but another Message-ID, so it must stay unmarked.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM EmailList WHERE HasRepliedTo = TRUE AND id = " + std::to_string(other)), 0);
    // Python's email reads what arrived without a defect.
    int status = -1;
    const QByteArray out = RunTool(
        QStringLiteral("/usr/bin/python3"),
        {"-c",
         "import email, email.policy, sys\n"
         "m = email.message_from_bytes(open(sys.argv[1], 'rb').read(), policy=email.policy.default)\n"
         "print(len(m.defects), m['In-Reply-To'], m.get_body(('plain',)).get_content().strip())",
         spool + "/001.eml"},
        {}, status);
    EXPECT_EQ(out.trimmed(), "0 <orig-1@example.org> Yes, noon.");
}

// The data module's receiving flag is the check's running flag: set while
// a check waits on a server, count writes meanwhile wait, and a stop writes
// them; a whole check leaves every folder count equal to a recount.
TEST_F(MailEngine, TheReceivingFlagIsTheCheckAndCountsWaitForIt)
{
    const QString box = dir_.path() + "/box";
    QDir().mkpath(box);
    for (int n = 1; n <= 3; ++n) {
        QFile file(box + QStringLiteral("/m%1.eml").arg(n));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kMessage + "number " + QByteArray::number(n) + "\r\n");
    }
    module_->UserSignedIn = true;
    mail::RegisterMailEngine();
    mail::TdmMail& slice = *mail::MailOf(*module_);
    slice.EnsureDefaultMailFolders();
    const int inbox = mail::SpecialMailFolderId(*module_, mail::kMailInbox);
    const int drafts = mail::SpecialMailFolderId(*module_, mail::kMailDrafts);
    const std::string count = "SELECT NumOfItems FROM Folders WHERE id = ";
    // Replaces the account, since each server in this test has a port of its own and a leftover
    // account would send the check to the server that is gone. KeepOnServer leaves the three
    // messages in the folder.
    auto addAccount = [&](int Port) {
        TVelmDBQuery wipe(module_->Zentv.get());
        wipe.GetSQL()->SetText("DELETE FROM EmailAccounts");
        wipe.ExecSQL();
        mail::TMailAccItemData account;
        account.Name = QStringLiteral("Box");
        account.POP3Host = QStringLiteral("127.0.0.1");
        account.POP3port = Port;
        account.POP3username = QStringLiteral("mailuser");
        account.POP3password.Assign("right-password");
        account.KeepOnServer = true;
        int folder = 0;
        bool keyringMissing = false;
        ASSERT_GT(mail::InsertMailAccount(*module_, slice.Passwords, account, folder, -1, keyringMissing), 0);
    };
    {
        // This server hangs at the first message, which holds the check open long enough to look
        // at the flag and at a count written meanwhile. Nothing gets stored in this part.
        ScriptedPop3 hanging(box, 1);
        addAccount(hanging.port);
        EXPECT_FALSE(module_->MailReceiving());
        ASSERT_EQ(slice.StartCheckingMails({}), mail::TdmMail::TStart::Started);
        EXPECT_TRUE(module_->MailReceiving());
        EXPECT_TRUE(slice.MailCheckRunning());
        PumpUntil([] { return false; }, 1);
        const int before = Scalar(count + std::to_string(drafts));
        // Adds 2 while the check runs. The stored count must not move yet; the change is held back
        // by the data module.
        module_->AddToFolderItemCount(drafts, 2);
        EXPECT_EQ(Scalar(count + std::to_string(drafts)), before);
        slice.StopMailThreads();
        EXPECT_FALSE(module_->MailReceiving());
        // The stop has written what was held back: the count is now the earlier value plus 2.
        // Losing the change would leave the earlier value here.
        EXPECT_EQ(Scalar(count + std::to_string(drafts)), before + 2);
        // Takes the 2 off again, now without a check running. They never stood for real messages,
        // and the recount of this folder at the end would otherwise be out by 2.
        module_->AddToFolderItemCount(drafts, -2);
    }
    // Removes the port file of the server that hung, as the next one uses the same folder and must
    // not be looked for at the old port.
    QFile::remove(box + "/port");
    ScriptedPop3 server(box);
    addAccount(server.port);
    std::optional<mail::TCheckCounts> result;
    mail::TdmMail::TCheckHooks hooks;
    hooks.Finished = [&](const mail::TCheckCounts& Counts) { result = Counts; };
    ASSERT_EQ(slice.StartCheckingMails(std::move(hooks)), mail::TdmMail::TStart::Started);
    ASSERT_TRUE(PumpUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(module_->MailReceiving());
    EXPECT_EQ(result->Stored, 3);
    // The Inbox received three messages and the drafts folder only the two changes that cancel
    // out, so both ways in which a count is written are compared with the rows that really exist.
    for (const int folder : {inbox, drafts})
        EXPECT_EQ(Scalar(count + std::to_string(folder)),
                  Scalar("SELECT COUNT(*) FROM EmailList WHERE FolderId = " + std::to_string(folder)))
            << folder;
}

}  // namespace
