// The contacts window on a local database: loading for every folder and
// letter case (checked against Python over ztsql's reading of the table),
// the root right, the folder counts, the header sort, the row and card
// colours, the list and the cards in step, the folder and contact commands
// and their failures, and the settings of section "Contacts".
#include "sections/contacts/window/contacts_form_test_support.h"

#include "app/navigator/choose_item_folder_form.h"
#include "app/links/link_types.h"
#include "app/links/related_links_list.h"
#include "app/navigator/locate.h"
#include "app/navigator/navigator_drag.h"
#include "app/sections/item_editor.h"
#include "app/users/permissions.h"
#include "foundation/controls/splitter.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/dialogs/dyna_mess.h"
#include "testing/support/python_reference.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "platform/canvasclock/canvas_clock.h"
#include "platform/richtext/actions/rich_ruler.h"
#include "sections/notes/editor/note_edit_form.h"
#include "platform/cardgrid/contact_grid.h"
#include "sections/contacts/window/contact_columns.h"

#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QStackedLayout>
#include <QTest>
#include <QTreeView>

#include <set>

namespace {


// The contact editor as the item editors' registry makes it: the id it
// loads, or -1 for a new contact.
class FakeContactEditor : public QWidget, public TItemEditor {
public:
    // Keeps a reference to the caller's list, so that list must outlive every editor made with it.
    explicit FakeContactEditor(std::vector<int>& Opened) : FOpened(Opened) {}
    int RecordId() const override { return FId; }
    void SetRecordId(int Id) override { FId = Id; }
    // Records -1 without looking at FId, so a log entry of -1 means a new contact was asked for.
    // LoadItem instead records the id set before it, and so relies on SetRecordId having been
    // called first.
    void InitNewItem() override { FOpened.push_back(-1); }
    void LoadItem() override { FOpened.push_back(FId); }

private:
    std::vector<int>& FOpened;
    int FId = -1;
};

// Takes its argument by value, so sorting leaves the caller's order alone.
std::vector<int> sorted(std::vector<int> Ids)
{
    std::sort(Ids.begin(), Ids.end());
    return Ids;
}

class ContactsForm : public ContactsWindowTest {
protected:
    // Reopens the data module on the same file (after ztsql read it).
    void reopen()
    {
        // The window goes before the module whose tables and tree it uses. The old module is reset
        // on a line of its own because assigning from make_unique would build the new one first,
        // and two modules would then exist for the same file.
        delete window_;
        window_ = nullptr;
        module_.reset();
        module_ = std::make_unique<Tdm>();
        TVelmDB& db = *module_->Zentv;
        db.UseLocalEngine("Zentv");
        db.SetDatabaseFileName(file_);
        db.SetConnected(true);
        // A failed ASSERT leaves only this helper, not the test that called it; the calling test
        // runs on.
        ASSERT_TRUE(module_->OpenTables());
        module_->StartAdministratorSession();
    }
    // Leaves window_ and module_ null, so no helper that goes through them may run until reopen()
    // and open() have been called.
    void closeModule()
    {
        delete window_;
        window_ = nullptr;
        module_.reset();
    }
    // The folder node of Id, selected alone and loaded.
    TNavNode* node(int Id) { return module_->FindNodeById(window_->vstContactsTree, Id); }
    // Rows must not be empty, since its first element becomes the current row. The order of the
    // others does not matter.
    void selectRows(const std::vector<int>& Rows)
    {
        QItemSelection selection;
        // Each row is selected from its first column to its last, so that the selection model
        // counts it as a whole selected row.
        for (int row : Rows)
            selection.select(model().index(row, 0), model().index(row, kContactColumnCount - 1));
        QItemSelectionModel* selectionModel = window_->vstContactsList->selectionModel();
        // NoUpdate moves the current row without touching the selection. The selection then
        // changes once, in the next call, and whoever listens to it already finds the new current
        // row.
        selectionModel->setCurrentIndex(model().index(Rows.front(), 0), QItemSelectionModel::NoUpdate);
        selectionModel->select(selection, QItemSelectionModel::ClearAndSelect);
        QApplication::processEvents();
    }
};

// Stores 60 contacts, has ztsql dump the table to a text file, and lets a short Python script pick
// the ids each case should list. The filter rule is thus written a second time, independently of
// the window's code, and the two id lists are compared as text.
TEST_F(ContactsForm, LoadingCasesAgreeWithPythonOverZtsql)
{
    const int top = topFolder();
    const int folders[4] = {folder(top, "Friends", 1), folder(top, "Work", 2), folder(top, "Family", 3),
                            folder(top, "Clubs", 4)};
    // Contact n goes to folder n % 4 and takes start n % 10. Folder 0 gets the even n 0, 4, 8 and
    // so on, 15 in all: six begin with S (n = 0, 4, 20, 24, 40, 44) and six with a digit (8, 12,
    // 28, 32, 48, 52). At the top each of the two letter filters finds 18, so no case passes on an
    // empty list.
    const char* starts[] = {"S", "B", "1", "M", "S", "7", "A", "Z", "0", "Se"};
    for (int n = 0; n < 60; ++n)
        contact(folders[n % 4], QStringLiteral("%1 Person %2").arg(QString::fromLatin1(starts[n % 10])).arg(n));
    // ztsql is a program of its own and reads the file from disk, so the module lets go of it
    // first. The folder ids are plain numbers and stay valid for the reopened module.
    closeModule();
    const ProgramResult rows = RunProgram({ZT_ZTSQL, "-c", "SELECT id, Folder, FileAs FROM Contacts", file_});
    ASSERT_EQ(rows.exitCode, 0);
    QTemporaryDir work;
    {
        // The inner block ends the file's life here, which flushes and closes it before Python
        // reads it.
        QFile out(work.path() + "/rows.tsv");
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(rows.output.data(), qint64(rows.output.size()));
    }
    reopen();
    open();

    // Each case names the folders twice: as indexes, by which the window's tree is selected, and
    // as Python text with F0 to F3 in place of the ids. The two must agree. Letter 0 is no filter,
    // 1 the digits, 20 the letter S.
    struct {
        const char* Name;
        int Focused;               // index into folders, -1 the top folder
        std::vector<int> Selected;  // further selected folders (indexes)
        int Letter;
        const char* Rule;           // Python: folders (or None) and the first-letter rule
    } cases[] = {
        {"top folder, no letter", -1, {}, 0, "None, ''"},
        {"one folder", 1, {}, 0, "[F1], ''"},
        {"three folders, focused first", 2, {0, 3}, 0, "[F2, F0, F3], ''"},
        {"letter 123 in a folder", 0, {}, 1, "[F0], '0123456789'"},
        {"letter S in a folder", 0, {}, 20, "[F0], 'S'"},
        {"letter 123 at the top", -1, {}, 1, "None, '0123456789'"},
        {"letter S at the top", -1, {}, 20, "None, 'S'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const int focusedId = c.Focused < 0 ? top : folders[c.Focused];
        // The letter of the case before is taken off first, and the new one is set only when all
        // folders are selected. The last load therefore sees the folders and the letter of this
        // case together.
        window_->SetLetterFilterIndex(0);
        module_->SelectNodeById(window_->vstContactsTree, focusedId);
        QItemSelectionModel* selection = window_->vstContactsTree->selectionModel();
        for (int index : c.Selected)
            selection->select(window_->vstContactsTree->IndexOf(node(folders[index])), QItemSelectionModel::Select);
        window_->SetLetterFilterIndex(c.Letter);
        QApplication::processEvents();

        std::string rule = c.Rule;
        // Puts the real ids into the rule, so that "[F2, F0, F3], ''" becomes a list of three
        // numbers. An id has only digits and cannot form a new "F0", so the search loop ends.
        for (int i = 0; i < 4; ++i)
            for (size_t at = rule.find("F" + std::to_string(i)); at != std::string::npos;
                 at = rule.find("F" + std::to_string(i)))
                rule.replace(at, 2, std::to_string(folders[i]));
        // The [1:] drops the heading line of the dump. An empty starts text lets every row
        // through; otherwise the first character of FileAs must occur in it, so "Se Person 9"
        // counts under S.
        const std::string script =
            "import csv, sys\n"
            "folders, starts = " + rule + "\n"
            "rows = list(csv.reader(open(sys.argv[1] + '/rows.tsv', encoding='utf-8'), delimiter='\\t'))[1:]\n"
            "ids = sorted(int(r[0]) for r in rows if (folders is None or int(r[1]) in folders)\n"
            "             and (not starts or r[2][:1] in starts))\n"
            "print(' '.join(map(str, ids)))\n";
        // The lambda writes the script and returns its path. Its QFile is destroyed on return, so
        // the script is complete on disk before Python is started.
        const std::string expected = RunPythonFile(
            [&] {
                const QString path = work.path() + "/rule.py";
                QFile out(path);
                out.open(QIODevice::WriteOnly);
                out.write(script.data(), qint64(script.size()));
                return path.toStdString();
            }(),
            {work.path().toStdString()})
                                         .output;
        // Builds the text as Python's print gives it: ids in ascending order with single spaces
        // between, the line end being added in the comparison. An empty list gives a bare line end
        // on both sides.
        std::string ours;
        for (int id : sorted(listed()))
            ours += (ours.empty() ? "" : " ") + std::to_string(id);
        EXPECT_EQ(ours + "\n", expected);
        EXPECT_EQ(int(window_->ContactGrid->Cells.size()), model().Count());
        // A duplicate id in the folder list loads no entry twice.
        const std::vector<int> ids = listed();
        EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), ids.size());
    }
    // The times differ from run to run, so only the fixed wording around them is checked.
    EXPECT_TRUE(window_->LoadTimingText().startsWith(QStringLiteral("Retrieved items : ")));
    EXPECT_TRUE(window_->LoadTimingText().contains(QStringLiteral(" ms.\r\nTotal Rendering : ")));
}

