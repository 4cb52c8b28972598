// The mail window's quick-search bar on a database: a table of searches by
// column and match kind (the mended "Ends With" among them), an invalid
// expression reported before anything is searched, "Message" forcing
// "Contains", "Find Next" past the last match asking to start again, a body
// search selecting the word in the preview, and a history with Cyrillic
// letters kept through the settings file; the bar's own look (links in
// the bar itself, "Starts With" first) and a history term with "&" shown
// as typed.
#include "sections/mail/window/mail_window_test_support.h"

#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/folders/folders.h"
#include "sections/mail/window/mail_list_model.h"
#include "testing/support/modal_answer.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QProgressDialog>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

using namespace mailtest;
using Op = TQuickSearchOperator;

namespace {

// Runs the quick search of a real mail window over seven inbox messages, one of which has "report"
// at both ends of its subject. The tests set field, match kind and term through the window's own
// methods, start the search, and read the result from the list, the preview and the module's
// CurrentMailID. Misses and errors open dialogs, so tests that expect one install a scoped
// presenter that answers in the user's place and often records the text. The messages are stored
// before the window opens and shows the inbox.
class MailQuickSearchTest : public MailWindowTest {
protected:
    void SetUp() override
    {
        MailWindowTest::SetUp();
        storeSamples();
        store("Report on the annual report", "Figures inside");
        open();
        show(mail::SpecialMailFolderId(*module_, mail::kMailInbox));
        // A fatal failure in SetUp keeps the test body from running, so no test works on a list
        // other than the one it was written for.
        ASSERT_EQ(window_->ListModel()->Count(), 7);
    }
    void store(const char* Subject, const char* Body)
    {
        // The empty line after Content-Type ends the headers; what follows it is the body.
        const QByteArray bytes = QByteArray("MIME-Version: 1.0\r\nTo: me@example.org\r\nFrom: Zed <zed@example.org>\r\n"
                                            "Subject: ") + Subject +
                                 "\r\nDate: Tue, 02 Jun 2026 09:00:00 +0000\r\nContent-Type: text/plain\r\n\r\n" + Body +
                                 "\r\n";
        mail::TStored stored;
        // The last argument is built from the subject, so messages with different subjects get
        // different ones.
        ASSERT_TRUE(mail::StoreReceivedMessage(*module_, stored, mail::SpecialMailFolderId(*module_, mail::kMailInbox),
                                               -1, false, 0, MimeMessage::parse(bytes, MimeMode::Raw), 0,
                                               std::string("uid-") + Subject));
    }
    QString current()
    {
        // Without a current row the result is an empty string, so a comparison with a subject
        // fails instead of reading through null.
        const mail::TMailNodeData* row = window_->ListModel()->RowAt(window_->vstMailsList->currentIndex());
        return row ? row->Subject : QString();
    }
    bool search(int Field, Op Operator, const QString& Term, mail::TMailSearchStart Start = mail::TMailSearchStart::First)
    {
        // The field goes first because choosing "Message" sets "Contains" itself. The match kind
        // set after it does not matter there, as a body search uses "Contains" anyway.
        window_->GridSearchFieldClick(Field);
        window_->GridSearchOperatorTypeClick(Operator);
        window_->edQuickSearchTerm->setText(Term);
        return window_->tbiFindQuickSearchClick(Start);
    }
};

TEST_F(MailQuickSearchTest, SearchesByColumnAndMatchKind)
{
    std::vector<QString> messages;
    // Answers each dialog at once with Cancel and keeps its text, so a miss neither blocks the
    // test nor goes unnoticed.
    TScopedDynaMessPresenter answer([&](TteDynaMess& Dialog) {
        messages.push_back(Dialog.MessageLabel->text());
        return int(mrCancelSlot);
    });
    // The rows come in contrasts: "plain" begins "Plain hello" but "hello" does not, so the second
    // must miss. Terms in other letter case than the cell, in the expression too, show that case
    // is ignored.
    const struct {
        int Field;
        Op Operator;
        const char* Term;
        const char* Hit;  // empty: none
    } cases[] = {
        {mail::mcSubject, Op::StartsWith, "plain", "Plain hello"},
        {mail::mcSubject, Op::StartsWith, "hello", ""},
        {mail::mcSubject, Op::Contains, "ONLY", "Html only"},
        {mail::mcSubject, Op::EndsWith, "one", "Alternative one"},
        // The term at the start and at the end of the cell.
        {mail::mcSubject, Op::EndsWith, "REPORT", "Report on the annual report"},
        {mail::mcFrom, Op::Contains, "dave", "With attachment"},
        {mail::kMailSearchAnyColumn, Op::Contains, "ERIN", "Dots"},
        {mail::mcSubject, Op::RegExpr, "^w.th\\s+ATT", "With attachment"},
        {mail::mcSubject, Op::Contains, "nowhere at all", ""},
    };
    for (const auto& c : cases) {
        // Emptied for each case, so the counts below belong to this search alone.
        messages.clear();
        const bool hit = search(c.Field, c.Operator, QString::fromUtf8(c.Term));
        EXPECT_EQ(hit, *c.Hit != 0) << c.Term;
        if (*c.Hit) {
            EXPECT_EQ(current(), QString::fromUtf8(c.Hit)) << c.Term;
            // The hit replaces the selection; it is not added to that of the case before.
            EXPECT_EQ(window_->vstMailsList->selectionModel()->selectedRows().size(), 1) << c.Term;
            EXPECT_EQ(module_->DatabaseState.CurrentMailID, window_->ListModel()->RowAt(window_->vstMailsList->currentIndex())->Id);
            EXPECT_TRUE(messages.empty()) << c.Term;
        } else {
            // An assertion, since the next line reads the first element.
            ASSERT_EQ(messages.size(), 1u) << c.Term;
            EXPECT_EQ(messages[0], QStringLiteral("No matching result was found."));
            // A miss leaves no current message, even though the case before may have set one.
            EXPECT_EQ(module_->DatabaseState.CurrentMailID, -1);
        }
    }
}

TEST_F(MailQuickSearchTest, InvalidExpressionIsReportedAndLeavesTheSelection)
{
    // Gives the faulty search a selected row to leave alone.
    ASSERT_TRUE(search(mail::mcSubject, Op::Contains, QStringLiteral("Dots")));
    std::vector<QString> messages;
    TScopedDynaMessPresenter answer([&](TteDynaMess& Dialog) {
        messages.push_back(Dialog.MessageLabel->text());
        return int(mrYesSlot);
    });
    // Counted after the first search, which put its own term in the history.
    const int historyBefore = int(window_->QuickSearchHistory.Entries().size());
    EXPECT_FALSE(search(mail::mcSubject, Op::RegExpr, QStringLiteral("(unclosed[")));
    // Just the one report: the search stops at the expression check, so no "No matching result"
    // follows.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("There is an error in the regular expression search syntax:")));
    EXPECT_TRUE(messages[0].contains(QStringLiteral("Read the help documentation")));
    EXPECT_EQ(current(), QStringLiteral("Dots"));
    EXPECT_EQ(window_->vstMailsList->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(int(window_->QuickSearchHistory.Entries().size()), historyBefore);
}

TEST_F(MailQuickSearchTest, MessageFieldForcesContainsAndAColumnEnablesTheMatchAgain)
{
    // "Ends With" is chosen first so that the change to "Contains" shows.
    window_->GridSearchOperatorTypeClick(Op::EndsWith);
    window_->GridSearchFieldClick(mail::kMailSearchMessage);
    EXPECT_EQ(window_->QuickSearchOperator(), Op::Contains);
    EXPECT_FALSE(window_->smiQuickSearchOperator->isEnabled());
    EXPECT_EQ(window_->smiQuickSearchOperator->text(), QStringLiteral("Contains"));
    EXPECT_EQ(window_->cbQuickSearchField->text(), QStringLiteral("Message"));
    window_->GridSearchFieldClick(mail::mcTo);
    EXPECT_TRUE(window_->smiQuickSearchOperator->isEnabled());
    // The match kind is free to choose again, but the "Ends With" from before the body field does
    // not return.
    EXPECT_EQ(window_->QuickSearchOperator(), Op::Contains);
    EXPECT_EQ(window_->cbQuickSearchField->text(), mail::MailColumnCaption(mail::mcTo));
}

TEST_F(MailQuickSearchTest, FindNextPastTheLastMatchOffersToStartAgain)
{
    std::vector<QString> messages;
    TScopedDynaMessPresenter answer([&](TteDynaMess& Dialog) {
        messages.push_back(Dialog.MessageLabel->text());
        // Yes to the question makes the same call run the search again from the top.
        return int(mrYesSlot);  // "&Search from Top"
    });
    // Many subjects hold an "o", which gives the walk several stops.
    ASSERT_TRUE(search(mail::mcSubject, Op::Contains, QStringLiteral("o")));
    const QString first = current();
    // Walk every match with F3 until the question comes.
    int steps = 0;
    // With seven rows the walk is over long before 20 steps; the limit only keeps a failure from
    // looping for good.
    while (messages.empty() && steps < 20) {
        window_->tbiFindQuickSearchClick(mail::TMailSearchStart::Next);
        ++steps;
    }
    // One message also shows that the search from the top found something, as a miss would have
    // added a second.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], QStringLiteral("Reached the end of the list and no match was found.\r\n\r\n"
                                          "Would you like to search again from the top?"));
    // More than two steps means at least two further matches before the step that ran off the end.
    EXPECT_GT(steps, 2);
    // Accepting ran Find First.
    EXPECT_EQ(current(), first);
}

