// The mail window's sender-list commands, "Check Folder For Spam" against a
// block-list zone on loopback, and "Run Rules on Selected Messages", with
// the list files read back by Python and the confirmations as a table.
#include "sections/mail/window/mail_window_test_support.h"

#include "foundation/dialogs/dyna_mess.h"
#include "testing/support/python_reference.h"
#include "sections/mail/engine/block_list_zone_test_support.h"
#include "sections/mail/engine/block_lists.h"
#include "sections/mail/engine/mail_rules_store.h"
#include "sections/mail/window/mail_list_model.h"
#include "sections/mail/window/mail_sender_lists.h"
#include "sections/mail/window/mail_spam_scan.h"

#include <QAction>
#include <QDialog>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTimer>
#include <QUdpSocket>
#include <QFile>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTreeView>

using namespace mailtest;

namespace {

// Tests the sender-list commands, the folder spam check and the rule run, by triggering them on a
// real window over a test data module. Messages are stored first, then the window is opened on the
// Inbox, rows are selected and a command is run; the results are read from the list model, the
// store and the list files. A scoped presenter stands in for the message dialogs and collects
// their texts, so a test can count what the user would have been told. The spam tests point the
// block-list look-ups at a local name server and set it back afterwards.
TEST(MailSenderListTexts, TheConfirmationsForOneAndForSeveralSenders)
{
    EXPECT_EQ(SenderListConfirmation(true, true, 1, "ann@example.org"),
              "ann@example.org has been added to the whitelist and not considered as spam. This message is selected so "
              "you can move or flag it where appropriate.");
    EXPECT_EQ(SenderListConfirmation(true, true, 3, {}),
              "3 senders have been added to the whitelist and not considered as spam. These messages are selected so "
              "you can move or flag them where appropriate.");
    EXPECT_EQ(SenderListConfirmation(false, true, 1, "x@example.net"),
              "x@example.net has been added to the blacklist. Therefore, any new messages from this sender will be "
              "regarded as spam. This message is selected so you can move or flag it where appropriate.");
    EXPECT_TRUE(SenderListConfirmation(false, true, 3, {}).startsWith("3 senders have been added to the blacklist."));
    EXPECT_EQ(SenderListConfirmation(true, false, 1, "a@b.c"), "a@b.c has been removed from the whitelist.");
    EXPECT_EQ(SenderListConfirmation(false, false, 2, {}), "2 senders have been removed from the blacklist.");
    // Zero changes give an empty text, which changeSenderList takes as a sign to show no message.
    EXPECT_TRUE(SenderListConfirmation(true, true, 0, {}).isEmpty());
    EXPECT_EQ(SpamCheckReport(0), "No spam messages were recognized in this folder.");
    EXPECT_TRUE(SpamCheckReport(1).startsWith("1 message was highlighted as sent from a known spammer."));
    EXPECT_TRUE(SpamCheckReport(4).startsWith("4 messages was highlighted as sent from a known spammer."));
}

// Builds a minimal raw message. Received is put in front of the From line as it stands, so a
// non-empty value has to bring its own line end.
QByteArray messageFrom(const QByteArray& Sender, const QByteArray& Subject, const QByteArray& Received = {})
{
    return Received + "From: " + Sender + "\r\nTo: me@example.org\r\nSubject: " + Subject + "\r\n\r\nbody\r\n";
}

// Adds storing, selecting and file paths to the window fixture. Store can be used before the
// window is open, while Select needs the window with the folder's list showing.
class MailRulesWindowTest : public MailWindowTest {
protected:
    int Store(int Folder, const QByteArray& Bytes)
    {
        mail::TStored stored;
        EXPECT_TRUE(mail::StoreReceivedMessage(*module_, stored, Folder, -1, false, 0,
                                               MimeMessage::parse(Bytes, MimeMode::Raw), 0, {}));
        // This is the list id, the one RowOfId and SelectedMessageIds work with, not the id of the
        // stored body.
        return stored.ListId;
    }
    // Selects whole rows by message id. The ids must be in the list shown, since RowOfId gives -1
    // for others. The last id also becomes the current row.
    void Select(const std::vector<int>& Ids)
    {
        QItemSelectionModel* selection = window_->vstMailsList->selectionModel();
        selection->clearSelection();
        bool first = true;
        for (int id : Ids) {
            const QModelIndex index = window_->ListModel()->index(window_->ListModel()->RowOfId(id), mail::mcSubject);
            // The first row replaces the old selection and later ones add to it; with
            // ClearAndSelect throughout, just the last id would stay selected.
            selection->setCurrentIndex(index, first ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                                                    : QItemSelectionModel::Select | QItemSelectionModel::Rows);
            first = false;
        }
        // Brings the actions' enabled state up to date with the new selection; triggering a
        // disabled action would do nothing.
        window_->UpdateMailActions();
    }
    QString ListFile(const char* Name) { return dir_.path() + "/Data Files/" + Name; }
};

TEST_F(MailRulesWindowTest, SendersGoOnOneListAndOffTheOther)
{
    slice().EnsureDefaultMailFolders();
    const int inbox = mail::SpecialMailFolderId(*module_, mail::kMailInbox);
    const int a = Store(inbox, messageFrom("Ann <Ann@Example.org>", "one"));
    const int a2 = Store(inbox, messageFrom("Ann <ann@example.org>", "two"));
    const int b = Store(inbox, messageFrom("Bob <bob@example.net>", "three"));
    const int c = Store(inbox, messageFrom("Carl <carl@example.net>", "four"));
    // Bob starts on the blacklist, so adding him to the whitelist has to take him off it.
    slice().Blacklist.Assign({QStringLiteral("bob@example.net")});
    open();
    show(inbox);
    QStringList said;
    // Takes the place of the dialogs for as long as it is in scope: it records each text and
    // answers at once, so the test does not wait for a user.
    TScopedDynaMessPresenter presenter([&](TteDynaMess& Dialog) {
        said << Dialog.MessageLabel->text();
        return int(mrYesSlot);
    });
    // The same sender twice is one line; a blacklisted one leaves the blacklist.
    Select({a, a2, b});
    ASSERT_TRUE(window_->actAddToWhitelist->isEnabled());
    window_->actAddToWhitelist->trigger();
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].startsWith("2 senders have been added to the whitelist")) << said[0].toStdString();
    // Three selected messages give two entries, because both of Ann's spellings fold to the same
    // address.
    EXPECT_EQ(slice().Whitelist.Count(), 2);
    EXPECT_EQ(slice().FindInBlacklist("bob@example.net"), -1);
    // Every row of those senders carries the marks.
    for (int id : {a, a2, b}) {
        const mail::TMailNodeData* row = window_->ListModel()->RowAt(window_->ListModel()->RowOfId(id));
        ASSERT_TRUE(row);
        EXPECT_TRUE(row->IsWhitelisted && row->WhitelistChecked) << id;
    }
    const mail::TMailNodeData* bob = window_->ListModel()->RowAt(window_->ListModel()->RowOfId(b));
    // The mark for the opposite list is a known "no", not merely an unset one: the row counts as
    // checked and as not blacklisted.
    EXPECT_TRUE(bob->BlacklistChecked && !bob->IsBlacklisted);
    // Carl's row was not selected and has another sender, so SetSenderMarks must have passed it
    // by.
    EXPECT_FALSE(window_->ListModel()->RowAt(window_->ListModel()->RowOfId(c))->WhitelistChecked);
    const char* read = R"(