// Refuses right 92 in the running session and shows the top folder again. It then lists nothing,
// in the rows and in the cards, while the folder below it still loads both its contacts: the right
// guards the top folder alone.
TEST_F(ContactsForm, TopFolderNeedsTheRootRight)
{
    const int top = topFolder();
    const int friends = folder(top, "Friends");
    contact(friends, QStringLiteral("Ann"));
    contact(friends, QStringLiteral("Ben"));
    open();
    show(top);
    EXPECT_EQ(model().Count(), 2);
    users::RefusePermission(module_->CurrentUser.Permissions, 92);
    show(friends);
    EXPECT_EQ(model().Count(), 2);
    show(top);
    EXPECT_EQ(model().Count(), 0);
    EXPECT_TRUE(window_->ContactGrid->Cells.empty());
}

// The letter filter leaves two of the four names, Sam and Sue. The stored count must stay at 4, in
// the table and in the tree node's own data, since a filtered load does not tell how many contacts
// the folder holds.
TEST_F(ContactsForm, StoredCountFollowsOnlyAWholeFolder)
{
    const int top = topFolder();
    const int friends = folder(top, "Friends");
    for (const char* name : {"Sam", "Sue", "Tom", "Uma"})
        contact(friends, QString::fromLatin1(name));
    open();
    show(friends);
    EXPECT_EQ(module_->Folders->Locate("id", TVariant::FromInteger(friends)), true);
    EXPECT_EQ(module_->Folders->GetAsInteger("NumOfItems"), 4);
    window_->SetLetterFilterIndex(20);  // "S"
    EXPECT_EQ(model().Count(), 2);
    // Located again because GetAsInteger reads the table's current record, which the reload may
    // have moved.
    ASSERT_TRUE(module_->Folders->Locate("id", TVariant::FromInteger(friends)));
    EXPECT_EQ(module_->Folders->GetAsInteger("NumOfItems"), 4);
    EXPECT_EQ(node(friends)->Data()->NumOfItems, 4);
}

