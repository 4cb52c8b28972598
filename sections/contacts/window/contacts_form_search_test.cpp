// The contacts window's quick search and letter tabs over a 40-contact
// fixture: one table of search cases (each operator on a named column, every
// column with a hidden one and a flag marker's name, "Ends With" at both
// ends of a cell, a Cyrillic term, an invalid expression, find next from the
// last entry, the comments), the column chooser's rules, the history of 20
// entries read back by Python's configparser after closing, the letter tabs,
// and the screenshot of a hit with the bar open.
#include "sections/contacts/window/contacts_form_test_support.h"

#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/dialogs/dyna_mess.h"
#include "testing/support/python_reference.h"
#include "foundation/folders/folders.h"
#include "platform/richtext/document/document_text.h"
#include "sections/contacts/window/contact_columns.h"
#include "sections/contacts/window/contact_quick_search.h"
#include "sections/notes/editor/note_edit_form.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

namespace {


// Builds a folder of 40 numbered contacts, then changes single cells so that a search has a known
// hit. The tests name contacts by their index in ids_, in order of creation, and turn that into a
// list row only where they need one. Data is changed before openList, so the window loads it with
// the changes in place. focusRow and focusedId set and read the list's focus, and python reads the
// settings file without the program's own reader.
class ContactsQuickSearch : public ContactsWindowTest {
protected:
    // The base SetUp comes first, because the folder, flag and contact helpers used below work on
    // its database. The clock is then fixed at noon on 14 March 2026, the 0.5 being half a day.
    void SetUp() override
    {
        ContactsWindowTest::SetUp();
        SetTestClock(EncodeDate(2026, 3, 14) + 0.5);
        top_ = topFolder();
        friends_ = folder(top_, "Friends", 1);
        const int urgent = flagMarker(QStringLiteral("Urgent Callback"), 1, qRgb(220, 40, 40));
        // As an open of the database fills it.
        module_->FillFlagCache();
        for (int n = 0; n < 40; ++n) {
            // The number is padded to two digits, "Person 07", so the order by text is the order
            // of creation.
            const QString fileAs = QStringLiteral("Person %1").arg(n, 2, 10, QLatin1Char('0'));
            ids_.push_back(contact(friends_, fileAs, [&, n](TVelmDBTable& Row) {
                // Odd numbers get "Velm Works" and even ones "Barwright Tools". The first "Velm"
                // is therefore index 1 and the one after it index 3, while "Tools" is first met at
                // 0.
                Row.SetAsWideString("CompanyName", n % 2 ? QStringLiteral("Velm Works") : QStringLiteral("Barwright Tools"));
                Row.SetAsWideString("JobTitle", QStringLiteral("Clerk"));
            }));
        }
        // The cases' own cells.
        set(5, [](TVelmDBTable& Row) { Row.SetAsWideString("Spouse", QStringLiteral("Zephyrine")); });
        set(9, [urgent](TVelmDBTable& Row) { Row.SetAsInteger("flag1", urgent); });
        set(12, [](TVelmDBTable& Row) { Row.SetAsWideString("CompanyName", QStringLiteral("abc Trading abc")); });
        set(17, [](TVelmDBTable& Row) { Row.SetAsWideString("FileAs", QStringLiteral("Иванов, Пётр")); });
        set(21, [](TVelmDBTable& Row) { Row.SetAsWideString("CompanyName", QStringLiteral("Lectoria Press")); });
        set(30, [](TVelmDBTable& Row) {
            // The note is in lower case; the comments test looks for it with "HARBOUR" in
            // capitals.
            Row.SetWideMemo("Body", QStringLiteral("Agreed on the harbour meeting next week."));
        });
    }
    // Locates the contact by id and changes it between Edit and Post. Index is a position in ids_,
    // not a row of the list. A failed ASSERT leaves only this helper, so nothing is edited then,
    // but the calling test goes on.
    void set(int Index, const std::function<void(TVelmDBTable&)>& Change)
    {
        TVelmDBTable& contacts = *module_->Contacts;
        ASSERT_TRUE(contacts.Locate("id", TVariant::FromInteger(ids_[size_t(Index)])));
        contacts.Edit();
        Change(contacts);
        contacts.Post();
    }
    // Opens the window in list view on the folder "Friends" and checks that all 40 contacts are
    // there. Changes made with set belong before this call.
    void openList()
    {
        open();
        window_->ShowCardView(false);
        show(friends_);
        ASSERT_EQ(model().Count(), 40);
    }
    // Row is a row of the model. The row is made current and selected, as a click would do, and
    // the events that follow are handled before returning.
    void focusRow(int Row)
    {
        window_->vstContactsList->selectionModel()->setCurrentIndex(model().index(Row, 0),
                                                                    QItemSelectionModel::ClearAndSelect |
                                                                        QItemSelectionModel::Rows);
        QApplication::processEvents();
    }
    // Gives the id of the current entry only if it is selected too, otherwise -1. A search that
    // finds nothing clears the selection but leaves the current index, so the current index alone
    // would look like a hit.
    int focusedId()
    {
        TContactNodeData* entry = model().EntryOf(window_->vstContactsList->currentIndex());
        return entry && window_->vstContactsList->selectionModel()->isSelected(window_->vstContactsList->currentIndex())
                   ? entry->Id
                   : -1;
    }
    // Body is Python code that finds the parsed settings in c and prints what the test compares.
    // By default configparser puts key names in lower case and expands percent signs; the two
    // settings here turn both off.
    std::string python(const std::string& Body)
    {
        return RunPython("import configparser\n"
                         "c = configparser.ConfigParser(interpolation=None)\n"
                         "c.optionxform = str\n"
                         "c.read(r'" + MainSettingsFile().toStdString() + "', encoding='utf-8')\n" + Body);
    }