import sys
for name in sys.argv[1:]:
    print(sorted(open(name, encoding="utf-8").read().split()))
)";
    EXPECT_EQ(RunProgram({"/usr/bin/python3", "-c", read, ListFile("whitelist.txt").toStdString(),
                          ListFile("blacklist.txt").toStdString()})
                  .output,
              "['ann@example.org', 'bob@example.net']\n[]\n");
    // Adding them again adds nothing and says nothing.
    window_->actAddToWhitelist->trigger();
    EXPECT_EQ(said.size(), 1);
    // One sender onto the blacklist, then off it again.
    Select({c});
    window_->actAddToBlacklist->trigger();
    ASSERT_EQ(said.size(), 2);
    EXPECT_TRUE(said[1].startsWith("carl@example.net has been added to the blacklist.")) << said[1].toStdString();
    window_->actRemoveSenderFromBlacklist->trigger();
    // value(2) gives an empty string if no third message came, so the test fails here instead of
    // reading past the end.
    EXPECT_EQ(said.value(2), "carl@example.net has been removed from the blacklist.");
    EXPECT_EQ(slice().Blacklist.Count(), 0);
    // The submenu of the "M&essages" menu and of the list's pop-up.
    ASSERT_TRUE(window_->smAddSenderTo);
    EXPECT_TRUE(window_->smAddSenderTo->actions().contains(window_->actAddToBlacklist));
    // The pop-up's entry is its own action, recognised by sharing the submenu and by its caption
    // with four dots.
    bool inPopup = false;
    for (QAction* action : window_->vstMailsList->actions())
        inPopup |= action->menu() == window_->smAddSenderTo && action->text() == "Add Sender To....";
    EXPECT_TRUE(inPopup);
}