TEST_F(ContactsForm, HeaderClicksSortTextByCollationAndDatesByNumber)
{
    const TDateTime today = EncodeDate(2026, 6, 15);
    // Fixes the present at six in the morning of 15 June 2026. The days until a birthday are
    // counted from this date, and the quarter day shows that the time of day does not shift them.
    SetTestClock(today + 0.25);
    const int top = topFolder();
    const int friends = folder(top, "Friends");
    const std::pair<const char*, TDateTime> people[] = {{"Åsa", EncodeDate(1980, 6, 20)},
                                                        {"adam", EncodeDate(1970, 6, 10)},
                                                        {"Zoë", 0},
                                                        {"émile", EncodeDate(2000, 7, 1)},
                                                        {"Bob", EncodeDate(1990, 6, 15)}};
    // The init capture gives the lambda a variable of its own, because C++17 does not let a lambda
    // capture a structured binding by name.
    for (const auto& [name, birthday] : people)
        contact(friends, QString::fromUtf8(name), [birthday = birthday](TVelmDBTable& Row) {
            Row.SetAsDateTime("Birthday", birthday);
        });
    open();
    show(friends);
    auto names = [this] {
        QStringList out;
        for (int row = 0; row < model().Count(); ++row)
            out << model().EntryAt(row)->DisplayName;
        return out.join(QLatin1Char(','));
    };
    // Collation puts small and accented letters beside their plain capitals. Sorted by bytes, the
    // order would be Bob, Zoë, adam, Åsa, émile.
    EXPECT_EQ(names(), QStringLiteral("adam,Åsa,Bob,émile,Zoë"));
    QHeaderView* header = window_->vstContactsList->header();
    auto click = [header](int Column) {
        // sectionViewportPosition already takes the header's scrolling into account, so the point
        // falls inside the wanted column wherever it has moved.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(Column) + 5, header->height() / 2));
        QApplication::processEvents();
    };
    window_->ShowCardView(false);
    QApplication::processEvents();
    click(ccFileAs);
    // The list was already sorted by this column, so the first click on it turns the direction
    // round; the second turns it back to ascending.
    EXPECT_EQ(names(), QStringLiteral("Zoë,émile,Bob,Åsa,adam"));
    click(ccFileAs);
    EXPECT_EQ(names(), QStringLiteral("adam,Åsa,Bob,émile,Zoë"));
    // Due days: adam -5, Zoë none (0), Bob 0, Åsa 5, émile 16; equal keys
    // keep the order they had.
    click(ccBirthdayDue);
    // The keys in order are -5, 0, 0, 5, 16. Bob comes before Zoë because the sort by name just
    // before left them that way.
    EXPECT_EQ(names(), QStringLiteral("adam,Bob,Zoë,Åsa,émile"));
    click(ccBirthdayDue);
    // Descending gives 16, 5, 0, 0, -5, yet Bob still stands before Zoë. Merely reversing the
    // ascending list would swap them, so the sort has to be stable in both directions.
    EXPECT_EQ(names(), QStringLiteral("émile,Åsa,Bob,Zoë,adam"));
    click(ccBirthdayThisYear);  // the direction stays descending for the new column
    // By this year's date, latest first: 1 July, 20 June, 15 June, 10 June. Zoë, who has no
    // birthday, comes last, which also tells this order from the one by due days.
    EXPECT_EQ(names(), QStringLiteral("émile,Åsa,Bob,adam,Zoë"));
    EXPECT_EQ(model().SortColumn(), int(ccBirthdayThisYear));
    EXPECT_FALSE(model().SortAscending());
}