TEST_F(MailQuickSearchTest, BodySearchFindsAWordOnlyTheBodyHoldsAndSelectsIt)
{
    // Typed in capitals, found in small letters: the selected text below is the message's own
    // spelling, not the term's.
    ASSERT_TRUE(search(mail::kMailSearchMessage, Op::Contains, QStringLiteral("VERSION")));
    EXPECT_EQ(current(), QStringLiteral("Alternative one"));
    EXPECT_EQ(window_->rvMail->selectedText(), QStringLiteral("version"));
    // A subject word is not a body word.
    TScopedDynaMessPresenter answer([](TteDynaMess&) { return int(mrCancelSlot); });
    // "Alternative" stands in a subject, so a search that looked beyond the bodies would find it.
    EXPECT_FALSE(search(mail::kMailSearchMessage, Op::Contains, QStringLiteral("Alternative")));
}

TEST_F(MailQuickSearchTest, ABodySearchCanBeCancelledAndLeavesTheRowTheUserWasOn)
{
    // This is the row the cancelled search must return to.
    ASSERT_TRUE(search(mail::mcSubject, Op::Contains, QStringLiteral("Dots")));
    std::vector<QString> messages;
    TScopedDynaMessPresenter answer([&](TteDynaMess& Dialog) {
        messages.push_back(Dialog.MessageLabel->text());
        return int(mrCancelSlot);
    });
    // With no delay the dialog shows at once; a search over seven messages could be over before
    // the usual wait.
    window_->QuickSearchProgressDelay = 0;
    bool seen = false;
    {
        // The user presses Cancel as soon as the progress shows.
        const ModalAnswer cancel = AnswerModal<QProgressDialog>([&](QProgressDialog* progress) {
            // Noted here and checked after the search, so the test fails if the dialog never came
            // up.
            seen = progress->objectName() == QStringLiteral("QuickSearchProgress") && progress->isVisible();
            progress->cancel();
        });
        // The term is in none of the bodies, so only Cancel can end the walk early. The answerer
        // lives until the end of this block, which leaves the second search below to run through.
        EXPECT_FALSE(search(mail::kMailSearchMessage, Op::Contains, QStringLiteral("nowhere at all")));
    }
    EXPECT_TRUE(seen);
    EXPECT_TRUE(messages.empty());  // cancelled: no "No matching result was found."
    EXPECT_EQ(current(), QStringLiteral("Dots"));
    // The search cleared the selection before it was cancelled, so a selected row here means it
    // was put back.
    EXPECT_EQ(window_->vstMailsList->selectionModel()->selectedRows().size(), 1);
    // Run to its end, the same search says it found nothing.
    EXPECT_FALSE(search(mail::kMailSearchMessage, Op::Contains, QStringLiteral("nowhere at all")));
    // The delay is still 0, so the same dialog may show, but nobody cancels it and the miss is
    // reported.
    EXPECT_EQ(messages, std::vector<QString>{QStringLiteral("No matching result was found.")});
}

