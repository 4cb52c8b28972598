// Starting checks from the menus and the timer, the end-of-check and
// end-of-send summaries through a recording alert window and status bar, the
// feed commands of the mail window and the support reply window, against
// the feed web server on loopback.
#include "sections/mail/window/mail_window_test_support.h"

#include "data/front/velm_db_query.h"
#include "foundation/dialogs/dyna_mess.h"
#include "platform/support/support_service.h"
#include "foundation/winutils/desktop_checks.h"
#include "sections/mail/engine/mail_feed.h"
#include "sections/mail/engine/mail_send.h"
#include "sections/mail/engine/mail_summary.h"
#include "sections/mail/engine/mail_support.h"
#include "sections/mail/engine/mail_test_peers.h"
#include "sections/mail/window/mail_accounts_form.h"
#include "sections/mail/window/mail_check_menu.h"
#include "sections/mail/window/vlm_reply_form.h"

#include <QAction>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>

#include <ctime>

using namespace mailtest;

namespace {

// One call of the module's alert hook, kept so that a test can check the number of alerts as well
// as their content.
struct TRecordedAlert {
    int Image;
    QString Text;
    bool RemoveSame;
};

// Runs real checks against a local web server and collects what they report. Alerts go to alerts_
// and status lines to status_ in order of arrival; a test that runs a second check clears them
// first, so that old lines don't count for the new one.
class MailCheckCommandsTest : public MailWindowTest {
protected:
    void SetUp() override
    {
        // The base class goes first, because the lines below use its directory and module.
        MailWindowTest::SetUp();
        QDir().mkpath(dir_.path() + "/web");
        QDir().mkpath(dir_.path() + "/nocerts");
        server_ = std::make_unique<FeedWebServer>(dir_.path() + "/web");
        // The server's own certificate becomes the accepted one, and the empty directory keeps the
        // system's certificates out, so the result doesn't depend on the machine.
        environment_.Set("SSL_CERT_FILE", server_->cert.toStdString());
        environment_.Set("SSL_CERT_DIR", (dir_.path() + "/nocerts").toStdString());
        module_->Options.CanReceiveVLM = true;
        module_->Options.HideMailCheckProgress = true;
        module_->MiniBarShowAlert = [this](int Image, const QString& Text, bool Remove) {
            alerts_.push_back({Image, Text, Remove});
        };
        SetMailStatusTextOutlet([this](const QString& Text) { status_ << Text; });
        slice().EnsureDefaultMailFolders();
    }
    void TearDown() override
    {
        // The hooks go first, since they hold pointers into this fixture or a test's locals. The
        // mail threads are stopped while the module and the server still exist, and the server
        // goes last.
        SetInternetConnectedAnswer({});
        SetMailStatusTextOutlet({});
        mail::SetAlertLineHook({});
        slice().StopMailThreads();
        MailWindowTest::TearDown();
        server_.reset();
    }
    // Stores an account and returns its new id. Kind goes into AccountOrder, where these tests use
    // 2 for a feed; the feed's address then travels in POP3Host. The folder and missing results
    // are of no interest here.
    int AddAccount(const QString& Name, int Kind, const QString& Host)
    {
        mail::TMailAccItemData account;
        account.AccountOrder = Kind;
        account.Name = Name;
        account.POP3Host = Host;
        int folder = 0;
        bool missing = false;
        const int id = mail::InsertMailAccount(*module_, slice().Passwords, account, folder, -1, missing);
        EXPECT_GT(id, 0);
        return id;
    }
    // The thread being done is not enough: the summary has to have reached status_ too. So this
    // waits until the last line is no longer a progress line, and an empty list counts as not
    // finished.
    bool WaitForCheckEnd()
    {
        return PumpUntil([&] { return !slice().MailCheckRunning() && !status_.isEmpty() &&
                                      !status_.last().startsWith(QLatin1String("Checking Mail")); },
                         120);
    }
    // Replaces the whole settings file, so the latest address is the only one in it. The file is
    // closed when the function returns, before the caller goes on to use the address.
    void WriteServiceAddress(const QString& Address)
    {
        QFile settings(SupportSettingsFile());
        QDir().mkpath(QFileInfo(settings).path());
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(QStringLiteral("[VLM]\nServiceAddress=%1\n").arg(Address).toUtf8());
    }