TEST_F(ContactsForm, RowAndCardColours)
{
    const int top = topFolder();
    const int friends = folder(top, "Friends");
    const TColor red = RGBColor(0xE0, 0x40, 0x40);
    // flag5 holds the card's colour. Both 0x1FFFFFFF and 0 count as no colour, and such a contact
    // must look like any uncoloured one in the list and in the cards.
    const std::pair<const char*, int> cards[] = {
        {"A red card", int(red)}, {"B no colour", 0x1FFFFFFF}, {"C zero colour", 0}};
    for (const auto& [name, colour] : cards)
        contact(friends, QString::fromLatin1(name), [colour = colour](TVelmDBTable& Row) {
            Row.SetAsInteger("flag5", colour);
            Row.SetAsWideString("JobTitle", QStringLiteral("Engineer"));
            Row.SetAsWideString("CompanyName", QStringLiteral("Velm Works"));
            Row.SetAsWideString("PrimaryTelephoneNumber", QStringLiteral("555 0100"));
        });
    open();
    show(friends);
    window_->ShowCardView(false);
    // setChecked alone does not emit triggered, and the state at the start is not assumed.
    // Checking first and then triggering always ends at off, by way of the command itself.
    window_->actAlternateListViewRowColors->setChecked(true);
    window_->actAlternateListViewRowColors->trigger();  // off
    // A selected or current row is painted with its highlight, which would hide the row colour the
    // pixels are read for.
    window_->vstContactsList->selectionModel()->clearSelection();
    window_->vstContactsList->selectionModel()->clearCurrentIndex();
    QApplication::processEvents();
    QTreeView* list = window_->vstContactsList;
    // Paints the list anew at each call, so a change of the row colours shows at once. The mask
    // drops the alpha byte, leaving red, green and blue to compare.
    auto listPixel = [list](int Row) {
        const QRect cell = list->visualRect(list->model()->index(Row, ccCompanyName));
        return list->viewport()->grab().toImage().pixelColor(cell.center()).rgb() & 0xFFFFFF;
    };
    const QRgb window = ToQColor(ThemePalette.Window).rgb() & 0xFFFFFF;
    EXPECT_EQ(listPixel(0), ToQColor(red).rgb() & 0xFFFFFF);
    EXPECT_EQ(listPixel(1), window);
    EXPECT_EQ(listPixel(2), window);
    // Alternating rows show no card colour.
    window_->actAlternateListViewRowColors->trigger();
    QApplication::processEvents();
    EXPECT_EQ(listPixel(0), window);
    EXPECT_EQ(listPixel(1), ToQColor(ShiftColor(ThemePalette.Window, -8)).rgb() & 0xFFFFFF);

    // The cards: the red one has its body and a darker header; the others
    // the default colours.
    window_->ShowCardView(true);
    QApplication::processEvents();
    const QImage grid = window_->ContactGrid->grab().toImage();
    // Card positions are in the grid's scrolled space, so the bar positions are taken off to get a
    // pixel of the widget. A card at Left 200 and 180 wide, scrolled by 50, is read at x = 200 -
    // 50 + 180 - 6 = 324, close to its lower right corner and away from the header.
    auto bodyPixel = [&](int Row) {
        const TcgCellObject* card = model().EntryAt(Row)->Card;
        return grid.pixelColor(card->Left - window_->ContactGrid->HorzBar.Position + card->Width - 6,
                               card->Top - window_->ContactGrid->VertBar.Position + card->Height - 4)
                   .rgb() &
               0xFFFFFF;
    };
    EXPECT_EQ(bodyPixel(0), ToQColor(red).rgb() & 0xFFFFFF);
    EXPECT_EQ(model().EntryAt(0)->Card->HeaderColor, TcgGridModel::PaletteColor(ShiftColor(red, -32)));
    for (int row : {1, 2}) {
        EXPECT_EQ(bodyPixel(row), window) << row;
        EXPECT_EQ(model().EntryAt(row)->Card->HeaderColor, TcgGridModel::PaletteColor(ThemePalette.BtnFace));
    }
}