    int top_ = 0, friends_ = 0;
    // Ids in order of creation: ids_[21] is the contact first named "Person 21".
    std::vector<int> ids_;
};

// Each case sets the field, operator and term, triggers Find First or Find Next, and then checks
// the message, the selected contact and the history. The calls after the loop test MatchRegExpr on
// its own.
TEST_F(ContactsQuickSearch, SearchCasesOverFortyContacts)
{
    openList();
    const int none = -1;
    struct TCase {
        const char* Name;
        int Field;
        TQuickSearchOperator Operator;
        QString Term;
        bool Next;
        int StartRow;   // focused row before the search (-1 none)
        int Found;      // index into ids_, or none
        QString Message;  // the start of the one message shown, empty for none
    };
    const QString noMatch = QStringLiteral("No matching result was found.");
    // The expected indexes follow from SetUp. Contact 12 has "abc" at both ends of its company
    // name, so "Ends With" must not stop at the first "abc". Contact 5 matches by its spouse, and
    // contact 9 by the name of its flag marker. "velm" misses with "Starts With", which minds the
    // case, while "^lectoria" hits "Lectoria Press" as an expression, which doesn't.
    const std::vector<TCase> cases = {
        {"starts with on a column", ccCompanyName, TQuickSearchOperator::StartsWith, "Velm", false, -1, 1, {}},
        {"starts with keeps the case", ccCompanyName, TQuickSearchOperator::StartsWith, "velm", false, -1, none, noMatch},
        {"contains", ccCompanyName, TQuickSearchOperator::Contains, "Press", false, -1, 21, {}},
        {"ends with", ccCompanyName, TQuickSearchOperator::EndsWith, "Tools", false, -1, 0, {}},
        {"ends with a term also at the start", ccCompanyName, TQuickSearchOperator::EndsWith, "abc", false, -1, 12, {}},
        {"starts with a term also at the end", ccCompanyName, TQuickSearchOperator::StartsWith, "abc", false, -1, 12,
         {}},
        {"regular expression, case ignored", ccCompanyName, TQuickSearchOperator::RegExpr, "^lectoria\\s+p", false, -1,
         21, {}},
        {"any column finds a hidden column", kQuickSearchAnyColumn, TQuickSearchOperator::Contains, "Zephyr", false, -1,
         5, {}},
        {"any column finds a flag marker's name", kQuickSearchAnyColumn, TQuickSearchOperator::Contains, "Callback",
         false, -1, 9, {}},
        {"the named column does not look elsewhere", ccFileAs, TQuickSearchOperator::Contains, "Zephyr", false, -1, none,
         noMatch},
        {"a Cyrillic term", ccFileAs, TQuickSearchOperator::Contains, QStringLiteral("Пётр"), false, -1, 17, {}},
        {"find next starts after the focused entry", ccCompanyName, TQuickSearchOperator::StartsWith, "Velm", true, 1, 3,
         {}},
        {"an invalid expression", ccFileAs, TQuickSearchOperator::RegExpr, "[", false, -1, none,
         QStringLiteral("There is an error in the regular expression search syntax:\r\n")},
    };
    for (const TCase& each : cases) {
        SCOPED_TRACE(each.Name);
        // Starting with an empty history lets the case end with exactly its own term, or with
        // nothing.
        window_->QuickSearchHistory.Clear();
        window_->GridSearchFieldClick(each.Field);
        window_->GridSearchOperatorTypeClick(each.Operator);
        window_->edQuickSearchTerm->setText(each.Term);
        // StartRow counts in ids_, so it is turned into a row first. In the find-next case contact
        // 1 is focused, 2 is a "Barwright Tools", and 3 is the hit.
        if (each.StartRow >= 0)
            focusRow(model().RowOfId(ids_[size_t(each.StartRow)]));
        // A new object for each case, so Texts holds the messages of this search alone.
        DialogAnswers messages;
        (each.Next ? window_->tbiFindNextQuickSearch : window_->tbiFindQuickSearch)->trigger();
        QApplication::processEvents();
        if (each.Message.isEmpty()) {
            // The text after << is evaluated only if the check fails, so front() isn't called on
            // an empty list.
            EXPECT_TRUE(messages.Texts.empty()) << messages.Texts.front().toStdString();
        } else {
            ASSERT_EQ(messages.Texts.size(), 1u);
            EXPECT_TRUE(messages.Texts[0].startsWith(each.Message)) << messages.Texts[0].toStdString();
        }
        // An invalid expression searches nothing: the selection stays.
        const bool invalid = each.Operator == TQuickSearchOperator::RegExpr && each.Found == none;
        if (!invalid) {
            // After a miss the expected id is -1, because the search has cleared the selection.
            EXPECT_EQ(focusedId(), each.Found == none ? -1 : ids_[size_t(each.Found)]);
        }
        if (each.Found != none) {
            // A hit must also become the module's current contact, not just the highlighted row.
            EXPECT_EQ(module_->DatabaseState.CurrentContactID, ids_[size_t(each.Found)]);
        }
        // A term without a match is still remembered; only the invalid expression is left out.
        EXPECT_EQ(window_->QuickSearchHistory.Entries(), invalid ? QStringList() : QStringList{each.Term});
    }
    // The library's own message follows the first line.
    int length = 0;
    // An invalid expression returns -1 and leaves its error text in QuickSearchRegExprError.
    ASSERT_EQ(MatchRegExpr(QStringLiteral("["), QStringLiteral("text"), length), -1);
    EXPECT_EQ(length, 1);
    EXPECT_FALSE(QuickSearchRegExprError.isEmpty());
    // Positions count from 1: in "a bar" the "b" is the third character. The capital B in the
    // pattern matches it because case is ignored.
    EXPECT_EQ(MatchRegExpr(QStringLiteral("B.r"), QStringLiteral("a bar"), length), 3);
    EXPECT_EQ(length, 3);
}

// Starts Find Next on the last row, where no entry is left to try, and answers the question once
// with each button. Only contact 21 holds "Press", so the search from the top has one possible
// hit.
TEST_F(ContactsQuickSearch, FindNextFromTheLastEntryOffersTheTop)
{
    openList();
    window_->GridSearchFieldClick(ccCompanyName);
    window_->GridSearchOperatorTypeClick(TQuickSearchOperator::Contains);
    window_->edQuickSearchTerm->setText(QStringLiteral("Press"));
    focusRow(model().Count() - 1);
    DialogAnswers messages;
    window_->tbiFindNextQuickSearch->trigger();
    // Exactly one message shows that the repeated search found its hit without a message of its
    // own.
    ASSERT_EQ(messages.Texts.size(), 1u);
    EXPECT_EQ(messages.Texts[0], QStringLiteral("Reached the end of the list and no match was found.\r\n\r\nWould you "
                                                "like to search again from the top?"));
    // "&Search from Top" found it from the first entry.
    EXPECT_EQ(focusedId(), ids_[21]);
    // "&Cancel" leaves the selection cleared.
    messages.Answers = {mrNoSlot};
    // The first search has moved the focus to contact 21, so the last row must be focused again.
    focusRow(model().Count() - 1);
    window_->tbiFindNextQuickSearch->trigger();
    // Texts keeps growing over both searches: the second question makes two.
    EXPECT_EQ(messages.Texts.size(), 2u);
    EXPECT_EQ(focusedId(), -1);
    EXPECT_TRUE(window_->vstContactsList->selectionModel()->selectedRows().isEmpty());
}

// "Starts With" is chosen before the comments, so the checks see it replaced by Contains and the
// chooser locked. The search must then open the comments tab, select the contact and mark the
// words in the editor.
TEST_F(ContactsQuickSearch, TheCommentsForceContainsAndSelectTheText)
{
    openList();
    window_->GridSearchOperatorTypeClick(TQuickSearchOperator::StartsWith);
    window_->GridSearchFieldClick(kQuickSearchComments);
    EXPECT_EQ(window_->QuickSearchOperator(), TQuickSearchOperator::Contains);
    EXPECT_EQ(window_->smiQuickSearchOperator->text(), QStringLiteral("Contains"));
    EXPECT_FALSE(window_->smiQuickSearchOperator->isEnabled());
    EXPECT_EQ(window_->cbQuickSearchField->text(), QStringLiteral("Contact Comments"));
    window_->edQuickSearchTerm->setText(QStringLiteral("HARBOUR meeting"));
    DialogAnswers messages;
    window_->tbiFindQuickSearch->trigger();
    EXPECT_TRUE(messages.Texts.empty());
    EXPECT_EQ(window_->RecordTabs->TabIndex(), 1);
    EXPECT_EQ(focusedId(), ids_[30]);
    TvelmRichViewEdit* editor = window_->GetCommentsEditor();
    ASSERT_TRUE(editor);
    // The marked text is the document's own, in lower case, although the term had capitals: the
    // comments are searched without regard to case.
    EXPECT_EQ(editor->selectedText(), QStringLiteral("harbour meeting"));
    // Choosing a column again enables the operator chooser.
    window_->GridSearchFieldClick(ccFileAs);
    EXPECT_TRUE(window_->smiQuickSearchOperator->isEnabled());

    // The chooser's menu: "Any Column", the 43 columns, "Contact Comments",
    // "Cancel"; the chosen one checked.
    window_->pmQuickSearchField->popup(QPoint(0, 0));
    QApplication::processEvents();
    QStringList items;
    for (QAction* action : window_->pmQuickSearchField->actions())
        if (!action->isSeparator())
            items << action->text() + (action->isChecked() ? QStringLiteral("*") : QString());
    window_->pmQuickSearchField->close();
    ASSERT_EQ(items.size(), 1 + kContactColumnCount + 2);
    EXPECT_EQ(items.front(), QStringLiteral("Any Column"));
    // "Any Column" takes the first place, so column n stands at 1 + n.
    EXPECT_EQ(items[1 + ccFileAs], QStringLiteral("File As*"));
    EXPECT_EQ(items[items.size() - 2], QStringLiteral("Contact Comments"));
    EXPECT_EQ(items.back(), QStringLiteral("Cancel"));
}

// Enters 22 terms, "term0" to "term21". With room for 20, the two oldest drop out and "term2" is
// the last one left. "TERM15" then takes the place of "term15", so the count stays at 20 and
// nothing more is lost. The list is checked in the window, in the settings file and in a second
// window.
TEST_F(ContactsQuickSearch, TheHistoryKeepsTwentyAndMovesARepeatToTheTop)
{
    openList();
    window_->GridSearchFieldClick(ccFileAs);
    DialogAnswers messages;
    for (int n = 0; n < 22; ++n) {
        window_->edQuickSearchTerm->setText(QStringLiteral("term%1").arg(n));
        // Return in the term field runs the search. None of these terms matches, so each one
        // raises a message, which DialogAnswers takes.
        QTest::keyClick(window_->edQuickSearchTerm, Qt::Key_Return);
    }
    window_->edQuickSearchTerm->setText(QStringLiteral("TERM15"));
    QTest::keyClick(window_->edQuickSearchTerm, Qt::Key_Return);
    const QStringList entries = window_->QuickSearchHistory.Entries();
    ASSERT_EQ(entries.size(), 20);
    EXPECT_EQ(entries[0], QStringLiteral("TERM15"));
    EXPECT_EQ(entries[1], QStringLiteral("term21"));
    // The count compares with case, so it proves that the old spelling is gone and not merely
    // moved.
    EXPECT_EQ(entries.count(QStringLiteral("term15")), 0);
    EXPECT_EQ(entries.back(), QStringLiteral("term2"));
    // "Paste and Search" and a history entry search at once.
    window_->close();
    delete window_;
    // The pointer is reset after the delete, so nothing goes on using the destroyed window.
    window_ = nullptr;
    // The newest term has index 0 and the oldest 19; a key with index 20 must not exist. The field
    // is saved both as its column number, 1, and as its caption.
    EXPECT_EQ(python("s = c['Contacts']\n"
                     "print(s['MRUQuickSearchs.Count'], s['MRUQuickSearch0'], s['MRUQuickSearch1'],\n"
                     "      s['MRUQuickSearch19'], 'MRUQuickSearch20' in s, s['GridFieldsSearchTerm.text'],\n"
                     "      s['GridSearchField'], s['GridSearchField.caption'], s['GridSearchOperator.caption'])\n"),
              "20 TERM15 term21 term2 False TERM15 1 File As Contains\n");
    // The next window reads them back.
    openList();
    EXPECT_EQ(window_->QuickSearchHistory.Entries(), entries);
    EXPECT_EQ(window_->edQuickSearchTerm->text(), QStringLiteral("TERM15"));
    window_->MRUQuickSearch->popup(QPoint(0, 0));
    QApplication::processEvents();
    // The menu was filled by the popup. value(1) gives null if there are fewer than two entries,
    // and the ASSERT below catches that.
    QAction* second = window_->MRUQuickSearch->actions().value(1);
    window_->MRUQuickSearch->close();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->text(), QStringLiteral("term21"));
    second->trigger();
    EXPECT_EQ(window_->edQuickSearchTerm->text(), QStringLiteral("term21"));
    // Choosing the entry searched for it at once, which moved the term from second place to the
    // top.
    EXPECT_EQ(window_->QuickSearchHistory.Entries().front(), QStringLiteral("term21"));
    window_->tbiQSClearSearchHistory->trigger();
    EXPECT_TRUE(window_->QuickSearchHistory.Entries().isEmpty());
}