TEST_F(MailRulesWindowTest, CheckFolderForSpamSelectsTheListedRelaysRows)
{
    mail::TLoopbackZone zone;
    ASSERT_GT(zone.port, 0);
    // This setting is global to the look-ups, so it is set back once the scan is over and later
    // tests are not pointed at this zone.
    mail::SetBlockListNameServer(zone.NameServer());
    QDir().mkpath(dir_.path() + "/Data Files");
    QFile zones(dir_.path() + "/Data Files/dnsbl.txt");
    ASSERT_TRUE(zones.open(QIODevice::WriteOnly));
    zones.write("bl.test\n");
    // Closed before the scan starts, so that the zone name is on disk when the block lists are
    // read.
    zones.close();
    slice().EnsureDefaultMailFolders();
    const int inbox = mail::SpecialMailFolderId(*module_, mail::kMailInbox);
    // Two messages carry this same relay. One sender is on the whitelist, so a difference between
    // the two comes from the whitelist and not from the address.
    const QByteArray listed = "Received: from mx (relay.example [203.0.113.5]) by us\r\n";
    const int spam = Store(inbox, messageFrom("S <s@example.net>", "offer", listed));
    Store(inbox, messageFrom("F <friend@example.org>", "hello", listed));
    Store(inbox, messageFrom("A <a@example.org>", "plain", "Received: from mx (r [203.0.113.7]) by us\r\n"));
    slice().Whitelist.Assign({QStringLiteral("friend@example.org")});
    open();
    show(inbox);
    QStringList said;
    TScopedDynaMessPresenter presenter([&](TteDynaMess& Dialog) {
        said << Dialog.MessageLabel->text();
        return int(mrYesSlot);
    });
    window_->actCheckMessageIsSpamExecute();
    ASSERT_NE(window_->SpamScan(), nullptr);
    // The scan needs the event loop to finish. Its callback clears the scan and shows the report
    // in one go, so the text is there once this returns.
    ASSERT_TRUE(pumpUntil([&] { return window_->SpamScan() == nullptr; }, 30000));
    mail::SetBlockListNameServer({});
    EXPECT_EQ(window_->SelectedMessageIds(), std::vector<int>{spam});
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].startsWith("1 message was highlighted as sent from a known spammer."));
    // The whitelisted sender's message was not looked at.
    EXPECT_EQ(zone.Queries().size(), 2);
}