TEST_F(ContactsForm, ListAndCardsStayInStep)
{
    const int top = topFolder();
    const int friends = folder(top, "Friends");
    std::vector<int> ids;
    // The number is padded to two digits, so text order equals number order and row 37 is "Person
    // 37". Without the padding "Person 10" would sort before "Person 2".
    for (int n = 0; n < 40; ++n)
        ids.push_back(contact(friends, QStringLiteral("Person %1").arg(n, 2, 10, QLatin1Char('0'))));
    open();
    std::vector<int> opened;
    // A stand-in contact editor records what it was opened for.
    RegisterItemEditor(QStringLiteral("TContactEditorForm"), [&opened]() -> QWidget* {
        return new FakeContactEditor(opened);
    });
    show(friends);
    ASSERT_EQ(model().Count(), 40);
    TvelmContactGrid* grid = window_->ContactGrid;
    ASSERT_TRUE(grid->isVisible());
    // Clicks count as a double click by the grid's own clock.
    TManualClock clock;
    grid->SetClock(&clock);

    // Three entries selected in the list: their cards, the first focused.
    selectRows({3, 5, 8});
    // Goes through all 40 cards, so a card wrongly left selected fails the test as much as one
    // that was missed.
    for (int row = 0; row < 40; ++row)
        EXPECT_EQ(model().EntryAt(row)->Card->Selected, row == 3 || row == 5 || row == 8) << row;
    EXPECT_EQ(grid->FocusedCell, model().EntryAt(3)->Card);
    EXPECT_EQ(module_->DatabaseState.CurrentContactID, model().EntryAt(3)->Id);

    // A click on a card far along selects its entry, makes it current and
    // scrolls it into view.
    TcgCellObject* far = model().EntryAt(37)->Card;
    // The card must be in view before it can be clicked, and the point is worked out only
    // afterwards, because scrolling changes the bar positions it depends on.
    grid->ScrollIntoView(far);
    QApplication::processEvents();
    const QPoint at(far->Left - grid->HorzBar.Position + far->Width / 2, far->Top - grid->VertBar.Position + 10);
    QTest::mouseClick(grid, Qt::LeftButton, {}, at);
    QApplication::processEvents();
    // Exactly one id: the click replaces the three entries selected before and does not add to
    // them.
    EXPECT_EQ(window_->SelectedContactIds(), std::vector<int>{model().EntryAt(37)->Id});
    EXPECT_EQ(module_->DatabaseState.CurrentContactID, model().EntryAt(37)->Id);
    EXPECT_EQ(window_->vstContactsList->currentIndex().row(), 37);

    // A double click on the card edits it; on empty space it adds a contact.
    // (Two presses at one time of the grid's clock make its double click.)
    clock.Advance(1000);
    // The clock was advanced since the single click above, so that click does not pair with the
    // first of these. These two share one clock time and make a single double click, hence the one
    // entry expected in opened.
    QTest::mouseClick(grid, Qt::LeftButton, {}, at);
    QTest::mouseClick(grid, Qt::LeftButton, {}, at);
    QApplication::processEvents();
    EXPECT_EQ(opened, std::vector<int>{model().EntryAt(37)->Id});
    opened.clear();
    // Again parts the coming clicks from the pair just made on the card.
    clock.Advance(1000);
    grid->SetHorzPosition(0);
    grid->SetVertPosition(0);
    grid->Refresh();
    QApplication::processEvents();
    const QPoint empty(grid->width() - 30, grid->height() - 30);
    // CardAt takes positions in scrolled space, so the bars are added here where they were
    // subtracted for the click on the card. Should the layout ever fill this corner, the test
    // stops here instead of opening a contact.
    ASSERT_EQ(grid->CardAt(empty.x() + grid->HorzBar.Position, empty.y() + grid->VertBar.Position), nullptr);
    QTest::mouseClick(grid, Qt::LeftButton, {}, empty);
    QTest::mouseClick(grid, Qt::LeftButton, {}, empty);
    QApplication::processEvents();
    EXPECT_EQ(opened, std::vector<int>{-1});
    // The clock and the opened list are locals of this test, so the grid and the registry give up
    // their hold on them before it ends. The registered factory captured opened by reference.
    grid->SetClock(nullptr);
    RegisterItemEditor(QStringLiteral("TContactEditorForm"), {});
    // The editors are windows of their own that nobody else here deletes, and they too refer to
    // opened. The cast picks them out and leaves other top-level windows alone.
    for (QWidget* editor : QApplication::topLevelWidgets())
        if (dynamic_cast<FakeContactEditor*>(editor))
            delete editor;
}

