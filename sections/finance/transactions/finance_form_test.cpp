// The finance window on a real database: the fixed folders of a new
// database, the folder commands and their rights, the list over a fixture
// of ledgers written by SQL (what each ledger lists, several folders, the
// jump bar, the date filter, the groupings, the category, the banking
// strip, the money texts in two locales), the alert colour of a negative
// amount by a pixel probe, the stored item count, the per-type layouts in
// the settings file (read back by Python's configparser), the window as it
// was after a new start, the deletes and the screenshots.
#include "sections/finance/transactions/finance_form_test_support.h"

#include "app/settings/database_state.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/folders/folders.h"
#include "sections/finance/transactions/finance_slice.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTreeView>

namespace {

// Drives the finance window through its actions and setters, then checks the rows, cell texts,
// pixels, settings and stored records that result. A test that needs ledgers writes the SQL
// fixture while the database is closed, opens the module and then the window, and selects folders
// by id. While the module is open, the database is read through its own connection; the external
// tool is used only before opening or after closing. Action states are read after
// UpdateFrameActions, which brings them up to date with the selection.
class FinanceWindow : public FinanceWindowTest {};

// Starts without the fixture, so the folders seen here are the ones that come with a new database.
TEST_F(FinanceWindow, NewDatabaseGetsItsFixedFoldersAndOpensTransactions)
{
    openModule();
    open();
    const TNavNode* focused = window_->NavTree->FocusedNode();
    ASSERT_TRUE(focused && focused->Data());
    EXPECT_EQ(focused->Data()->Name, QStringLiteral("Transactions"));
    EXPECT_EQ(window_->labListGridType->text(), QStringLiteral("General Transactions"));
    EXPECT_EQ(module_->DatabaseState.LastFinanceFolderId, focused->Data()->Id);
    // "Add New Sub Folder" under "Sales": the sales folder type, the general name.
    select(LedgerFolderId(*module_, TLedgerKind::Sales));
    window_->UpdateFrameActions();
    EXPECT_FALSE(window_->actNavAddFolder->isVisible());
    EXPECT_FALSE(window_->actNavRename->isEnabled());
    EXPECT_FALSE(window_->actNavDelete->isEnabled());
    EXPECT_FALSE(window_->actFlagSelectedItem->isEnabled());
    EXPECT_TRUE(window_->actNavMoveUp->isEnabled());
    EXPECT_TRUE(window_->actNavMoveDown->isEnabled());
    window_->actNavAddSubFolder->trigger();
    QApplication::processEvents();
    QString expected;
    // The number is 1 because the new folder is the first one under Sales. The name is worked out
    // separately here and compared with the stored one at the end.
    module_->MakeNewFolderName(TFolderType(kGeneralFolderType), 1, expected);
    window_->UpdateFrameActions();
    EXPECT_TRUE(window_->actNavRename->isEnabled());
    EXPECT_TRUE(window_->actFlagSelectedItem->isEnabled());
    // The fixed ledgers move among their siblings.
    select(LedgerFolderId(*module_, TLedgerKind::Banking));
    window_->UpdateFrameActions();
    ASSERT_TRUE(window_->actNavMoveUp->isEnabled());
    // One step up takes Banking past Purchases only, which gives the order checked below.
    window_->actNavMoveUp->trigger();
    const TNavNode* top = window_->NavTree->FocusedNode()->Parent();
    QStringList order;
    for (int n = 0; n < top->Count(); ++n)
        order << top->ChildAt(n)->Data()->Name;
    EXPECT_EQ(order, (QStringList{"Transactions", "Sales", "Banking", "Purchases", "General"}));
    // The module is closed first because the next two queries are run by the external tool on the
    // database file.
    closeModule();
    // Type 1765, the sub folder added under Sales, is left out here and checked by the query after
    // this one.
    EXPECT_EQ(ztsql("SELECT FolderType, Name, ImageIndex FROM Folders WHERE FolderType <> 1765 ORDER BY id"),
              "FolderType\tName\tImageIndex\n1700\tFinance\t42\n1790\tTransactions\t57\n1760\tSales\t54\n"
              "1770\tPurchases\t55\n1780\tBanking\t56\n1790\tGeneral\t57\n");
    // Parent 3 is Sales, the third folder in id order after Finance and Transactions.
    EXPECT_EQ(ztsql("SELECT Name, ParentId FROM Folders WHERE FolderType = 1765"),
              "Name\tParentId\n" + expected.toStdString() + "\t3\n");
}

// Runs one table of list settings against the fixture, then checks a group's importance and the
// banking ledger's texts.
TEST_F(FinanceWindow, ListsOverTheFixtureAsOneTableOfCases)
{
    ztsql(FinanceFixtureSql());
    openModule();
    open();
    // The fixture does not set the ids of its transactions, so they are read back in id order and
    // the cases refer to rows by their position.
    const QString ids = [&] {
        std::string out = ztsqlOpen("SELECT id FROM FinanceTrans ORDER BY id");
        return QString::fromStdString(out);
    }();
    const QStringList all = ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Six sales rows, four general, one in Cash and two in banking make 13.
    ASSERT_EQ(all.size(), 13);
    const auto id = [&](int n) { return all[n - 1]; };  // the n-th row written
    // Folder is the focused folder and Selected holds further ones added to the selection. Jump 0,
    // Group -1 and Category -1 mean none, and a From or To of 0 leaves that end open. Rows is in
    // the form that rows() returns, with groups as "G:key:count".
    struct Case {
        const char* Name;
        int Folder;
        std::vector<int> Selected;
        int Jump;
        bool Filter;
        double From, To;
        int Group;
        int Category;
        QStringList Rows;
    };
    const double march2 = EncodeDate(2026, 3, 2);
    const std::vector<Case> cases = {
        {"sales headers only", kFixSales, {}, 0, false, 0, 0, -1, -1, {id(1), id(3), id(5)}},
        {"two folders", kFixGeneral, {kFixCash}, 0, false, 0, 0, -1, -1, {id(9), id(7), id(8), id(11), id(10)}},
        {"jump 123", kFixSales, {}, 1, false, 0, 0, -1, -1, {id(1)}},
        {"jump A", kFixSales, {}, 2, false, 0, 0, -1, -1, {id(3)}},
        {"no date passes to", kFixGeneral, {}, 0, true, 0, march2, -1, -1, {id(9), id(7), id(8)}},
        {"no date fails from", kFixGeneral, {}, 0, true, march2, 0, -1, -1, {id(8), id(10)}},
        {"filter ticked off", kFixGeneral, {}, 0, false, march2, march2, -1, -1, {id(9), id(7), id(8), id(10)}},
        {"by contact", kFixGeneral, {}, 0, false, 0, 0, 3, -1,
         {"G::1", id(8), "G:Ann Archer:2", id(7), id(10), "G:Bob Baker:1", id(9)}},
        {"by type", kFixGeneral, {}, 0, false, 0, 0, 20, -1,
         {"G::2", id(8), id(10), "G:Fees:1", id(7), "G:Rent:1", id(9)}},
        {"by flag", kFixGeneral, {}, 0, false, 0, 0, 0, -1, {"G::2", id(8), id(10), "G:Red Flag:2", id(9), id(7)}},
        {"by net", kFixGeneral, {}, 0, false, 0, 0, 7, -1,
         {"G:($5.00):1", id(9), "G:$10.00:2", id(7), id(8), "G:$20.00:1", id(10)}},
        {"category in sales lines", kFixSales, {}, 0, false, 0, 0, -1, 801, {id(5)}},
        {"category in general", kFixGeneral, {}, 0, false, 0, 0, -1, 801, {id(9)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        select(c.Folder);
        // The window is shared by all cases, so the jump bar, category and date filter of the case
        // before are cleared first.
        window_->SetJumpBarIndex(0);
        window_->SetCategory(-1);
        window_->SetDateFilter(false, 0, 0);
        window_->SetGroupColumn(c.Group);
        TNavigatorTree* tree = window_->NavTree;
        for (int folder : c.Selected) {
            // Cash lies under General, so General is expanded before the node is looked up. Select
            // without a clear flag keeps the focused folder selected too.
            tree->SetExpanded(module_->FindNodeById(tree, kFixGeneral), true);
            tree->selectionModel()->select(tree->IndexOf(module_->FindNodeById(tree, folder)),
                                           QItemSelectionModel::Select);
        }
        window_->SetDateFilter(c.Filter, c.From, c.To);
        window_->SetCategory(c.Category);
        window_->SetJumpBarIndex(c.Jump);
        EXPECT_EQ(rows(), c.Rows);
    }
    // A group's importance: the mean of 10 and 25.
    window_->SetJumpBarIndex(0);
    window_->SetCategory(-1);
    window_->SetDateFilter(false, 0, 0);
    window_->SetGroupColumn(7);
    select(kFixGeneral);
    // The text searched for is the group's total with the cell's trailing space, not its key. The
    // $10.00 group adds up to 10 + 10 and so answers to $20.00. The $20.00 group has the same
    // total but comes later, so the key check also shows that the first match is returned.
    const TFinanceListNode* ten = window_->FindGroupNode(7, QStringLiteral("$20.00 "));
    ASSERT_TRUE(ten);
    EXPECT_EQ(ten->GroupKey, QStringLiteral("$10.00"));
    // The mean is 17.5, so the half is dropped, not rounded up.
    EXPECT_EQ(ten->Importance, 17);
    EXPECT_EQ(window_->Model()->CellText(const_cast<TFinanceListNode&>(*ten), 10), QStringLiteral("17% "));
    // The banking ledger: the strip and the running balance, in two locales.
    window_->SetGroupColumn(-1);
    select(kFixBanking);
    EXPECT_EQ(rows(), (QStringList{id(12), id(13)}));
    // Column 27 is the running balance: 100 after the deposit, then 100 - 40 = 60. Column 26 shows
    // the withdrawal itself.
    EXPECT_EQ(cell(id(12).toInt(), 27), QStringLiteral("$100.00 "));
    EXPECT_EQ(cell(id(13).toInt(), 27), QStringLiteral("$60.00 "));
    EXPECT_EQ(cell(id(13).toInt(), 26), QStringLiteral("($40.00) "));
    EXPECT_EQ(window_->StripTexts(),
              (QStringList{"Items 2", "Deposits $100.00", "Withdrawals ($40.00)", "Balance $60.00"}));
    // Only the first four status texts are compared.
    EXPECT_EQ(window_->StatusTexts().mid(0, 4),
              (QStringList{"Items: 2", "Net: $60.00", "Tax: $0.00", "Gross: $60.00"}));
    // The locale is set on the model, and the list is then read again so that the strip and cells
    // are made anew. The negative amount changes from parentheses to a minus sign.
    window_->Model()->Locale = QLocale(QLocale::German, QLocale::Germany);
    window_->ReloadItemList();
    // A no-break space stands between amount and euro sign, so an ordinary space would not compare
    // equal.
    const QString euro = QString::fromUtf8("\u00a0€");
    EXPECT_EQ(window_->StripTexts(), (QStringList{"Items 2", "Deposits 100,00" + euro, "Withdrawals -40,00" + euro,
                                                  "Balance 60,00" + euro}));
    EXPECT_EQ(cell(id(12).toInt(), 27), "100,00" + euro + " ");
    EXPECT_EQ(cell(id(13).toInt(), 27), "60,00" + euro + " ");
}

// Looks for the colour in the drawn pixels of one cell, first unselected and then selected.
TEST_F(FinanceWindow, NegativeAmountsAreDrawnInTheAlertColourUnlessSelected)
{
    ztsql(FinanceFixtureSql());
    openModule();
    open();
    select(kFixGeneral);
    TFinanceListNode* refund = nullptr;
    for (TFinanceListNode* node : window_->Model()->NodesInOrder())
        if (node->Description == QStringLiteral("Refund"))
            refund = node;
    ASSERT_TRUE(refund);
    const QModelIndex net = window_->Model()->IndexOf(refund, 7);
    window_->List->selectionModel()->clearSelection();
    // NoUpdate moves the current row away from the refund, which is listed first, without
    // selecting anything.
    window_->List->selectionModel()->setCurrentIndex(window_->Model()->index(3, 0), QItemSelectionModel::NoUpdate);
    // Waiting events are handled before the grab so that the picture shows the latest selection,
    // and the cell's rectangle is worked out anew each time.
    const auto cellPixels = [&] {
        QApplication::processEvents();
        const QRect rect = window_->List->visualRect(net);
        return window_->List->viewport()->grab(rect).toImage();
    };
    const auto count = [](const QImage& Image, const std::function<bool(QColor)>& Test) {
        int n = 0;
        for (int y = 0; y < Image.height(); ++y)
            for (int x = 0; x < Image.width(); ++x)
                n += Test(Image.pixelColor(x, y)) ? 1 : 0;
        return n;
    };
    // Only strong red counts: (200, 40, 40) does, while a pale edge pixel such as (255, 150, 150)
    // does not.
    const auto red = [](QColor c) { return c.red() > 180 && c.green() < 90 && c.blue() < 90; };
    const QImage plain = cellPixels();
    EXPECT_GT(count(plain, red), 5);
    window_->List->selectionModel()->select(net, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const QPalette palette = window_->List->palette();
    // Both palette groups are accepted below, because the test does not control whether the window
    // is active when it is drawn.
    const QColor active = palette.color(QPalette::Active, QPalette::HighlightedText);
    const QColor inactive = palette.color(QPalette::Inactive, QPalette::HighlightedText);
    const QImage chosen = cellPixels();
    EXPECT_EQ(count(chosen, red), 0);
    // The differences of the three channels are added up. White against (240, 240, 240) gives 45
    // and is near; (235, 235, 235) gives 60 and is not.
    const auto near = [](QColor A, QColor B) {
        return std::abs(A.red() - B.red()) + std::abs(A.green() - B.green()) + std::abs(A.blue() - B.blue()) < 60;
    };
    EXPECT_GT(count(chosen, [&](QColor c) { return near(c, active) || near(c, inactive); }), 5);
}

// Follows NumOfItems of the general folder, id 105, through a date filter and the jump bar.
TEST_F(FinanceWindow, TheStoredCountFollowsOnlyAnUnfilteredList)
{
    ztsql(FinanceFixtureSql());
    openModule();
    // The window opens on the sales ledger, so general is first listed filtered.
    module_->DatabaseState.LastFinanceFolderId = kFixSales;
    open();
    const auto stored = [&] { return ztsqlOpen("SELECT NumOfItems FROM Folders WHERE id = 105"); };
    EXPECT_EQ(stored(), "0\n");
    // The filter is set while Sales is shown and still applies after the switch to General, where
    // only G4, dated 5 March, passes.
    window_->SetDateFilter(true, EncodeDate(2026, 3, 5), 0);
    select(kFixGeneral);
    EXPECT_EQ(window_->Model()->RowsLoaded(), 1);
    EXPECT_EQ(stored(), "0\n");
    window_->SetDateFilter(false, 0, 0);
    // Removing the filter lists all four rows, and only then is the count stored.
    EXPECT_EQ(stored(), "4\n");
    window_->SetJumpBarIndex(8);  // "G"
    // Every reference in General begins with G, so this jump hides nothing; the next one empties
    // the list and must leave the stored 4 alone.
    EXPECT_EQ(window_->Model()->RowsLoaded(), 4);
    window_->SetJumpBarIndex(9);  // "H": nothing listed
    EXPECT_EQ(window_->Model()->RowsLoaded(), 0);
    EXPECT_EQ(stored(), "4\n");
}

// A layout here is the group column, the column widths and the hidden columns, kept under the type
// number of the ledger.
TEST_F(FinanceWindow, LayoutsArePerLedgerTypeAndSurviveANewStart)
{
    ztsql(FinanceFixtureSql());
    {
        // The block ends the registry object before the module opens. The tab index 7 written here
        // must not be taken up: the window still starts on tab 0.
        TvelmRegistry registry(MainSettingsFile());
        ASSERT_TRUE(registry.OpenKey(QStringLiteral("Finance"), true));
        registry.WriteInteger(QStringLiteral("RecordTabs.index"), 7);
        registry.UpdateFile();
    }
    openModule();
    open();
    EXPECT_EQ(window_->RecordTabs->TabIndex(), 0);
    select(kFixGeneral);
    window_->SetGroupColumn(3);
    window_->List->header()->resizeSection(4, 222);
    select(kFixSales);
    // Sales had no layout of its own: it keeps what general left, then its own.
    EXPECT_EQ(window_->GroupColumn(), 3);
    window_->SetGroupColumn(1);
    window_->List->setColumnHidden(28, true);
    select(kFixGeneral);
    // Going back to General must bring back its own grouping and leave column 28 shown, although
    // Sales has just hidden it.
    EXPECT_EQ(window_->GroupColumn(), 3);
    EXPECT_FALSE(window_->List->isColumnHidden(28));
    select(kFixSales);
    EXPECT_EQ(window_->GroupColumn(), 1);
    EXPECT_TRUE(window_->List->isColumnHidden(28));
    // Python reads the per-type keys.
    const ProgramResult python = RunProgram(
        {"/usr/bin/python3", "-c",
         "import configparser,sys\nc=configparser.RawConfigParser(strict=False)\nc.optionxform=str\n"
         "c.read(sys.argv[1], encoding='utf-8')\nf=c['Finance']\n"
         "print(f['1790.groupbycolumn'], f['1760.groupbycolumn'], f['1790.vstFinanceList.ListViewColWid.4'],"
         " f['1760.vstFinanceList.ListViewColVis.28'], f['1790.vstFinanceList.ListViewColVis.28'])",
         MainSettingsFile().toStdString()});
    EXPECT_EQ(python.output, "3 1 222 0 1\n");
    // A new start shows the same ledger, layout and grouping.
    closeWindow();
    // The state is saved while the module is still open, after the window has closed, so that the
    // next start can return to Sales.
    module_->SaveDatabaseState(module_->EngineDatabaseFileName());
    closeModule();
    openModule();
    open();
    const TNavNode* focused = window_->NavTree->FocusedNode();
    ASSERT_TRUE(focused && focused->Data());
    EXPECT_EQ(focused->Data()->Id, int(kFixSales));
    EXPECT_EQ(window_->GroupColumn(), 1);
    EXPECT_TRUE(window_->List->isColumnHidden(28));
    // Column 1 is the reference, so the first row is the group of 123-A with its single header.
    EXPECT_EQ(rows().front(), QStringLiteral("G:123-A:1"));
}

// Adds Coins with two transactions under Cash and an empty folder Spare under General, which makes
// 15 transactions in all.
TEST_F(FinanceWindow, DeletingALedgerRemovesItsSubFoldersAndEveryTransaction)
{
    ztsql(FinanceFixtureSql() +
          "INSERT INTO Folders (id, ParentId, FolderType, Name, ImageIndex) VALUES (107, 106, 1730, 'Coins', 44);"
          "INSERT INTO Folders (id, ParentId, FolderType, Name, ImageIndex) VALUES (108, 105, 1730, 'Spare', 44);"
          "INSERT INTO FinanceTrans (FolderId, TransactionRef, NetAmount) VALUES (107, 'S1', 1);"
          "INSERT INTO FinanceTrans (FolderId, TransactionRef, NetAmount) VALUES (107, 'S2', 2);");
    openModule();
    QStringList asked;
    int silence = 0;
    // Answers yes to each question and notes its text. The box is ticked only once silence is set
    // and the dialog shows it.
    TScopedDynaMessPresenter answers([&](TteDynaMess& Dialog) {
        asked << Dialog.MessageLabel->text();
        if (silence > 0 && !Dialog.cbdaa->isHidden())
            Dialog.cbdaa->setChecked(true);
        return int(mrYesSlot);
    });
    open();
    select(kFixCash);
    window_->NavTree->SetExpanded(window_->NavTree->FocusedNode(), false);
    // The node's children are loaded: then Delete is off until they go.
    window_->UpdateFrameActions();
    if (!window_->actNavDelete->isEnabled()) {
        // The node is taken out of the tree only. The folder stays in the database, as the
        // question about sub folders shows afterwards.
        window_->NavTree->Model()->RemoveNode(module_->FindNodeById(window_->NavTree, 107));
        window_->UpdateFrameActions();
    }
    ASSERT_TRUE(window_->actNavDelete->isEnabled());
    window_->actNavDelete->trigger();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0], QStringLiteral("This folder contains sub-folder. Deleting this folder will also remove the "
                                       "sub-folders. Are you sure you want to continue?"));
    // The count covers Cash's own record and not the two in Coins.
    EXPECT_TRUE(asked[1].startsWith(QStringLiteral("Cash (Contains 1 record)")));
    EXPECT_EQ(ztsqlOpen("SELECT COUNT(*) FROM Folders WHERE id IN (106, 107)"), "0\n");
    EXPECT_EQ(ztsqlOpen("SELECT COUNT(*) FROM FinanceTrans WHERE FolderId IN (106, 107)"), "0\n");
    // One record from Cash and two from Coins are gone: 15 - 3 = 12.
    EXPECT_EQ(ztsqlOpen("SELECT COUNT(*) FROM FinanceTrans"), "12\n");
    // "Don't show this again." ticked: the next delete asks nothing.
    select(108);
    silence = 1;
    asked.clear();
    window_->actNavDelete->trigger();
    // The question in which the box is ticked is still asked; the option it turns off counts from
    // the next delete.
    EXPECT_EQ(asked.size(), 1);
    EXPECT_FALSE(module_->Options.ConfirmDeleteItem);
    module_->AddFolder(kFixGeneral, TFolderType(kGeneralFolderType), QString(), 1, 0, 44, QStringLiteral("Third"));
    window_->RefreshNavigatorTree();
    // Looking up by type is enough here, since the earlier general folders are deleted and "Third"
    // is the only one left.
    select(module_->GetFolderIdByType(TFolderType(kGeneralFolderType)));
    asked.clear();
    window_->UpdateFrameActions();
    window_->actNavDelete->trigger();
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(ztsqlOpen("SELECT COUNT(*) FROM Folders WHERE FolderType = 1730"), "0\n");
    // Without permission 106 Delete is off, and running it changes nothing.
    module_->AddFolder(kFixGeneral, TFolderType(kGeneralFolderType), QString(), 1, 0, 44, QStringLiteral("Kept"));
    window_->RefreshNavigatorTree();
    select(module_->GetFolderIdByType(TFolderType(kGeneralFolderType)));
    // This also takes away the administrator flag, so that the listed permissions decide.
    restrictTo({104, 105});
    window_->UpdateFrameActions();
    EXPECT_FALSE(window_->actNavDelete->isEnabled());
    // The method is called directly, past the disabled action, and no confirmation would stop it
    // now, so it has to refuse by itself.
    window_->DeleteFinanceFolder();
    EXPECT_EQ(ztsqlOpen("SELECT COUNT(*) FROM Folders WHERE FolderType = 1730"), "1\n");
}

// Saves two pictures and checks a few values, so that they are known to show the intended lists.
TEST_F(FinanceWindow, Screenshots)
{
    ztsql(FinanceFixtureSql());
    openModule();
    open();
    QDir().mkpath(QStringLiteral(ZT_BINARY_DIR "/screenshots"));
    window_->SetGroupColumn(3);
    window_->ExpandAllGroups();
    select(kFixSales);
    window_->List->expandAll();
    QApplication::processEvents();
    // Two contact groups, Ann Archer with two orders and Bob Baker with one, make five rows. Sales
    // has no layout of its own yet and keeps the grouping set before.
    EXPECT_EQ(rows().size(), 5);
    EXPECT_TRUE(window_->grab().save(QStringLiteral(ZT_BINARY_DIR "/screenshots/finance-sales-grouped.png")));
    window_->SetGroupColumn(-1);
    select(kFixBanking);
    EXPECT_EQ(window_->StripTexts().last(), QStringLiteral("Balance $60.00"));
    EXPECT_TRUE(window_->grab().save(QStringLiteral(ZT_BINARY_DIR "/screenshots/finance-banking.png")));
}

// The groups are collapsed before the search, so a hit inside one has to open it.
TEST_F(FinanceWindow, QuickSearchReachesRowsInsideGroupsAndRefreshKeepsTheTree)
{
    ztsql(FinanceFixtureSql());
    openModule();
    open();
    select(kFixGeneral);
    window_->SetGroupColumn(3);
    window_->CollapseAllGroups();
    EXPECT_EQ(window_->QuickSearchField(), 1);
    window_->edQuickSearchTerm->setText(QStringLiteral("G4"));
    window_->QuickSearch(false);
    // Tells an empty focus and a group row apart from a transaction, so a failure shows where the
    // search stopped.
    const auto focused = [&] {
        const TFinanceListNode* node = window_->Model()->NodeOf(window_->List->currentIndex());
        return !node ? QStringLiteral("<none>") : node->IsGroup() ? QStringLiteral("<group>") : node->TransactionRef;
    };
    // G4 lies in the collapsed group of Ann Archer, after G1.
    EXPECT_EQ(focused(), QStringLiteral("G4"));
    EXPECT_TRUE(window_->List->isExpanded(window_->List->currentIndex().parent()));
    window_->edQuickSearchTerm->setText(QStringLiteral("G"));
    // With true the search goes on from the current row. From the top, "G" would stop at G2, in
    // the group without a contact.
    window_->QuickSearch(true);
    // Past the group row of Bob Baker, which does not show a reference.
    EXPECT_EQ(focused(), QStringLiteral("G3"));
    // The navigator read again keeps its open folders and its selection.
    select(kFixCash);
    window_->RefreshNavigatorTree();
    const TNavNode* node = window_->NavTree->FocusedNode();
    ASSERT_TRUE(node && node->Data());
    EXPECT_EQ(node->Data()->Id, int(kFixCash));
    // Cash was selected below General, so General has to be open again after the tree is rebuilt.
    EXPECT_TRUE(window_->NavTree->IsExpanded(module_->FindNodeById(window_->NavTree, kFixGeneral)));
}

// The program's common commands and those of the section must share one View menu.
TEST_F(FinanceWindow, TheMenuBarShowsOneViewMenuWithTheCommonAndTheSectionsCommands)
{
    openModule();
    open();
    QStringList titles;
    QMenu* view = nullptr;
    for (QAction* entry : window_->tbMainMenu()->actions()) {
        titles << entry->text();
        if (entry->text() == QStringLiteral("&View"))
            view = entry->menu();
    }
    // The titles are added to the message, so a failure shows the whole menu bar.
    EXPECT_EQ(titles.count(QStringLiteral("&View")), 1) << titles.join(QStringLiteral(", ")).toStdString();
    ASSERT_TRUE(view);
    QStringList items;
    for (QAction* item : view->actions())
        items << item->text();
    EXPECT_TRUE(items.contains(QStringLiteral("Set Theme To..."))) << items.join(QStringLiteral(", ")).toStdString();
    // These two belong to the finance window itself, while the theme entry above is a common
    // command.
    EXPECT_TRUE(view->actions().contains(window_->actShowNavigatorTree));
    EXPECT_TRUE(view->actions().contains(window_->actTogglePanel_Details));
    closeModule();
}

}  // namespace