// Gives three contacts a File As outside the "Person" pattern, two starting with a digit and one
// with S, and checks what each tab leaves in the list. The folder's stored count has to stay at 40
// throughout.
TEST_F(ContactsQuickSearch, LetterTabsNarrowTheListAndKeepTheStoredCount)
{
    set(2, [](TVelmDBTable& Row) { Row.SetAsWideString("FileAs", QStringLiteral("3M Company")); });
    set(3, [](TVelmDBTable& Row) { Row.SetAsWideString("FileAs", QStringLiteral("Smith, Sam")); });
    set(4, [](TVelmDBTable& Row) { Row.SetAsWideString("FileAs", QStringLiteral("7 Seas")); });
    openList();
    auto fileAs = [this] {
        QStringList names;
        for (int row = 0; row < model().Count(); ++row)
            names << model().EntryAt(row)->FileAs;
        // Sorted, so that the comparison doesn't depend on the list's own order.
        names.sort();
        return names;
    };
    auto stored = [this] {
        TVelmDBTable& folders = *module_->Folders;
        // Reads the count from the folder's record and not from the list; -1 means that the folder
        // wasn't found.
        return folders.Locate("id", TVariant::FromInteger(friends_)) ? folders.GetAsInteger("NumOfItems") : -1;
    };
    // "ALL", "123" and 26 letters make 28 tabs, so "Z" has index 27.
    EXPECT_EQ(window_->ContactJumpBar->TabItems()->Count(), 28);
    EXPECT_EQ(window_->ContactJumpBar->TabItems()->Items(1)->Caption(), QStringLiteral("123"));
    EXPECT_EQ(window_->ContactJumpBar->TabItems()->Items(27)->Caption(), QStringLiteral("Z"));
    window_->ContactJumpBar->SetTabIndex(1);
    QApplication::processEvents();
    EXPECT_EQ(window_->LetterFilterIndex(), 1);
    EXPECT_EQ(fileAs(), (QStringList{QStringLiteral("3M Company"), QStringLiteral("7 Seas")}));
    // 'S' - 'A' is 18, which after the two leading tabs gives tab 20.
    window_->ContactJumpBar->SetTabIndex(2 + ('S' - 'A'));
    QApplication::processEvents();
    EXPECT_EQ(fileAs(), QStringList{QStringLiteral("Smith, Sam")});
    // The list now shows one contact. Writing that number back as the folder's count would give 1
    // here.
    EXPECT_EQ(stored(), 40);
    window_->ContactJumpBar->SetTabIndex(0);
    QApplication::processEvents();
    EXPECT_EQ(model().Count(), 40);
    EXPECT_EQ(stored(), 40);
    // "FileAs Filter Tabs" hides and shows the tabs.
    window_->UpdateContactActions();
    EXPECT_TRUE(window_->actShowFileAsFilter->isChecked());
    window_->actShowFileAsFilter->trigger();
    EXPECT_FALSE(window_->ContactJumpBar->isVisible());
    EXPECT_FALSE(window_->actShowFileAsFilter->isChecked());
}