// The dialogs' texts are collected in one list through the whole test, so the indexes run on: 0 is
// the refusal, 1 the singular question, 2 the plural question and 3 the error of the failed
// delete.
TEST_F(ContactsForm, FolderDeleteAsksAndRemovesFolderAndContacts)
{
    const int top = topFolder();
    const int parent = folder(top, "Parent", 1);
    folder(parent, "Child");
    const int one = folder(top, "One", 2);
    const int three = folder(top, "Three", 3);
    const int oneContact = contact(one, QStringLiteral("Only"));
    for (const char* name : {"X", "Y", "Z"})
        contact(three, QString::fromLatin1(name));
    open();
    DialogAnswers dialogs;

    // A folder with a sub-folder: Delete is disabled, and refused when run.
    show(parent);
    window_->vstContactsTree->SetExpanded(node(parent), true);
    window_->UpdateContactActions();
    EXPECT_FALSE(window_->actNavDelete->isEnabled());
    // QAction::trigger does nothing on a disabled action. Enabling it by force gets the call
    // through to the command, which has to refuse by its own check.
    window_->actNavDelete->setEnabled(true);
    window_->actNavDelete->trigger();
    ASSERT_EQ(dialogs.Texts.size(), 1u);
    EXPECT_TRUE(dialogs.Texts[0].startsWith(QStringLiteral("Any Folder that contains sub-items cannot be deleted.")));
    EXPECT_TRUE(module_->Folders->Locate("id", TVariant::FromInteger(parent)));

    // One contact: the singular texts; folder and contact go.
    show(one);
    window_->UpdateContactActions();
    EXPECT_TRUE(window_->actNavDelete->isEnabled());
    dialogs.Answers = {mrYesSlot};
    window_->actNavDelete->trigger();
    ASSERT_EQ(dialogs.Texts.size(), 2u);
    EXPECT_EQ(dialogs.Texts[1], QStringLiteral("One (Contains 1 record)\r\n\r\nAre you sure you want to delete this "
                                               "folder and the 1 record residing in this folder? Once deleted, you "
                                               "will not be able to retrieve the data."));
    EXPECT_FALSE(module_->Folders->Locate("id", TVariant::FromInteger(one)));
    EXPECT_FALSE(module_->Contacts->Locate("id", TVariant::FromInteger(oneContact)));

    // Three contacts: the plural texts. A failure half-way leaves all of it.
    show(three);
    dialogs.Answers = {mrYesSlot};
    int writes = 0;
    // Returning false makes a write fail. The count lets the first write through and stops the
    // second, so the delete fails when it has already changed something, and the checks below show
    // that this change was undone.
    module_->Zentv->WriteFailureHook = [&](const std::string&) { return ++writes != 2; };
    window_->actNavDelete->trigger();
    // The hook refers to the local counter, and the retry further down must be able to write, so
    // it is removed at once.
    module_->Zentv->WriteFailureHook = nullptr;
    ASSERT_EQ(dialogs.Texts.size(), 4u);  // the question, then the error
    EXPECT_EQ(dialogs.Texts[2], QStringLiteral("Three (Contains 3 records)\r\n\r\nAre you sure you want to delete this "
                                               "folder and all 3 records residing in this folder? Once deleted, you "
                                               "will not be able to retrieve the data."));
    EXPECT_TRUE(module_->Folders->Locate("id", TVariant::FromInteger(three)));
    EXPECT_EQ(module_->CountFolderItems("Contacts", three), 3);
    EXPECT_NE(node(three), nullptr);
    dialogs.Answers = {mrYesSlot};
    // The same command now goes through, so the failed attempt left nothing behind that blocks the
    // next one.
    window_->actNavDelete->trigger();
    EXPECT_FALSE(module_->Folders->Locate("id", TVariant::FromInteger(three)));
    EXPECT_EQ(module_->CountFolderItems("Contacts", three), 0);
}

TEST_F(ContactsForm, DeletingContactsIsAllOrNothing)
{
    const int top = topFolder();
    const int friends = folder(top, "Friends");
    for (const char* name : {"A", "B", "C", "D"})
        contact(friends, QString::fromLatin1(name));
    open();
    show(friends);
    DialogAnswers dialogs;
    selectRows({0, 1, 2});
    int writes = 0;
    // As with folders, the second write fails after the first went through. All four contacts must
    // still be stored and listed, though one delete had already been made.
    module_->Zentv->WriteFailureHook = [&](const std::string&) { return ++writes != 2; };
    dialogs.Answers = {mrYesSlot};
    // A disabled action ignores trigger(), so the states of the actions are brought up to date
    // with the selection before the command is run.
    window_->UpdateContactActions();
    window_->actDeleteContact->trigger();
    module_->Zentv->WriteFailureHook = nullptr;
    ASSERT_GE(dialogs.Texts.size(), 2u);
    EXPECT_EQ(dialogs.Texts[0], QStringLiteral("Are you sure you want to delete 3 selected contacts? Once deleted, you "
                                               "will not be able to retrieve the data."));
    EXPECT_EQ(module_->CountFolderItems("Contacts", friends), 4);
    EXPECT_EQ(model().Count(), 4);
    selectRows({1});
    dialogs.Answers = {mrYesSlot};
    window_->UpdateContactActions();
    window_->actDeleteContact->trigger();
    EXPECT_EQ(dialogs.Texts.back(), QStringLiteral("Are you sure you want to delete the selected contact? Once "
                                                   "deleted, you will not be able to retrieve the data."));
    EXPECT_EQ(module_->CountFolderItems("Contacts", friends), 3);
    EXPECT_EQ(model().Count(), 3);
    // A deleted contact's links go with it.
    const int first = model().EntryAt(0)->Id, second = model().EntryAt(1)->Id;
    // The link is made from the first contact to the second, and the first is deleted. Counting
    // from the surviving end shows that no half of the link stays behind.
    ASSERT_TRUE(module_->AddLinkRecord(ltContact, first, second, ltContact));
    selectRows({0});
    dialogs.Answers = {mrYesSlot};
    window_->UpdateContactActions();
    window_->actDeleteContact->trigger();
    EXPECT_EQ(module_->CountLinks(second, ltContact), 0);
}

