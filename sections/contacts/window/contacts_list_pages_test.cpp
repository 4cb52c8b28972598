// The contacts list read a page at a time gives the rows of the whole read:
// after scrolling to the end the same entries in the same order, with the
// same cards, for the top folder, a folder and several folders, pages of
// one row, of a few and of many; names equal but for case or accents,
// duplicates, empty and NULL names. Work that needs every row (a sort on
// another column, select all, the quick search) reads the rest first, and
// the current contact is read to, focused and kept across a reload.
#include "sections/contacts/window/contacts_form_test_support.h"

#include "data/front/velm_db_query.h"
#include "sections/contacts/window/contact_columns.h"
#include "sections/contacts/window/contact_entries.h"
#include "sections/contacts/window/contact_list_pages.h"
#include "sections/contacts/window/contact_list_statement.h"

#include <QLineEdit>
#include <QTest>
#include <QTreeView>

#include <map>
#include <random>
#include <vector>

namespace {

class ContactListPagesTest : public ContactsWindowTest {
protected:
    // 400 contacts, three in four in the first folder; the folders' ids.
    std::vector<int> manyContacts()
    {
        const int top = topFolder();
        const std::vector<int> folders{folder(top, "Home", 1), folder(top, "Work", 2), folder(top, "Club", 3)};
        const char* names[] = {"adam",   "Adam",    "ADAM",      "Åsa",   "asa",     "",       nullptr,
                               "Zoë",    "zoe",     "Smith, Ann", "smith, ann", "7-Eleven", "Ängel",  "angel",
                               "O'Brien", "Obrien", "Miller",    "miller", "Müller",  "Møller", "ß",      "ss"};
        std::mt19937 random(246);
        std::map<int, int> counts;
        for (int n = 0; n < 400; ++n) {
            const char* name = names[random() % std::size(names)];
            QString text = name ? QString::fromUtf8(name) : QString();
            if (name && random() % 3 == 0)
                text += QString::number(random() % 40);
            const int into = random() % 4 == 0 ? folders[1 + random() % 2] : folders[0];
            ++counts[into];
            contact(into, text, [&](TVelmDBTable& Row) {
                Row.SetAsWideString("CompanyName", QStringLiteral("Company %1").arg(random() % 17));
                Row.SetAsDateTime("Birthday", EncodeDate(1960 + int(random() % 50), 1 + int(random() % 12), 1));
            });
        }
        makeNullAndEmptyNames();
        // The navigator's counts, as the program keeps them.
        for (const auto& [id, count] : counts)
            module_->SetFolderItemCount(id, count);
        return folders;
    }
    // The whole read of the window's other path: every row in place, put in
    // the engine's name order, then the header's sort of column Column.
    std::vector<int> wholeRead(bool Top, const std::vector<int>& Folders, int Column = ccFileAs,
                               bool Ascending = true, int Letter = 0)
    {
        TVelmDBQuery query(module_->Zentv.get());
        TContactListRead read =
            ReadContactList(query, BuildContactListStatement(Top, Folders, Letter), Today(), false, true);
        TContactEntriesModel sorted;
        sorted.Load(std::move(read.Entries));
        sorted.Sort(ccFileAs, true);
        if (Column != ccFileAs || !Ascending)
            sorted.Sort(Column, Ascending);
        std::vector<int> ids;
        for (int row = 0; row < sorted.Count(); ++row)
            ids.push_back(sorted.EntryAt(row)->Id);
        return ids;
    }
    // The window in list view on the top folder, read in pages of Rows.
    void openInPages(int Rows)
    {
        open();
        window_->ShowCardView(false);
        window_->SetListPageRows(Rows, Rows);
        show(topFolder());
        window_->ReloadContactList();
    }
    std::vector<int> cards()
    {
        std::vector<int> ids;
        for (const auto& card : window_->ContactGrid->Cells)
            ids.push_back(card->Number);
        return ids;
    }
    // Scrolls the list to its end again and again: the view itself asks
    // for each further page when its bar reaches the bottom.
    void scrollToEnd()
    {
        for (int guard = 0; guard < 1000 && model().canFetchMore({}); ++guard) {
            const int before = model().Count();
            window_->vstContactsList->scrollToBottom();
            QApplication::processEvents();
            ASSERT_GT(model().Count(), before);
        }
    }
};

TEST_F(ContactListPagesTest, PagesReadToTheEndGiveTheWholeReadsRows)
{
    const std::vector<int> folders = manyContacts();
    const int top = topFolder();
    struct TCase {
        std::vector<int> Folders;  // empty: the top folder
        int Rows;
    };
    const TCase cases[] = {
        {{}, 1},         {{}, 7},          {{}, 1000},         {{folders[0]}, 5},
        {{folders[1]}, 3}, {{folders[1], folders[2]}, 4}, {{folders[0], folders[2], folders[0]}, 50},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "folders " << c.Folders.size() << " rows " << c.Rows);
        const std::vector<int> expected = wholeRead(c.Folders.empty(), c.Folders.empty() ? std::vector<int>{top} : c.Folders);
        ASSERT_GT(expected.size(), 20u);
        TContactListPages pages(*module_->Zentv, c.Folders, Today(), false);
        std::vector<int> ids;
        std::vector<QString> names;
        TContactListRead read = pages.Open(c.Rows);
        int reads = 1;
        for (;;) {
            EXPECT_GE(int(read.Entries.size()), std::min<int>(c.Rows, int(expected.size() - ids.size())));
            for (const auto& entry : read.Entries) {
                ids.push_back(entry->Id);
                names.push_back(entry->FileAs);
            }
            if (pages.AtEnd())
                break;
            read = pages.Read(c.Rows);
            ++reads;
        }
        EXPECT_EQ(ids, expected);
        if (c.Rows < 10) {
            EXPECT_GT(reads, 10);
        }
        EXPECT_TRUE(pages.ReadRest().Entries.empty());
    }
}