TEST_F(MailQuickSearchTest, TheSearchWindowsBodyTermIsFoundInTheFocusedMessageOnly)
{
    int dialogs = 0;
    // Only counts the dialogs; the test expects none at all.
    TScopedDynaMessPresenter answer([&](TteDynaMess&) { return ++dialogs, int(mrCancelSlot); });
    for (const mail::TMailNodeData& row : window_->ListModel()->Rows())
        if (row.Subject == QStringLiteral("Alternative one")) {
            // Makes this message the focused row, the one row the call below looks at.
            ASSERT_TRUE(window_->SelectMessage(row.Id));
        }
    window_->RunMailBodyQuickSearch(QStringLiteral("Version"));
    EXPECT_EQ(current(), QStringLiteral("Alternative one"));
    // The bar keeps the field the call set, so a later F3 goes on searching bodies.
    EXPECT_EQ(window_->QuickSearchField(), mail::kMailSearchMessage);
    EXPECT_EQ(window_->rvMail->selectedText(), QStringLiteral("version"));
    // A term the focused message lacks finds nothing and asks nothing.
    window_->RunMailBodyQuickSearch(QStringLiteral("Figures"));
    // "Figures" does stand in the body of the report message, so a search that went past the
    // focused row would have found it. The miss must also raise no dialog.
    EXPECT_EQ(dialogs, 0);
}