TEST_F(ContactsForm, MovingContactsFollowsTheFocusOption)
{
    const int top = topFolder();
    const int from = folder(top, "From", 1);
    const int into = folder(top, "Into", 2);
    for (const char* name : {"A", "B", "C", "D", "E"})
        contact(from, QString::fromLatin1(name));
    open();
    // The chooser is answered with the target folder selected.
    module_->RunChooseFolderDialog = [into](QDialog& Dialog) {
        // This runs in place of the dialog's modal loop: it shows the form, lets it fill its tree,
        // selects the target and accepts. The result is returned as exec() would give it.
        auto& form = static_cast<TChooseItemFolderForm&>(Dialog);
        form.show();
        QApplication::processEvents();
        TNavNode* target =
            WalkNavigatorNodes(*form.vst, true, [into](TNavNode* Node) { return Node->Data()->Id == into; });
        // If the target is not in the tree, the dialog counts as cancelled, so the move does not
        // happen and the checks below fail.
        if (!target)
            return int(QDialog::Rejected);
        form.vst->FocusAndSelect(target);
        form.accept();
        return form.result();
    };
    show(into);
    show(from);
    // Two contacts move in each round. The first goes from 5 to 3 and stays in the old folder; the
    // second goes from 3 to 1 and ends in the target, which then lists 2 + 2 = 4.
    for (bool focusTarget : {false, true}) {
        SCOPED_TRACE(focusTarget ? "the target shown" : "the current list reloaded");
        module_->Options.FocuseDestinationFolderAfterDD = focusTarget;
        show(from);
        const int before = model().Count();
        selectRows({0, 1});
        // The ids are noted before the move, since the rows they stand in are gone or renumbered
        // after it.
        const std::vector<int> moving = window_->SelectedContactIds();
        ASSERT_EQ(moving.size(), 2u);
        window_->UpdateContactActions();
        ASSERT_TRUE(window_->actMoveContacts->isEnabled());
        window_->actMoveContacts->trigger();
        QApplication::processEvents();
        for (int id : moving) {
            ASSERT_TRUE(module_->Contacts->Locate("id", TVariant::FromInteger(id)));
            EXPECT_EQ(module_->Contacts->GetAsInteger("Folder"), into);
        }
        if (focusTarget) {
            EXPECT_EQ(module_->DatabaseState.LastContactFolderId, into);
            EXPECT_EQ(model().Count(), 4);
        } else {
            EXPECT_EQ(module_->DatabaseState.LastContactFolderId, from);
            EXPECT_EQ(model().Count(), before - 2);
            for (int id : moving)
                EXPECT_EQ(model().RowOfId(id), -1);
        }
    }
    // Both folders' stored counts follow.
    EXPECT_EQ(module_->CountFolderItems("Contacts", from), 1);
    ASSERT_TRUE(module_->Folders->Locate("id", TVariant::FromInteger(from)));
    EXPECT_EQ(module_->Folders->GetAsInteger("NumOfItems"), 1);
    ASSERT_TRUE(module_->Folders->Locate("id", TVariant::FromInteger(into)));
    EXPECT_EQ(module_->Folders->GetAsInteger("NumOfItems"), 4);
}

TEST_F(ContactsForm, AFailedMoveIsShownAndTheListShowsWhatIsStored)
{
    const int top = topFolder();
    const int from = folder(top, "From", 1);
    const int into = folder(top, "Into", 2);
    for (const char* name : {"A", "B", "C"})
        contact(from, QString::fromLatin1(name));
    open();
    module_->Options.FocuseDestinationFolderAfterDD = false;
    module_->RunChooseFolderDialog = [into](QDialog& Dialog) {
        auto& form = static_cast<TChooseItemFolderForm&>(Dialog);
        form.show();
        QApplication::processEvents();
        form.vst->FocusAndSelect(
            WalkNavigatorNodes(*form.vst, true, [into](TNavNode* Node) { return Node->Data()->Id == into; }));
        form.accept();
        return form.result();
    };
    show(from);
    selectRows({0, 1});
    DialogAnswers dialogs;
    int posts = 0;
    // Only operations named "Post Contacts" are counted; any other passes without raising the
    // count. The second such post is the second contact's move, so the first is already stored
    // when the failure comes.
    module_->Zentv->WriteFailureHook = [&posts](const std::string& Operation) {
        return Operation != "Post Contacts" || ++posts != 2;
    };
    window_->UpdateContactActions();
    window_->actMoveContacts->trigger();
    module_->Zentv->WriteFailureHook = nullptr;
    QApplication::processEvents();
    ASSERT_EQ(dialogs.Texts.size(), 1u);
    // The first contact moved, the second stayed; the list shows the folder.
    EXPECT_EQ(module_->CountFolderItems("Contacts", from), 2);
    EXPECT_EQ(module_->CountFolderItems("Contacts", into), 1);
    EXPECT_EQ(model().Count(), 2);
    // The table takes the next write.
    EXPECT_GT(contact(from, QStringLiteral("D")), 0);
    EXPECT_EQ(module_->CountFolderItems("Contacts", from), 3);
}