// Searches for "Lectoria", which only contact 21 has, and saves the window with the hit selected
// and the bar open. The preview template and the size are set before the search, so the picture
// shows the result with both in place.
TEST_F(ContactsQuickSearch, ScreenshotOfAHitWithTheBarOpen)
{
    openList();
    window_->SetPreviewTemplatePath(QStringLiteral(ZT_BINARY_DIR "/bin/System/PreviewCards/Contact/Details.html"));
    window_->resize(1200, 800);
    window_->GridSearchFieldClick(ccCompanyName);
    window_->edQuickSearchTerm->setText(QStringLiteral("Lectoria"));
    window_->tbiFindQuickSearch->trigger();
    QApplication::processEvents();
    ASSERT_EQ(focusedId(), ids_[21]);
    const QModelIndex hit = window_->vstContactsList->currentIndex();
    // Being selected isn't enough: some part of the hit's row must lie inside the visible area,
    // which tests the scrolling after a hit.
    EXPECT_TRUE(window_->vstContactsList->viewport()->rect().intersects(window_->vstContactsList->visualRect(hit)));
    EXPECT_TRUE(window_->tbQuickSearch->isVisible());
    EXPECT_EQ(window_->cbQuickSearchField->text(), QStringLiteral("Company Name"));
    const QString folder = QStringLiteral(ZT_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    ASSERT_TRUE(window_->grab().save(folder + "/contacts-quick-search.png"));
}

}  // namespace