    std::unique_ptr<FeedWebServer> server_;
    std::vector<TRecordedAlert> alerts_;
    QStringList status_;
};

// A separator is written as a dash, so positions in this list match those in the menu's actions.
QStringList captions(QMenu& Menu)
{
    QStringList list;
    for (QAction* action : Menu.actions())
        list << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return list;
}

TEST(MailSummaries, TextsImagesAndWhenTheyShow)
{
    using mail::ReceiveAlert;
    // Expected only where the mail window isn't shown; with MailShown true the same text comes
    // without it.
    const QString link = QStringLiteral("<BR><A href=\"section://9\"><b>Go to Mailer Section...</b></A><BR>");
    // In these rows State 0 shows the alert, 1 shows it only with an error, 2 hides it, and 3
    // waits until New reaches Count: 4 of 5 stays hidden, 5 of 5 shows. A hidden alert can still
    // have its text built, as under State 1, but under State 2 it is empty. The error text is
    // escaped, and left out when empty.
    const struct {
        int New, Errors, State, Count;
        bool MailShown;
        const char* Error;
        bool Shows;
        QString Text;
    } cases[] = {
        {0, 0, 0, 5, false, "", true, QStringLiteral("There are no new messages in Zentavo.")},
        {0, 2, 0, 5, false, "timeout <x>", true,
         QStringLiteral("No Mail was received due to errors.<br><b>timeout &lt;x&gt;</b><BR><BR>")},
        {0, 1, 1, 5, false, "", true, QStringLiteral("No Mail was received due to errors.")},
        {1, 0, 1, 5, false, "", false, QStringLiteral("There is a new message in Zentavo.<BR>") + link + "<BR><BR>"},
        {1, 0, 0, 5, true, "", true, QStringLiteral("There is a new message in Zentavo.<BR><BR><BR>")},
        {4, 0, 3, 5, false, "", false, QStringLiteral("There are 4 new messages in Zentavo.<BR>") + link + "<BR><BR>"},
        {5, 0, 3, 5, false, "", true, QStringLiteral("There are 5 new messages in Zentavo.<BR>") + link + "<BR><BR>"},
        {5, 0, 2, 5, false, "", false, QString()},
        // Stored messages beside a failing account: the alert shown for the
        // error names it.
        {2, 1, 1, 5, false, "Work: refused <pw>", true,
         QStringLiteral("There are 2 new messages in Zentavo.<BR><br><b>Work: refused &lt;pw&gt;</b>") + link +
             "<BR><BR>"},
        {1, 1, 1, 5, true, "Work: refused", true,
         QStringLiteral("There is a new message in Zentavo.<BR><br><b>Work: refused</b><BR><BR>")},
    };
    for (const auto& c : cases) {
        const mail::TMailAlert alert =
            ReceiveAlert(c.New, c.Errors, QString::fromLatin1(c.Error), QString(), c.MailShown, c.State, c.Count);
        EXPECT_EQ(alert.Show, c.Shows) << c.New << " " << c.State;
        EXPECT_EQ(alert.Image, 27);
        EXPECT_EQ(alert.Text, c.Text) << c.New << " " << c.State;
    }
    EXPECT_EQ(mail::ReceiveStatusText(0, 1, QStringLiteral("refused")),
              "No messages were received due to errors. refused");
    EXPECT_EQ(mail::ReceiveStatusText(0, 0, {}), "No new messages.");
    // The status line gives the number even for a single message, where the alert says "a new
    // message".
    EXPECT_EQ(mail::ReceiveStatusText(1, 0, {}), "There is 1 new message");
    EXPECT_EQ(mail::ReceiveStatusText(7, 0, {}), "There are 7 new messages");

    const QString sendLink = QStringLiteral("<A href=\"section://9\"><b>Go to Mailer....</b></A><BR>");
    // State 0 shows each outcome and 1 only a failure; 2 and 3 stay silent, 3 even with an error.
    // Nothing sent without an error is a case of its own, with the text about the Outbox.
    const struct {
        int Sent, Errors, State;
        bool Shows;
        QString Text;
    } sends[] = {
        {1, 0, 0, true,
         QStringLiteral("1 messages was sent successfully.<BR>The message has been moved to the <b>Sent</b> "
                        "folder.<BR><BR>") + sendLink + "<BR><BR>"},
        {1, 0, 1, false, {}},
        {0, 1, 1, true, QStringLiteral("No messages were sent due to errors.<br><b>550 &amp; no</b><BR><BR>")},
        {0, 0, 0, true, QStringLiteral("<b>No messages were sent. The messages are stored locally in the Outbox.</b>")},
        {3, 0, 0, true,
         QStringLiteral("3 messages were sent successfully.<BR>The messages have been moved to the <b>Sent</b> "
                        "folder.<BR><BR>") + sendLink + "<BR><BR>"},
        {1, 0, 2, false, {}},
        {0, 1, 3, false, {}},
    };
    for (const auto& c : sends) {
        const mail::TMailAlert alert = mail::SendAlert(c.Sent, c.Errors, QStringLiteral("550 & no"), c.State);
        EXPECT_EQ(alert.Image, 28);
        EXPECT_EQ(alert.Show, c.Shows) << c.Sent << " " << c.State;
        // Rows without a text check only whether the alert shows; what a hidden send alert
        // contains is left open.
        if (!c.Text.isEmpty()) {
            EXPECT_EQ(alert.Text, c.Text);
        }
    }

    // Four lines at most; a subject's markup shows as text.
    QString list;
    int count = 0;
    // Six lines are offered and four taken. The count lives with the caller and is passed in each
    // time, which is how the limit holds across calls. Only the first line has a sender, so the
    // others also cover an empty one.
    for (int n = 0; n < 6; ++n)
        mail::AddAlertLine(list, count, n == 0 ? QStringLiteral("Ann <ann@example.org>") : QString(),
                           QStringLiteral("<b>x</b> & y"));
    EXPECT_EQ(count, 4);
    EXPECT_EQ(list.count(QStringLiteral("<HR>")), 4);
    EXPECT_TRUE(list.startsWith(QStringLiteral("<BR>From: Ann &lt;ann@example.org&gt;<BR> &lt;b&gt;x&lt;/b&gt; &amp; y<HR>")));
    EXPECT_FALSE(list.contains(QStringLiteral("<b>x")));
}

TEST_F(MailCheckCommandsTest, TheMenusListNineteenThenTwentyAndCheckOneAccountOnly)
{
    // Each feed gets its own address through n, and two-digit names sort by text as they do by
    // number. The 44 feeds and A&B make 45 listed accounts, which the menus split into 19, 20 and
    // 6.
    for (int n = 0; n < 44; ++n)
        AddAccount(QStringLiteral("Feed %1").arg(n, 2, 10, QLatin1Char('0')), 2,
                   server_->Http(QStringLiteral("/feeds/rss20.xml?n=%1").arg(n)));
    const int ab = AddAccount(QStringLiteral("A&B"), 2, server_->Http(QStringLiteral("/feeds/atom10.xml")));
    AddAccount(QStringLiteral("Idle"), 0, QString());  // no receive server: not listed
    InstallMailCheckCommands(*module_, [this](const QString& Text) { status_ << Text; });
    QAction* check = module_->Action(QStringLiteral("actStartCheckingMails"));
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->text(), "Check All Accounts For New Messages");
    QMenu menu;
    FillCheckMailMenu(menu, *module_, check);
    QStringList top = captions(menu);
    // Three leading entries, 19 accounts, and two closing entries of which the last opens the next
    // menu.
    ASSERT_EQ(top.size(), 3 + 19 + 2);
    EXPECT_EQ(top[0], "Check All Accounts For New Messages");
    EXPECT_EQ(menu.defaultAction(), check);
    EXPECT_EQ(top[1], "Manage Mail/RSS Accounts...");
    // A&B comes first among the accounts because the names are sorted, although it was added after
    // the feeds.
    EXPECT_EQ(top[3], "A&&B");  // shown as "A&B", no accelerator
    EXPECT_EQ(top.last(), "More...");
    QMenu* more = menu.actions().last()->menu();
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(captions(*more).size(), 20 + 2);
    QMenu* inner = more->actions().last()->menu();
    ASSERT_NE(inner, nullptr);
    const QStringList last = captions(*inner);
    // The six accounts left over, then four closing entries: the separator, the support item, one
    // more and Cancel.
    ASSERT_EQ(last.size(), 6 + 4);
    EXPECT_EQ(last[6], "-");
    EXPECT_EQ(last[7], "Velm Support VLM");
    EXPECT_EQ(last[9], "Cancel");
    // No service address: the support item is disabled.
    EXPECT_FALSE(inner->actions()[7]->isEnabled());
    // The support item carries -99 where an account's item carries its id.
    EXPECT_EQ(inner->actions()[7]->data().toInt(), -99);