TEST_F(ContactsForm, EntriesDraggedOntoAFolderMoveThere)
{
    const int top = topFolder();
    const int from = folder(top, "From", 1);
    const int into = folder(top, "Into", 2);
    for (const char* name : {"A", "B", "C"})
        contact(from, QString::fromLatin1(name));
    open();
    show(from);
    selectRows({0, 2});
    // What the list's drag carries, and the same from the cards.
    for (bool cards : {false, true}) {
        SCOPED_TRACE(cards ? "from the cards" : "from the list");
        TNavDragItems items;
        items.Source = TNavDragSource::ContactsList;
        items.CardGrid = cards;
        // The first round takes rows 0 and 2, A and C, from the list's selection. B is then the
        // only entry left, and the second round carries its id as a drag from the cards would.
        items.Ids = cards ? std::vector<int>{model().EntryAt(0)->Id} : SelectedItemIds(*window_->vstContactsList);
        ASSERT_FALSE(items.Ids.empty());
        // Calls the tree's drop handler directly with the data of a drag, so no mouse movement has
        // to be simulated.
        module_->vstPlannersTreeDragDrop(window_->vstContactsTree, items, TNavDropMode::On, node(into));
        QApplication::processEvents();
        for (int id : items.Ids) {
            EXPECT_EQ(model().RowOfId(id), -1);
            ASSERT_TRUE(module_->Contacts->Locate("id", TVariant::FromInteger(id)));
            EXPECT_EQ(module_->Contacts->GetAsInteger("Folder"), into);
        }
        EXPECT_EQ(int(window_->ContactGrid->Cells.size()), model().Count());
        // Only after the first round is a row left to select; after the second the list is empty.
        if (!cards)
            selectRows({0});
    }
    EXPECT_EQ(model().Count(), 0);
    EXPECT_EQ(node(into)->Data()->NumOfItems, 3);
}

TEST_F(ContactsForm, TheCommentsEditorFollowsTheEditRight)
{
    TContactsForm* window = open();
    ASSERT_NE(window->CommentsEditor, nullptr);
    EXPECT_EQ(window->CommentsEditor->parentWidget(), window->PanelTabs[1]);
    EXPECT_EQ(window->CommentsEditor->EditorFormat, 0);
    ASSERT_NE(window->GetCommentsEditor(), nullptr);
    EXPECT_FALSE(window->GetCommentsEditor()->isReadOnly());
    EXPECT_TRUE(window->CommentsEditor->ExSplitter3->Shrunken());
    // isVisibleTo asks whether the widget would show if the editor did, so the answer does not
    // depend on which tab is in front.
    EXPECT_FALSE(window->CommentsEditor->RVRuler1->isVisibleTo(window->CommentsEditor));
    EXPECT_TRUE(window->CommentsEditor->RVEDockTop->isVisibleTo(window->CommentsEditor));

    // Right 35 is refused before the second window is opened, and that window must come up
    // read-only and without its tools.
    users::RefusePermission(module_->CurrentUser.Permissions, 35);
    TContactsForm* reader = open();
    EXPECT_TRUE(reader->GetCommentsEditor()->isReadOnly());
    EXPECT_FALSE(reader->CommentsEditor->RVEDockTop->isVisibleTo(reader->CommentsEditor));
    EXPECT_FALSE(reader->CommentsEditor->PanelRichTools->isVisibleTo(reader->CommentsEditor));
}

TEST_F(ContactsForm, RelatedLinksOfTheCurrentContactAndLinkTo)
{
    const int friends = folder(topFolder(), "Friends");
    const int ann = contact(friends, QStringLiteral("Ann"));
    const int bob = contact(friends, QStringLiteral("Bob"));
    const int cat = contact(friends, QStringLiteral("Cat"));
    ASSERT_TRUE(module_->AddLinkRecord(ltContact, ann, bob, ltContact));
    TContactsForm* window = open();
    show(friends);
    window->RecordTabs->SetTabIndex(2);
    QApplication::processEvents();
    // Row 0 is Ann, the first by name. The links tab was brought to the front beforehand, so that
    // selecting her fills the list of links.
    selectRows({0});
    ASSERT_EQ(window->vstContactLinks->HeaderCount(), 1);
    ASSERT_EQ(window->vstContactLinks->RowCount(0), 1);
    EXPECT_EQ(window->vstContactLinks->Row(0, 0)->Title, QStringLiteral("Bob"));

    // "Link to..." links the chosen contact and shows it at once.
    module_->ChooseItemDialog = [cat](Tdm::TChosenItem& Chosen) {
        // Stands in for the item chooser: it fills in what the user would have picked, and
        // returning true means accepted.
        Chosen.Id = cat;
        Chosen.FolderType = 602;
        Chosen.Link = QStringLiteral("contact://%1").arg(cat);
        return true;
    };
    window->UpdateContactActions();
    ASSERT_TRUE(window->actCreateLinkTo->isEnabled());
    window->actCreateLinkTo->trigger();
    QApplication::processEvents();
    EXPECT_EQ(module_->CountLinks(ann, ltContact), 2);
    ASSERT_EQ(window->vstContactLinks->HeaderCount(), 1);
    // Bob and Cat are both contacts, so they share the one header and the new link adds a row
    // beneath it.
    EXPECT_EQ(window->vstContactLinks->RowCount(0), 2);
    module_->ChooseItemDialog = {};
}

}  // namespace