TEST_F(ContactListPagesTest, TheWindowScrolledToTheEndListsTheWholeRead)
{
    const std::vector<int> folders = manyContacts();
    const int top = topFolder();
    open();
    window_->ShowCardView(false);
    for (const int page : {1, 9, 64}) {
        for (const int node : {top, folders[0], folders[1]}) {
            SCOPED_TRACE(testing::Message() << "page " << page << " folder " << node);
            window_->SetListPageRows(page, page);
            show(node);
            window_->ReloadContactList();
            QApplication::processEvents();
            const std::vector<int> expected = wholeRead(node == top, {node});
            ASSERT_GT(expected.size(), 20u);
            if (node != folders[1]) {
                EXPECT_LT(model().Count(), int(expected.size()));
                EXPECT_FALSE(window_->WholeListLoaded());
            }
            scrollToEnd();
            EXPECT_TRUE(window_->WholeListLoaded());
            EXPECT_EQ(listed(), expected);
            // Each entry keeps its card; the cards come in the list's order.
            EXPECT_EQ(cards(), expected);
            for (int row = 0; row < model().Count(); ++row)
                ASSERT_EQ(model().EntryAt(row)->Card->Number, model().EntryAt(row)->Id);
        }
    }
    // A letter tab lists its part whole, as before: "A" and "123".
    for (const int letter : {2, 1}) {
        SCOPED_TRACE(testing::Message() << "letter tab " << letter);
        show(top);
        window_->SetLetterFilterIndex(letter);
        EXPECT_TRUE(window_->WholeListLoaded());
        const std::vector<int> expected = wholeRead(true, {top}, ccFileAs, true, letter);
        EXPECT_GT(expected.size(), 5u);
        EXPECT_EQ(listed(), expected);
        window_->SetLetterFilterIndex(0);
    }
}