    // Choosing "A&B" checks it alone; "Check All Accounts" then checks all.
    QAction* abItem = menu.actions()[3];
    EXPECT_EQ(abItem->data().toInt(), ab);
    abItem->trigger();
    ASSERT_TRUE(WaitForCheckEnd()) << status_.join("\n").toStdString() << " enabled " << check->isEnabled();
    // The exact list proves that none of the other 44 feeds was fetched.
    EXPECT_EQ(server_->Requests(), QStringList{QStringLiteral("/feeds/atom10.xml")});
    // The restriction to one account has to be gone after its check, or the following check of all
    // accounts would fetch that one alone.
    EXPECT_EQ(slice().CheckOnlyAccountId.load(), -1);
    status_.clear();
    check->trigger();
    ASSERT_TRUE(WaitForCheckEnd()) << status_.mid(std::max<qsizetype>(0, status_.size() - 5)).join("\n").toStdString()
                                   << " running " << slice().MailCheckRunning();
    // The server keeps its requests across checks: the one from before, then all 45 feeds. Idle
    // has no address and adds none.
    EXPECT_EQ(server_->Requests().size(), 1 + 45);
}

// The check command's enabled state is only refreshed now and then; one
// left disabled by the last check must not swallow the next click.
TEST_F(MailCheckCommandsTest, CheckingOneAccountStartsEvenWhenTheCommandsStateIsStale)
{
    AddAccount(QStringLiteral("A"), 2, server_->Http(QStringLiteral("/feeds/atom10.xml")));
    const int b = AddAccount(QStringLiteral("B"), 2, server_->Http(QStringLiteral("/feeds/rss20.xml")));
    InstallMailCheckCommands(*module_, [this](const QString& Text) { status_ << Text; });
    QAction* check = module_->Action(QStringLiteral("actStartCheckingMails"));
    ASSERT_NE(check, nullptr);
    // Puts the command into the stale state by hand; no check is running, so the click below must
    // still start one.
    check->setEnabled(false);
    CheckAccMailClick(*module_, b);
    ASSERT_TRUE(WaitForCheckEnd()) << status_.join("\n").toStdString();
    EXPECT_EQ(server_->Requests(), QStringList{QStringLiteral("/feeds/rss20.xml")});

    // While mail is being sent nothing starts, and the user is told.
    status_.clear();
    // The flag alone stands in for a running send. It is cleared right after the click, so that
    // the later steps aren't refused as well.
    slice().MailSendRunning = true;
    CheckAccMailClick(*module_, b);
    slice().MailSendRunning = false;
    EXPECT_FALSE(slice().MailCheckRunning());
    EXPECT_TRUE(status_.contains(QStringLiteral("Mail is being checked or sent; try again when it has finished.")))
        << status_.join("\n").toStdString();
    // A refused click must not leave its account behind here, or the next check of all accounts
    // would be narrowed to it.
    EXPECT_EQ(slice().CheckOnlyAccountId.load(), -1);
    EXPECT_EQ(server_->Requests().size(), 1);

    // Nor while a check runs.
    const int slow = AddAccount(QStringLiteral("Slow"), 2, server_->Http(QStringLiteral("/hang")));
    CheckAccMailClick(*module_, slow);
    ASSERT_TRUE(slice().MailCheckRunning());
    // Waits until the slow request has reached the server, so that the count of two below is
    // settled before the next click.
    ASSERT_TRUE(PumpUntil([&] { return server_->Requests().size() == 2; }, 60));
    status_.clear();
    CheckAccMailClick(*module_, b);
    EXPECT_TRUE(status_.contains(QStringLiteral("Mail is being checked or sent; try again when it has finished.")))
        << status_.join("\n").toStdString();
    slice().StopMailThreads();
    // Still two after the stop: the refused click was dropped, not queued until the first check
    // ended.
    EXPECT_EQ(server_->Requests().size(), 2);
}