TEST_F(MailQuickSearchTest, HistoryKeepsTwentyAndCyrillicTermsComeBackUnchanged)
{
    TScopedDynaMessPresenter answer([](TteDynaMess&) { return int(mrCancelSlot); });
    const QString cyrillic = QString::fromUtf8("Привет, мир");
    // With the Cyrillic term after these, 26 terms are entered and 20 remain: that one first, then
    // "term 24" down to "term 6".
    for (int n = 0; n < 25; ++n)
        search(mail::mcSubject, Op::Contains, QStringLiteral("term %1").arg(n));
    search(mail::mcSubject, Op::Contains, cyrillic);
    ASSERT_EQ(window_->QuickSearchHistory.Entries().size(), 20);
    EXPECT_EQ(window_->QuickSearchHistory.Entries()[0], cyrillic);
    // Saving and opening again sends the history through the settings, where letters outside ASCII
    // could be lost.
    window_->SaveSettings();
    open();
    ASSERT_EQ(window_->QuickSearchHistory.Entries().size(), 20);
    EXPECT_EQ(window_->QuickSearchHistory.Entries()[0], cyrillic);
    // The newest term is also back in the edit, not just in the history.
    EXPECT_EQ(window_->edQuickSearchTerm->text(), cyrillic);
    // Choosing the entry searches with it.
    window_->MRUQuickSearchClick(window_->QuickSearchHistory.Entries()[1]);
    // Entry 1 is the newest of the numbered terms, right behind the Cyrillic one.
    EXPECT_EQ(window_->edQuickSearchTerm->text(), QStringLiteral("term 24"));
    window_->tbiQSClearSearchHistoryClick();
    EXPECT_TRUE(window_->QuickSearchHistory.Entries().isEmpty());
}