TEST_F(ContactListPagesTest, TheCardViewReadsOnAsItIsScrolled)
{
    manyContacts();
    open();
    window_->SetListPageRows(10, 10);
    window_->ShowCardView(true);
    show(topFolder());
    window_->ReloadContactList();
    QApplication::processEvents();
    const std::vector<int> expected = wholeRead(true, {topFolder()});
    TvelmContactGrid& grid = *window_->ContactGrid;
    const int first = model().Count();
    ASSERT_LT(first, int(expected.size()));
    // The cards read reach past the view.
    const bool across = grid.Orientation == 1;
    EXPECT_GT(across ? grid.ContentWidth : grid.ContentHeight, across ? grid.ClientWidth : grid.ClientHeight);
    for (int guard = 0; guard < 1000 && !window_->WholeListLoaded(); ++guard) {
        TcgBarState& bar = across ? grid.HorzBar : grid.VertBar;
        if (across)
            grid.SetHorzPosition(bar.MaxPosition());
        else
            grid.SetVertPosition(bar.MaxPosition());
        grid.UserScrolled();
    }
    EXPECT_TRUE(window_->WholeListLoaded());
    EXPECT_EQ(cards(), expected);
    EXPECT_EQ(listed(), expected);
    // The cards lie one after the other as a whole arrangement places them.
    std::vector<std::array<int, 4>> placed;
    for (const auto& card : grid.Cells)
        placed.push_back({card->Left, card->Top, card->Width, card->Height});
    grid.ArrangeCells(true);
    std::vector<std::array<int, 4>> whole;
    for (const auto& card : grid.Cells)
        whole.push_back({card->Left, card->Top, card->Width, card->Height});
    EXPECT_EQ(placed, whole);
}

TEST_F(ContactListPagesTest, WorkOnEveryRowReadsTheRestFirst)
{
    const std::vector<int> folders = manyContacts();
    const int top = topFolder();
    openInPages(5);
    struct TCase {
        const char* Name;
        std::function<void()> Work;
        std::vector<int> Expected;
    };
    const std::vector<int> byCompany = wholeRead(true, {top}, ccCompanyName, true);
    const std::vector<int> byNameDown = wholeRead(true, {top}, ccFileAs, false);
    const std::vector<int> byBirthday = wholeRead(true, {top}, ccBirthDate, false);
    const std::vector<int> byName = wholeRead(true, {top});
    const TCase cases[] = {
        {"sort on the company", [&] { window_->SortBy(ccCompanyName, true); }, byCompany},
        {"sort on File As, descending", [&] { window_->HeaderClick(ccFileAs); }, byNameDown},
        {"sort on the birth date", [&] { window_->SortBy(ccBirthDate, false); }, byBirthday},
        {"select all", [&] { window_->vstContactsList->selectAll(); }, byName},
        {"End in the list",
         [&] {
             window_->vstContactsList->setFocus();
             QTest::keyClick(window_->vstContactsList, Qt::Key_End);
         },
         byName},

        {"quick search",
         [&] {
             window_->GridSearchFieldClick(ccFileAs);
             window_->GridSearchOperatorTypeClick(TQuickSearchOperator::StartsWith);
             window_->edQuickSearchTerm->setText(QStringLiteral("zo"));
             window_->tbiFindQuickSearch->trigger();
         },
         byName},
    };
    DialogAnswers messages;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // No current contact to read to.
        module_->DatabaseState.CurrentContactID = -1;
        window_->SortBy(ccFileAs, true);
        show(folders[1]);
        show(top);
        ASSERT_FALSE(window_->WholeListLoaded());
        c.Work();
        EXPECT_TRUE(window_->WholeListLoaded());
        EXPECT_EQ(listed(), c.Expected);
    }
    // End focuses the last contact.
    module_->DatabaseState.CurrentContactID = -1;
    show(folders[1]);
    show(top);
    ASSERT_FALSE(window_->WholeListLoaded());
    window_->vstContactsList->setFocus();
    window_->vstContactsList->setCurrentIndex(model().index(0, 1));
    QTest::keyClick(window_->vstContactsList, Qt::Key_End);
    EXPECT_EQ(window_->vstContactsList->currentIndex().row(), model().Count() - 1);
    EXPECT_EQ(model().EntryOf(window_->vstContactsList->currentIndex())->Id, byName.back());
    // All selected.
    module_->DatabaseState.CurrentContactID = -1;
    window_->SortBy(ccFileAs, true);
    show(folders[1]);
    show(top);
    window_->vstContactsList->selectAll();
    EXPECT_EQ(window_->SelectedContactIds(), byName);
    EXPECT_TRUE(messages.Texts.empty());
}