TEST_F(MailCheckCommandsTest, TheTimerChecksOnlyWhenEverythingIsInOrder)
{
    AddAccount(QStringLiteral("Slow"), 2, server_->Http(QStringLiteral("/hang")));
    bool online = true;
    // The answer reads the local variable at each call, so a case goes offline just by changing
    // it.
    SetInternetConnectedAnswer([&] { return online; });
    auto& o = module_->Options;
    // Each case spoils one condition while the others are in order, so a refusal can be put down
    // to that one.
    const struct {
        const char* Case;
        std::function<void()> Set;
    } cases[] = {
        {"AutoCheckMail off", [&] { o.AutoCheckMail = false; }},
        {"DoNotDisturb on", [&] { o.DoNotDisturb = true; }},
        {"offline", [&] { online = false; }},
        {"maintenance", [&] { module_->MaintenanceBusy = true; }},
        {"a send runs", [&] { slice().MailSendRunning = true; }},
        {"no Receive Mail right", [&] { module_->CurrentUser.Permissions[3 + 80] = 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        // A copy, because the last case overwrites a byte of the rights. The options and the
        // connection are reset before each case, the other three conditions after it, so
        // everything is in order again when the loop ends.
        const QByteArray rights = module_->CurrentUser.Permissions;
        o.AutoCheckMail = true;
        o.DoNotDisturb = false;
        online = true;
        c.Set();
        EXPECT_FALSE(MailCheckerTimerTimer(*module_));
        EXPECT_FALSE(slice().MailCheckRunning());
        module_->MaintenanceBusy = false;
        slice().MailSendRunning = false;
        module_->CurrentUser.Permissions = rights;
    }
    o.AutoCheckMail = true;
    // The counterpart to the cases: with nothing in the way the same call starts a check. The
    // account's address never answers, so that check is still running at the next tick.
    EXPECT_TRUE(MailCheckerTimerTimer(*module_));
    EXPECT_TRUE(slice().MailCheckRunning());
    EXPECT_FALSE(MailCheckerTimerTimer(*module_));  // the next tick while it runs
    ASSERT_TRUE(PumpUntil([&] { return server_->Requests().size() == 1; }, 60));
    slice().StopMailThreads();
    // One request in all, so neither the refused cases nor the second tick reached the server.
    EXPECT_EQ(server_->Requests().size(), 1);
}

TEST_F(MailCheckCommandsTest, TheEndOfACheckShowsItsSummaryAndTheStatusBarCarriesTheProgress)
{
    AddAccount(QStringLiteral("News"), 2, server_->Http(QStringLiteral("/feeds/rss20.xml")));
    // State 0 shows the alert whatever the result, so the checks below that bring nothing new
    // raise one too.
    module_->Options.AlertOnRecvDisplayState = 0;
    // Any section but 9 will do: the link to the mailer is expected only while the user is
    // elsewhere.
    module_->SetCurrentSection(1);
    mail::SetAlertLineHook([](const MimeMessage&, int Mode) { return Mode == 2; });
    ASSERT_TRUE(StartCheckingMailsExecute(*module_, nullptr));
    ASSERT_TRUE(WaitForCheckEnd());
    EXPECT_TRUE(status_.contains(QStringLiteral("Checking Mail - News: Getting Feed: http://127.0.0.1...")))
        << status_.join("\n").toStdString();
    EXPECT_EQ(status_.last(), "There are 3 new messages");
    // Three messages arrived, but a check ends in a single alert.
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(alerts_[0].Image, 27);
    EXPECT_TRUE(alerts_[0].RemoveSame);
    EXPECT_TRUE(alerts_[0].Text.startsWith(QStringLiteral("There are 3 new messages in Zentavo.<BR><BR> ")));
    EXPECT_TRUE(alerts_[0].Text.contains(QStringLiteral("section://9")));

    // A second check in the mail section: nothing new, no link.
    alerts_.clear();
    // Without this the wait could take the first check's summary for the end of the second.
    status_.clear();
    module_->SetCurrentSection(9);
    ASSERT_TRUE(StartCheckingMailsExecute(*module_, nullptr));
    ASSERT_TRUE(WaitForCheckEnd());
    // The feed still offers the same three items; being stored already, they don't count as new.
    EXPECT_EQ(status_.last(), "No new messages.");
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(alerts_[0].Text, "There are no new messages in Zentavo.");

    // A 404 is no error.
    alerts_.clear();
    status_.clear();
    AddAccount(QStringLiteral("Gone"), 2, server_->Http(QStringLiteral("/missing")));
    ASSERT_TRUE(StartCheckingMailsExecute(*module_, nullptr));
    ASSERT_TRUE(WaitForCheckEnd());
    ASSERT_EQ(alerts_.size(), 1u);
    // Had the missing feed counted as an error, the text would begin with "No Mail was received
    // due to errors."
    EXPECT_EQ(alerts_[0].Text, "There are no new messages in Zentavo.");
}

// The program closes the mail window while the new feed's dialog is open
// (quitting): the dialog goes with it and no account is made.
TEST_F(MailCheckCommandsTest, ClosingTheWindowWhileTheFeedDialogIsOpenLeavesNothingBehind)
{
    TMailsForm* window = open();
    show(mail::SpecialMailFolderId(*module_, mail::kMailInbox));
    int presented = 0;
    // Takes the place of showing the dialog. Deleting the window destroys the dialog too, since
    // the window is its parent, and yet Accepted is returned: the caller has to notice that the
    // dialog is gone before it reads a field.
    TMailAccountsForm::SetDetailsPresenter([&](TMailAccDetailsForm& Dialog) {
        ++presented;
        EXPECT_EQ(Dialog.parent(), window_);
        delete window_;
        // Cleared so that the fixture doesn't use or delete the window again. The local pointer
        // named window is just as dead once the action returns.
        window_ = nullptr;
        return int(QDialog::Accepted);
    });
    window->actAddFeedAccount->trigger();
    // The presenter is static and would outlast this test, with references to its locals.
    TMailAccountsForm::SetDetailsPresenter({});
    EXPECT_EQ(presented, 1);
    TVelmDBQuery query(module_->Zentv.get());
    query.GetSQL()->SetText("SELECT COUNT(*) AS n FROM EmailAccounts");
    query.Open();
    // Accepted alone must not create an account; an empty table is the proof.
    EXPECT_EQ(query.GetAsInteger("n"), 0);
}

TEST_F(MailCheckCommandsTest, AddingAFeedTakesTheClipboardAndShowsItsFolderAtOnce)
{
    TMailsForm* window = open();
    const int inbox = mail::SpecialMailFolderId(*module_, mail::kMailInbox);
    show(inbox);
    // The blanks around the address are there on purpose; the dialog must show it without them.
    QGuiApplication::clipboard()->setText(QStringLiteral("  https://www.example-news.org/feed.xml "));
    TMailAccountsForm::SetDetailsPresenter([](TMailAccDetailsForm& Dialog) {
        EXPECT_TRUE(Dialog.rbTypeFeed->isChecked());
        EXPECT_EQ(Dialog.edRecvHost->text(), "https://www.example-news.org/feed.xml");
        EXPECT_EQ(Dialog.edName->text(), "example-news");
        return int(QDialog::Accepted);
    });
    window->actAddFeedAccount->trigger();
    TMailAccountsForm::SetDetailsPresenter({});
    TVelmDBQuery query(module_->Zentv.get());
    // The join gives a row only if the account's folder really exists, so one query checks both
    // records.
    query.GetSQL()->SetText("SELECT a.id, a.AccountOrder, a.FolderId, f.FolderType, f.ParentID FROM EmailAccounts a, "
                            "Folders f WHERE f.id = a.FolderId");
    query.Open();
    ASSERT_FALSE(query.GetEof());
    EXPECT_EQ(query.GetAsInteger("AccountOrder"), 2);
    EXPECT_EQ(query.GetAsInteger("FolderType"), 1901);
    EXPECT_EQ(query.GetAsInteger("ParentID"), inbox);
    const int folder = query.GetAsInteger("FolderId");
    // The new folder must already be loaded in the tree, without the test reloading it.
    EXPECT_NE(module_->FindLoadedNodeById(window->vstMailsTree, folder), nullptr);

    // On the feed folder the command fetches that feed; on the VLM folder
    // without a service address it is disabled.
    show(folder);
    // Called by hand, so the check doesn't depend on when the window next refreshes its commands.
    window->UpdateMailActions();
    EXPECT_TRUE(window->actGetFeedMessages->isVisible());
    EXPECT_EQ(window->actGetFeedMessages->text(), "Get New Messages for Selected Feed");
    show(mail::SpecialMailFolderId(*module_, mail::kMailSupport));
    window->UpdateMailActions();
    EXPECT_EQ(window->actGetFeedMessages->text(), "Get New VLM Messages");
    // No address was written in this test, and without one the command has nowhere to fetch from.
    EXPECT_FALSE(window->actGetFeedMessages->isEnabled());
}

TEST_F(MailCheckCommandsTest, TheSupportReplyPostsItsFieldsAndKeepsItsTextOnFailure)
{
    WriteServiceAddress(server_->Https(QString()));
    FeedItem item;
    item.title = QStringLiteral("Your question");
    item.link = QStringLiteral("https://support.example/m/1");
    item.authorName = QStringLiteral("agent.7@support");
    item.description = QStringLiteral("We fixed it &amp; more.<br>Regards<br/>");
    // Builds the message from a feed item, as for a received one, so that the reply finds its
    // author and text in the stored form.
    const QByteArray bytes = mail::BuildFeedItemMessage(item, QStringLiteral("https://support.example/f"), "s1");
    mail::TStored stored;
    ASSERT_TRUE(mail::StoreReceivedMessage(*module_, stored, mail::SpecialMailFolderId(*module_, mail::kMailSupport),
                                           -1, false, 0, MimeMessage::parse(bytes, MimeMode::Raw), 3, "s1"));
    TMailsForm* window = open();
    show(mail::SpecialMailFolderId(*module_, mail::kMailSupport));
    ASSERT_TRUE(window->SelectMessage(stored.ListId));
    window->actReplyMail->trigger();
    QApplication::processEvents();
    TVLMForm* reply = nullptr;
    // The action hands back no pointer, so the reply window is looked up by type among the visible
    // top-level windows.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* form = dynamic_cast<TVLMForm*>(top); form && form->isVisible())
            reply = form;
    ASSERT_NE(reply, nullptr);
    // Becomes null if the window deletes itself, which lets the checks below ask whether it still
    // exists before touching it.
    QPointer<TVLMForm> guard(reply);
    EXPECT_EQ(reply->windowTitle(), "Zentavo - Reply to Message");
    EXPECT_EQ(reply->Label1->text(), "agent.7@support");
    EXPECT_EQ(reply->edSubject->text(), "Re: Your question");
    // Entities and line breaks in the description are dropped, not converted: two blanks remain
    // around the lost ampersand, and "more." runs straight into "Regards".
    EXPECT_EQ(reply->edMessage->toPlainText().trimmed(), "We fixed it  more.Regards");
    // The text filled in by the program doesn't count as unsent; only a change made afterwards
    // does.
    EXPECT_FALSE(reply->Unsent());

    std::vector<QString> messages;
    // Records each dialog's text and answers at once: 7 to the question about unsent text, which
    // keeps the window open, and 6 to the rest.
    TScopedDynaMessPresenter answer([&](TteDynaMess& Dialog) {
        messages.push_back(Dialog.MessageLabel->text());
        return messages.back().startsWith(QLatin1String("This message hasn't been sent")) ? 7 : 6;
    });
    // An empty text is refused.
    reply->edMessage->clear();
    EXPECT_FALSE(reply->TeButton2Click());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "You must enter a message.");

    // A server answering 500, and one that never answers: the window stays
    // with its text.
    reply->edSubject->setText(QStringLiteral("A & B"));
    // Typed as keys so that the document becomes modified the way a user's typing does it. Three
    // blanks are enough to get past the refusal of an empty text.
    QTest::keyClicks(reply->edMessage, QStringLiteral("   "));
    EXPECT_TRUE(reply->Unsent());
    for (const char* path : {"/status/500", "/hang"}) {
        messages.clear();
        // The address is changed while the window is open and applies to the next click, so it is
        // read when sending.
        WriteServiceAddress(server_->Https(QLatin1String(path)));
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(reply->TeButton2Click());
        // For the server that never answers, this holds the send to a time limit of its own.
        EXPECT_LT(clock.elapsed(), 30000);
        ASSERT_FALSE(guard.isNull());
        EXPECT_TRUE(reply->isVisible());
        EXPECT_EQ(reply->edMessage->toPlainText(), "   ");
        // Exactly one message for each failed attempt, the same for both kinds of failure.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], TVLMForm::NotSentText());
    }
    const QString shots = QStringLiteral(ZT_BINARY_DIR "/screenshots");
    QDir().mkpath(shots);
    reply->edMessage->setPlainText(QStringLiteral("Thank you, it works now."));
    // Setting the text from code leaves the document unmodified, so the flag is set by hand to
    // make it count as the user's own text.
    reply->edMessage->document()->setModified(true);
    QApplication::processEvents();
    ASSERT_TRUE(reply->grab().toImage().save(shots + QStringLiteral("/mail-support-reply.png")));
    EXPECT_TRUE(reply->findChild<QLabel*>(QStringLiteral("Label7"))->text() == "Vantline Message");
    // The blanks come back after the picture, because the post checked at the end expects an empty
    // message value.
    reply->edMessage->setPlainText(QStringLiteral("   "));
    reply->edMessage->document()->setModified(true);
    // Closing with unsent text asks; "Do Not Cancel" keeps it.
    messages.clear();
    reply->close();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "This message hasn't been sent. Are you sure you want to cancel changes?");
    EXPECT_TRUE(reply->isVisible());

    // Sent: the fields in order, each form-encoded; blanks go as an empty value.
    WriteServiceAddress(server_->Https(QString()));
    const QString folder = dir_.path() + "/web";
    // Removes what earlier attempts may have left, so the file holds this one post when it is
    // read.
    QFile::remove(folder + "/posts");
    EXPECT_TRUE(reply->TeButton2Click());
    QApplication::processEvents();
    // Either outcome is accepted, the window deleted or merely hidden; the guard is asked first,
    // because a deleted window can't be queried.
    EXPECT_TRUE(guard.isNull() || !reply->isVisible());
    QFile posts(folder + "/posts");
    ASSERT_TRUE(posts.open(QIODevice::ReadOnly));
    // In the subject "A & B" the blanks become plus signs and the ampersand %26; left as it is,
    // the ampersand would end the field and start another.
    EXPECT_EQ(posts.readAll().trimmed(), "/send_r.php velmacode=agent.7@support&vlmsubject=A+%26+B&vlmessage= Zentavo 3.1");
}

}  // namespace