// Against a name server that never answers, the window keeps answering,
// Cancel ends the scan within one question's wait and the report follows.
TEST_F(MailRulesWindowTest, CheckFolderForSpamRunsBesideTheWindowAndCancelEndsIt)
{
    QUdpSocket silent;
    // Port 0 lets the system choose a free port. The socket is bound but nothing reads it, so
    // questions arrive and stay unanswered.
    ASSERT_TRUE(silent.bind(QHostAddress::LocalHost, 0));
    mail::SetBlockListNameServer(QStringLiteral("127.0.0.1:%1").arg(silent.localPort()));
    slice().EnsureDefaultMailFolders();
    const int inbox = mail::SpecialMailFolderId(*module_, mail::kMailInbox);
    for (int n = 0; n < 20; ++n)
        Store(inbox, messageFrom("S <s@example.net>", "offer",
                                 QByteArray("Received: from mx (relay [203.0.113.") + QByteArray::number(n + 1) +
                                     "]) by us\r\n"));
    open();
    show(inbox);
    QStringList said;
    TScopedDynaMessPresenter presenter([&](TteDynaMess& Dialog) {
        said << Dialog.MessageLabel->text();
        return int(mrYesSlot);
    });
    window_->actCheckMessageIsSpamExecute();
    ASSERT_NE(window_->SpamScan(), nullptr);
    ASSERT_NE(window_->SpamScan()->Progress(), nullptr);
    EXPECT_TRUE(window_->SpamScan()->Progress()->isVisible());
    // The event loop turns while the look-ups wait: a timer keeps firing
    // (ten times, however slowly a busy machine runs them) and the scan is
    // still waiting afterwards.
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(50);
    // Ten ticks of 50 ms take about half a second; the 10 second limit is room for a slow machine,
    // not the expected time.
    EXPECT_TRUE(pumpUntil([&] { return ticks >= 10; }, 10000)) << ticks;
    EXPECT_NE(window_->SpamScan(), nullptr);
    QElapsedTimer clock;
    clock.start();
    window_->SpamScan()->Cancel();
    ASSERT_TRUE(pumpUntil([&] { return window_->SpamScan() == nullptr; }, 10000));
    // The wait above allows 10 seconds and this check 5, so a slow cancel shows up as a measured
    // time rather than just as a timeout.
    EXPECT_LT(clock.elapsed(), 5000);
    mail::SetBlockListNameServer({});
    // Cancelling ends in the same report as a full run, here with nothing marked.
    ASSERT_EQ(said.size(), 1);
    EXPECT_EQ(said[0], "No spam messages were recognized in this folder.");
}

TEST_F(MailRulesWindowTest, RunRulesMovesTheSelectedMatchesAndTheNodesFollow)
{
    slice().EnsureDefaultMailFolders();
    const int inbox = mail::SpecialMailFolderId(*module_, mail::kMailInbox);
    // The rule's target is an ordinary user folder that the default set already contains.
    const int general = module_->GetFolderIdByType(mail::kMailUserFolder);
    ASSERT_GT(general, 0);
    const int urgent = Store(inbox, messageFrom("A <a@example.org>", "urgent call"));
    const int other = Store(inbox, messageFrom("A <a@example.org>", "lunch"));
    mail::TMailRuleData rule;
    rule.Active = true;
    rule.bAct_PutInFolder = true;
    rule.Act_PutInFolder = general;
    // One condition, subject contains "urgent", matches the first message and not the second.
    rule.Conditions.push_back({mail::rfSubject, mail::rmContains, "urgent"});
    ASSERT_TRUE(mail::SaveMailRules(*module_, {rule}));
    open();
    show(inbox);
    // Selects just the message that does not match, so the run changes nothing and takes the early
    // return before the reload.
    Select({other});
    window_->actRunRules->trigger();
    EXPECT_EQ(window_->ListModel()->Count(), 2);  // nothing matched, nothing reloaded away
    Select({urgent, other});
    ASSERT_TRUE(window_->actRunRules->isEnabled());
    window_->actRunRules->trigger();
    // The moved message is gone from the reloaded Inbox, where RowOfId gives -1 for it, while the
    // unmatched one stays.
    EXPECT_EQ(window_->ListModel()->RowOfId(urgent), -1);
    EXPECT_GE(window_->ListModel()->RowOfId(other), 0);
    // The target folder was not open, so its node text shows that the count changes reached the
    // tree as well as the list.
    EXPECT_TRUE(staticText(general).contains("1")) << staticText(general).toStdString();
}

}  // namespace