TEST_F(ContactListPagesTest, TheCurrentContactIsReadToAndKeptAcrossAReload)
{
    const std::vector<int> folders = manyContacts();
    const int top = topFolder();
    openInPages(6);
    const std::vector<int> order = wholeRead(true, {top});
    const std::vector<int> small = wholeRead(false, {folders[2]});
    // A contact near the end of the top folder's list, of the small folder.
    const int late = small.back();
    module_->DatabaseState.CurrentContactID = late;
    show(folders[1]);
    show(top);
    const auto focused = [&] {
        TContactNodeData* entry = model().EntryOf(window_->vstContactsList->currentIndex());
        return entry ? entry->Id : -1;
    };
    EXPECT_EQ(focused(), late);
    const int readTo = model().Count();
    EXPECT_GE(readTo, int(std::find(order.begin(), order.end(), late) - order.begin()) + 1);
    window_->ReloadContactList();
    EXPECT_EQ(focused(), late);
    EXPECT_EQ(module_->DatabaseState.CurrentContactID, late);
    // In a folder that does not list it nothing more is read for it than
    // without a current contact: the pages that fill the view.
    const auto rowsReadFor = [&](int Current, int Folder) {
        module_->DatabaseState.CurrentContactID = Current;
        show(folders[1]);
        show(Folder);
        return model().Count();
    };
    const int view = rowsReadFor(-1, folders[0]);
    EXPECT_LT(view, 300);
    EXPECT_EQ(rowsReadFor(late, folders[0]), view);
    EXPECT_EQ(focused(), -1);
    // A contact of the first page is focused without reading the list on.
    EXPECT_LT(rowsReadFor(order[2], top), int(order.size()) / 2);
    EXPECT_EQ(focused(), order[2]);
    EXPECT_FALSE(window_->WholeListLoaded());
    // Contacts selected by id (as the mail window selects the contacts it
    // made) are read to: the last two of the list.
    const int last = order.back(), beforeLast = order[order.size() - 2];
    EXPECT_TRUE(module_->SelectContactNodes({last, beforeLast}, window_->vstContactsList));
    EXPECT_EQ(window_->SelectedContactIds(), (std::vector<int>{beforeLast, last}));
    EXPECT_EQ(focused(), last);
}

// Compacting the database closes every table: the list reads on after the
// rows it holds, and is read anew when a row it read went meanwhile.
TEST_F(ContactListPagesTest, ACompactedDatabaseIsReadOnOrReadAnew)
{
    const std::vector<int> folders = manyContacts();
    const int top = topFolder();
    openInPages(5);
    ASSERT_FALSE(window_->WholeListLoaded());
    const int before = model().Count();
    DialogAnswers messages;
    module_->actCompactDatabaseExecute();
    ASSERT_EQ(messages.Texts.back(), QStringLiteral("Compacting has finished."));
    window_->LoadWholeList();
    EXPECT_TRUE(window_->WholeListLoaded());
    EXPECT_EQ(listed(), wholeRead(true, {top}));

    // A row already read is deleted before the next compaction.
    show(folders[1]);
    show(top);
    ASSERT_FALSE(window_->WholeListLoaded());
    ASSERT_GE(model().Count(), before);
    TVelmDBQuery drop(module_->Zentv.get());
    drop.GetSQL()->SetText("DELETE FROM Contacts WHERE id = " + std::to_string(model().EntryAt(1)->Id));
    drop.ExecSQL();
    module_->actCompactDatabaseExecute();
    model().fetchMore({});
    QApplication::processEvents();
    window_->LoadWholeList();
    EXPECT_EQ(listed(), wholeRead(true, {top}));
    EXPECT_EQ(messages.Texts.back(), QStringLiteral("Compacting has finished."));
}

}  // namespace