TEST_F(MailQuickSearchTest, TheBarReadsAsLinksListsStartsWithFirstAndShowsHistoryTermsAsTyped)
{
    // The bar is built with Docked off, so it sits in the panel itself with no dock between them.
    EXPECT_EQ(window_->tbQuickSearch->parentWidget(), window_->PanelMailCards);
    EXPECT_EQ(window_->findChild<QWidget*>(QStringLiteral("TBXDock17")), nullptr);
    // An invalid value means that the property was never set, which differs from a Tag of 0.
    EXPECT_FALSE(window_->tbQuickSearch->property("Tag").isValid());
    EXPECT_EQ(window_->tbQuickSearch->windowTitle(), QStringLiteral("Quick Search"));
    for (QToolButton* chooser : {window_->cbQuickSearchField, window_->smiQuickSearchOperator}) {
        EXPECT_TRUE(chooser->font().underline());
        EXPECT_TRUE(chooser->autoRaise());
        EXPECT_FALSE(chooser->toolTip().isEmpty());
    }
    EXPECT_FALSE(window_->smiQuickSearchHistory->font().underline());
    EXPECT_EQ(window_->smiQuickSearchHistory->toolTip(), QStringLiteral("History of previous searches"));
    EXPECT_EQ(window_->edQuickSearchTerm->minimumWidth(), 160);

    // Separators are written as "-" so that one comparison covers both the order and the grouping.
    QStringList operators;
    for (QAction* entry : window_->pmQuickSearchOperator->actions())
        operators << (entry->isSeparator() ? QStringLiteral("-") : entry->text());
    EXPECT_EQ(operators, QStringList({"Starts With", "Contains", "Ends With", "RegExpr", "-", "Cancel"}));
    // The entry carries the enum value as its data, so the order of the menu and that of the enum
    // are independent.
    EXPECT_EQ(window_->pmQuickSearchOperator->actions().value(0)->data().toInt(), int(Op::StartsWith));
    window_->pmQuickSearchOperator->actions().value(2)->trigger();
    EXPECT_EQ(window_->QuickSearchOperator(), Op::EndsWith);

    TScopedDynaMessPresenter answer([](TteDynaMess&) { return int(mrCancelSlot); });
    search(mail::mcSubject, Op::Contains, QStringLiteral("older"));
    search(mail::mcSubject, Op::Contains, QStringLiteral("Smith & Jones"));
    // The menu is filled in its aboutToShow handler, so emitting the signal fills it without
    // opening a popup.
    emit window_->MRUQuickSearch->aboutToShow();
    const QList<QAction*> history = window_->MRUQuickSearch->actions();
    // Two terms, a separator and the form's two actions make five, which also needs a history that
    // starts empty.
    ASSERT_EQ(history.size(), 5);
    // iconText drops mnemonic marks and turns a doubled "&&" back into one, so it gives the entry
    // as the user sees it.
    EXPECT_EQ(history[0]->iconText(), QStringLiteral("Smith & Jones"));
    EXPECT_EQ(history[1]->text(), QStringLiteral("older"));
    EXPECT_TRUE(history[2]->isSeparator());
    EXPECT_EQ(history[3], window_->tbiQSPasteAndSearch);
    EXPECT_EQ(history[4], window_->tbiQSClearSearchHistory);
    // Choosing "older" searches with it and brings it to the front, so "Smith & Jones" is the
    // entry at 1 after the next filling.
    history[1]->trigger();
    EXPECT_EQ(window_->edQuickSearchTerm->text(), QStringLiteral("older"));
    emit window_->MRUQuickSearch->aboutToShow();
    // The actions are fetched again because the menu has been refilled since the list above was
    // taken.
    window_->MRUQuickSearch->actions().value(1)->trigger();
    EXPECT_EQ(window_->edQuickSearchTerm->text(), QStringLiteral("Smith & Jones"));
}

}  // namespace
