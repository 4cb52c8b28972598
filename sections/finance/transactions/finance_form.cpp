// The finance window (see finance_form.h).
#include "sections/finance/transactions/finance_form.h"
#include "sections/finance/transactions/finance_trans_editor_bank_form.h"
#include "sections/finance/transactions/finance_trans_editor_form.h"
#include "sections/finance/transactions/finance_trans_editor_general_form.h"

#include "app/datamodule/dm.h"
#include "app/folders/folder_types.h"
#include "app/folders/nav_node_data.h"
#include "app/links/related_links_list.h"
#include "app/navigator/item_roles.h"
#include "app/navigator/locate.h"
#include "app/navigator/navigator_tree.h"
#include "app/sections/window_helpers.h"
#include "app/settings/database_state.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/panel.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/controls/splitter.h"
#include "foundation/controls/tabset/tabset.h"
#include "base/datetime/datetime.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/winutils/tree_nodes.h"
#include "foundation/folders/folders.h"
#include "sections/finance/frame/rating_bands.h"
#include "sections/finance/spreadsheets/spreadsheet_pane.h"
#include "sections/finance/transactions/finance_folder_commands.h"
#include "sections/finance/transactions/finance_list_delegate.h"
#include "sections/finance/transactions/finance_list_model.h"
#include "sections/finance/transactions/finance_settings.h"
#include "sections/finance/transactions/finance_slice.h"
#include "sections/finance/transactions/transaction_lines.h"
#include "sections/finance/transactions/transaction_statement.h"
#include "sections/notes/editor/note_edit_form.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QStackedLayout>
#include <QStatusBar>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>

namespace {

// Runs the finance window: a folder navigator, the transaction list or spreadsheet page of the
// chosen folder, and the details. When another folder is chosen, NavigatorNodeChanging stores the
// workbook and layout being left; NavigatorNodeChanged then makes the folder current, loads its
// type's layout and calls OpenFolder, which loads a workbook or goes on to LoadTransactionList.
// Date, category and grouping changes set their state and reload the list. The constructor builds
// the widgets before it reads settings, because the settings are applied to them. The shared data
// module dm can be null, hence the many tests.
constexpr int kFinanceSection = 12;
// Day 0 of the TDateTime count, used as the empty state of a date box: dateOfEdit turns it into 0,
// and setEditDate shows it for values up to 1.
const QDate kNoDate(1899, 12, 30);

// Null while there is no module or no connection, which callers take as nothing to read. The
// database stays owned by dm.
TVelmDB* financeDb() { return dm && dm->Zentv && dm->Connected() ? dm->Zentv.get() : nullptr; }

bool financeOpen() { return dm && dm->FinanceTrans && dm->FinanceTrans->GetActive(); }

bool foldersOpen() { return dm && dm->Folders && dm->Folders->GetActive(); }

bool userMay(int Right) { return dm && dm->HasPermission(Right); }

double dateOfEdit(const QDateEdit* Edit)
{
    const QDate date = Edit->date();
    return date <= kNoDate ? 0 : EncodeDate(date.year(), date.month(), date.day());
}

// Values up to 1 empty the box, and a time of day is dropped: 2.5 shows as 1 January 1900, while 1
// leaves the box blank.
void setEditDate(QDateEdit* Edit, double Value)
{
    if (Value <= 1) {
        Edit->setDate(kNoDate);
        return;
    }
    const DateParts parts = DecodeDate(Value);
    Edit->setDate(QDate(parts.year, parts.month, parts.day));
}

// One row of the statement's result.
std::unique_ptr<TFinanceListNode> readTransaction(const TVelmDBQuery& Query)
{
    // Reads the query's current record without moving it, so the columns named below must be among
    // those the statement selects. FlagImageIndex is not set here; LoadTransactionList fills it
    // for rows with a flag.
    auto row = std::make_unique<TFinanceListNode>();
    row->Id = Query.GetAsInteger("id");
    row->FolderId = Query.GetAsInteger("FolderId");
    row->FinanceType = Query.GetAsInteger("FinanceType");
    row->TransLineNum = Query.GetAsInteger("TransLineNum");
    row->FlagId = Query.GetAsInteger("flag01");
    row->ResourceId = Query.GetAsInteger("ResourceId");
    row->ContactId = Query.GetAsInteger("ContactId");
    row->Description = Query.GetAsWideString("Description");
    row->ItemReference = Query.GetAsWideString("ItemReference");
    row->TransType = Query.GetAsInteger("TransType");
    row->Gross = Query.GetAsFloat("GrossAmount");
    row->Tax = Query.GetAsFloat("TaxAmount");
    row->Net = Query.GetAsFloat("NetAmount");
    row->TransDate = Query.GetAsDateTime("TransDate");
    row->TransactionRef = Query.GetAsWideString("TransactionRef");
    // The three name lists run in step: index n of each fills slot n of the row's matching array.
    static const char* const texts[] = {"CustomText1", "CustomText2", "CustomText3"};
    static const char* const dates[] = {"CustomDate1", "CustomDate2", "CustomDate3"};
    static const char* const amounts[] = {"CustomAmount1", "CustomAmount2", "CustomAmount3"};
    for (std::size_t n = 0; n < 3; ++n) {
        row->CustomText[n] = Query.GetAsWideString(texts[n]);
        row->CustomDate[n] = Query.GetAsDateTime(dates[n]);
        row->CustomAmount[n] = Query.GetAsFloat(amounts[n]);
    }
    row->Quantity = Query.GetAsFloat("Quantity");
    row->BackColor = Query.GetAsInteger("BackColor");
    row->Importance = Query.GetAsInteger("Importance");
    row->TransCategory = Query.GetAsInteger("TransCategory");
    return row;
}

// Owner owns the action and also lists it among its own actions, where a shortcut works even if no
// menu or toolbar shows it.
QAction* financeAction(QWidget* Owner, const char* Name, const QString& Caption)
{
    auto* action = new QAction(Caption, Owner);
    action->setObjectName(QString::fromLatin1(Name));
    Owner->addAction(action);
    return action;
}

}  // namespace

// Called in the constructor's initialiser list, before the members exist, so it must not use any.
// Later calls fetch the settings section and the expanded nodes key from it again; changing those
// strings would cut the window off from values already stored under them.
TItemSectionInstance TFinanceForm::FinanceInstance()
{
    TItemSectionInstance i;
    i.SectionCode = kFinanceSection;
    i.Caption = QStringLiteral("Velm Zentavo  - Finance");
    i.Word = QStringLiteral("Finance");
    i.ItemWord = QStringLiteral("Transaction");
    i.Settings.Section = QStringLiteral("Finance");
    i.Settings.ListPrefix = QStringLiteral("vstFinanceList");
    i.Settings.LinksPrefix = QStringLiteral("vstFinanceLinks");
    i.Settings.NavSplitter = QStringLiteral("SplitterFinance");
    i.Settings.NavPanel = QStringLiteral("PanelFinanceNav");
    i.Settings.DetSplitter = QStringLiteral("SplitterFinanceDet");
    i.Settings.DetPanel = QStringLiteral("PanelFinanceDet");
    i.Settings.GridPrefix = QStringLiteral("CardView");
    i.Settings.WritesPlacement = false;
    i.TreeName = QStringLiteral("vstFinanceTree");
    i.ListName = QStringLiteral("vstFinanceList");
    i.JumpBarName = QStringLiteral("TransactionJumpBar");
    i.DetailsName = QStringLiteral("rveFinanceDet");
    i.LinksName = QStringLiteral("vstFinanceLinks");
    i.TopFolderType = kFinanceTopFolderType;
    i.FolderType = kGeneralFolderType;
    i.ItemTable = QStringLiteral("FinanceTrans");
    i.ExpandedNodesKey = QStringLiteral("FinanceTreeExpandedNodes");
    i.HasTogglePanels = true;
    i.AddRight = kRightAddFinanceFolders;
    i.EditRight = kRightEditFinanceFolders;
    i.DeleteRight = kRightDeleteLedgerFolders;
    i.DeleteWording = TFolderDeleteWording::FolderAndRecords;
    i.RecordTabCaptions = {QStringLiteral("Transaction &Details"), QStringLiteral("&Transactions"),
                           QStringLiteral("&Comments"), QStringLiteral("All &Related Links")};
    // This and ItemTableObject name members rather than objects, so the current dm can be supplied
    // at the moment of use.
    i.CurrentFolder = &TDatabaseStateOptions::LastFinanceFolderId;
    i.ItemTableObject = &Tdm::FinanceTrans;
    i.HasQuickSearch = true;
    i.HasFolderFlags = true;
    i.LinkItemType = 81000;
    return i;
}

// Can run without dm or a connection: the model then gets no lookups and FQuery stays empty until
// LoadTransactionList creates it.
TFinanceForm::TFinanceForm(QWidget* Owner) : TItemSectionForm(FinanceInstance(), Owner)
{
    if (TVelmDB* db = financeDb())
        FQuery = std::make_unique<TVelmDBQuery>(db);
    FModel = new TFinanceListModel(this);
    if (dm) {
        TFinanceLookups& lookups = FModel->Lookups;
        lookups.FlagName = [](int Id) {
            // The lookups test dm again when they run, because the model keeps them long after the
            // check around this block.
            QString name;
            if (dm)
                dm->GetFlagName(Id, false, name);
            return name;
        };
        lookups.FlagImage = [](int Id) { return dm ? dm->GetFlagImageIndex(Id) : -1; };
        lookups.FlagIcon = [](int Index) {
            return dm && Index >= 0 && Index < dm->ImageListFlagMarkers->Count() ? dm->ImageListFlagMarkers->Icon(Index)
                                                                                 : QIcon();
        };
        // A name is located once per id and list: rows of one contact share it.
        lookups.ResourceName = [this](int Id) {
            // Locate moves the shared Resources table to the row it finds. A closed table or a
            // missing row gives an empty name, which is cached like any other.
            return cachedName(FResourceNames, Id, [](int Key) {
                if (!dm || !dm->Resources || !dm->Resources->GetActive() ||
                    !dm->Resources->Locate("id", TVariant::FromInteger(Key)))
                    return QString();
                return dm->Resources->GetAsWideString("Caption");
            });
        };
        lookups.ContactName = [this](int Id) {
            return cachedName(FContactNames, Id, [](int Key) {
                if (!dm || !dm->Contacts || !dm->Contacts->GetActive() ||
                    !dm->Contacts->Locate("id", TVariant::FromInteger(Key)))
                    return QString();
                return dm->Contacts->GetAsWideString("FileAs");
            });
        };
        lookups.TypeName = [](int Id) {
            QString name;
            if (dm)
                dm->GetTypeName(dm->FinanceTransTypes.get(), Id, name, false);
            return name;
        };
    }
    SetListModel(FModel);
    // The quick search looks in the reference until the user chooses.
    ChooseQuickSearchField(1);
    List->setItemDelegate(new TFinanceListDelegate(List, FModel, [](int Importance) {
        return dm ? ToQColor(RatingBandColor(dm->Options, Importance)) : QColor(Qt::gray);
    }));
    List->setAllColumnsShowFocus(true);
    List->setExpandsOnDoubleClick(true);
    // Built-in widths and visibility. LoadListLayout captures what is on screen before it reads,
    // so these remain for a ledger type with nothing stored.
    for (int column = 0; column < kFinanceColumnCount; ++column) {
        List->header()->resizeSection(column, FinanceColumnInfo(column).Width);
        List->setColumnHidden(column, !FinanceColumnInfo(column).Visible);
    }
    // The date is the list's sort until a layout says otherwise.
    SortList(5, true);
    PanelItems->setObjectName(QStringLiteral("PanelTrans"));
    DetailsView->setOpenExternalLinks(false);
    // Links in the details go to dm->OpenLink, and external ones are not opened by the view
    // itself.
    connect(DetailsView, &QTextBrowser::anchorClicked, this, [](const QUrl& Link) {
        if (dm)
            dm->OpenLink(Link.toString(), false);
    });
    const QString cards = ProgramFolder() + QStringLiteral("/System/PreviewCards/Finance/");
    PreviewCardPaths = {cards + QStringLiteral("TransactionDetails.html"),
                        cards + QStringLiteral("TransactionDetailsSales.html"),
                        cards + QStringLiteral("TransactionDetailsPurchase.html"),
                        cards + QStringLiteral("TransactionDetailsBanking.html"),
                        cards + QStringLiteral("SpreadSheetDetails.html")};
    // The order of these calls matters. buildViewCommands needs pmGroupBy and tbTransFilter from
    // buildFilterToolbar, and LoadWindowSettings and LoadListLayout need the lists and actions
    // built here to apply stored values to.
    buildFinanceParts();
    buildRecordCard();
    buildFilterToolbar();
    buildViewCommands();
    buildTransactionCommands();
    rewireFolderCommands();
    buildSpreadsheetPane();
    LoadWindowSettings();
    InitNavigatorTree();
    // The layout of the type open when the window was last closed.
    LoadListLayout();
}

TFinanceForm::~TFinanceForm() = default;

// ---- Building

void TFinanceForm::buildFinanceParts()
{
    auto* items = qobject_cast<QBoxLayout*>(PanelItems->layout());
    labListGridType = new QLabel(PanelItems);
    labListGridType->setObjectName(QStringLiteral("labListGridType"));
    QFont bold = labListGridType->font();
    bold.setBold(true);
    labListGridType->setFont(bold);
    labListGridType->setContentsMargins(4, 2, 4, 2);
    PanelTotals = new QWidget(PanelItems);
    PanelTotals->setObjectName(QStringLiteral("PanelTotals"));
    PanelTotals->setAutoFillBackground(true);
    auto* strip = new QHBoxLayout(PanelTotals);
    strip->setContentsMargins(6, 2, 6, 2);
    // Slot 0 shows the item count. Slots 1 to 3 show the ledger's three totals, whose captions
    // LoadTransactionList changes with the kind of ledger.
    for (std::size_t n = 0; n < StripCaptions.size(); ++n) {
        StripCaptions[n] = new QLabel(PanelTotals);
        StripCaptions[n]->setObjectName(QStringLiteral("labStripCaption%1").arg(n));
        StripValues[n] = new QLabel(PanelTotals);
        StripValues[n]->setObjectName(QStringLiteral("labStripValue%1").arg(n));
        StripValues[n]->setFont(bold);
        strip->addWidget(StripCaptions[n]);
        strip->addWidget(StripValues[n]);
        strip->addSpacing(18);
    }
    strip->addStretch(1);
    if (items) {
        // The list's caption above it, the totals below it and the jump bar
        // at the bottom.
        items->insertWidget(items->indexOf(PanelCards), labListGridType);
        // Positions are asked for anew at each step, since the insert before has shifted them. The
        // jump bar is already in the layout, so it is taken out and put back below the totals.
        items->insertWidget(items->indexOf(PanelCards) + 1, PanelTotals);
        items->removeWidget(JumpBar);
        items->insertWidget(items->indexOf(PanelTotals) + 1, JumpBar);
    }
    // The spreadsheet page beside the list.
    PanelSpreadSheet = new QWidget(PanelCards);
    PanelSpreadSheet->setObjectName(QStringLiteral("PanelSpreadSheet"));
    // The page joins the list's stacked layout, which shows one widget at a time;
    // showSpreadSheetPage chooses which.
    if (auto* stack = qobject_cast<QStackedLayout*>(PanelCards->layout()))
        stack->addWidget(PanelSpreadSheet);
    // Status bar totals.
    static const char* const names[] = {"labTotalItems", "labTotalNet", "labTotalTax", "labTotalGross",
                                        "labTotalAmount1", "labTotalAmount2", "labTotalAmount3"};
    // The order of the names has to match the list of texts in UpdateTotals, which fills the
    // labels by index.
    for (std::size_t n = 0; n < StatusLabels.size(); ++n) {
        StatusLabels[n] = new QLabel(tbStatusBar());
        StatusLabels[n]->setObjectName(QString::fromLatin1(names[n]));
        tbStatusBar()->addWidget(StatusLabels[n]);
    }
    // The lines list of the record card's fourth page and the comments editor.
    auto* lines = new QWidget(this);
    lines->setObjectName(QStringLiteral("PanelTab4"));
    auto* linesLayout = new QVBoxLayout(lines);
    linesLayout->setContentsMargins(0, 0, 0, 0);
    vstTrans = new QTreeView(lines);
    vstTrans->setObjectName(QStringLiteral("vstTrans"));
    vstTrans->setRootIsDecorated(false);
    linesLayout->addWidget(vstTrans);
    AddRecordPage(lines);
    if (PanelTabs.size() > 1)
        CommentsEditor = EmbedSectionCommentsEditor(PanelTabs[1], false);
    // Run on the still empty model, so that the labels have their texts before the first folder is
    // opened.
    UpdateTotals();
}

void TFinanceForm::buildFilterToolbar()
{
    tbTransFilter = new QToolBar(this);
    tbTransFilter->setObjectName(QStringLiteral("tbTransFilter"));
    tbTransFilter->setWindowTitle(QStringLiteral("Transactions Filter Toolbar"));
    tbTransFilter->setProperty("Tag", 11);
    if (QWidget* dock = tbList->parentWidget(); dock && dock->layout())
        dock->layout()->addWidget(tbTransFilter);
    tbList->setWindowTitle(QStringLiteral("Finance List Toolbar"));
    tbList->setObjectName(QStringLiteral("tbFinanceList"));
    // Builds a date box with its Clear and Today buttons. Qt shows the special value text when the
    // date equals the minimum, so kNoDate as the minimum makes an empty box look blank. That text
    // is one space because an empty one would switch the feature off. A changed date does not
    // reload the list by itself; that is left to the refresh and filter actions.
    const auto dateBox = [this](const char* Name) {
        auto* edit = new QDateEdit(tbTransFilter);
        edit->setObjectName(QString::fromLatin1(Name));
        edit->setCalendarPopup(true);
        edit->setMinimumDate(kNoDate);
        edit->setSpecialValueText(QStringLiteral(" "));
        edit->setDate(kNoDate);
        tbTransFilter->addWidget(edit);
        QAction* clear = tbTransFilter->addAction(QStringLiteral("x"));
        clear->setToolTip(QStringLiteral("Clear"));
        connect(clear, &QAction::triggered, edit, [edit] { edit->setDate(kNoDate); });
        QAction* today = tbTransFilter->addAction(QStringLiteral("Today"));
        connect(today, &QAction::triggered, edit, [edit] { setEditDate(edit, Today()); });
        return edit;
    };
    tbTransFilter->addWidget(new QLabel(QStringLiteral("From "), tbTransFilter));
    edDateFrom = dateBox("edDateFrom");
    tbTransFilter->addWidget(new QLabel(QStringLiteral(" to "), tbTransFilter));
    edDateTo = dateBox("edDateTo");
    actRefreshList = financeAction(this, "actRefreshList", QStringLiteral("Refresh"));
    connect(actRefreshList, &QAction::triggered, this, [this] { ReloadItemList(); });
    actSwitchOnFilter = financeAction(this, "actSwitchOnFilter", QStringLiteral("Switch On Filter"));
    actSwitchOnFilter->setCheckable(true);
    // triggered comes from a user's click but not from setChecked, so the code that sets the tick
    // itself can do so without causing a second reload.
    connect(actSwitchOnFilter, &QAction::triggered, this, [this] { ReloadItemList(); });
    // Switching the filter off unticks it, so the list shows every date again.
    actSwitchOffFilter = financeAction(this, "actSwitchOffFilter", QStringLiteral("Switch Off Filter"));
    connect(actSwitchOffFilter, &QAction::triggered, this, [this] {
        actSwitchOnFilter->setChecked(false);
        ReloadItemList();
    });
    pmCategory = new QMenu(QStringLiteral("Category"), this);
    pmCategory->setObjectName(QStringLiteral("pmCategory"));
    actCategory = pmCategory->menuAction();
    actCategory->setObjectName(QStringLiteral("actCategory"));
    // The menu is built again each time before it opens, so it shows the categories stored at that
    // moment and ticks the one in force.
    connect(pmCategory, &QMenu::aboutToShow, this, [this] { rebuildCategoryMenu(); });
    pmGroupBy = new QMenu(QStringLiteral("Group Transactions By"), this);
    pmGroupBy->setObjectName(QStringLiteral("pmGroupBy"));
    actGroupBy = pmGroupBy->menuAction();
    actGroupBy->setObjectName(QStringLiteral("actGroupBy"));
    connect(pmGroupBy, &QMenu::aboutToShow, this, [this] { rebuildGroupMenu(); });
    for (QAction* action : {actRefreshList, actSwitchOnFilter, actSwitchOffFilter})
        tbTransFilter->addAction(action);
    for (QMenu* menu : {pmCategory, pmGroupBy}) {
        auto* button = new QToolButton(tbTransFilter);
        button->setText(menu == pmGroupBy ? QStringLiteral("Group By") : menu->title());
        button->setMenu(menu);
        button->setPopupMode(QToolButton::InstantPopup);
        tbTransFilter->addWidget(button);
    }
}

void TFinanceForm::buildViewCommands()
{
    actAlwaysExpandAllGroups = financeAction(this, "actAlwaysExpandAllGroups", QStringLiteral("Always Expand All Groups"));
    actAlwaysExpandAllGroups->setCheckable(true);
    connect(actAlwaysExpandAllGroups, &QAction::triggered, this,
            [this](bool Checked) { SetAlwaysExpandGroups(Checked); });
    actExpandAllGroups = financeAction(this, "actExpandAllGroups", QStringLiteral("Expand All Groups"));
    connect(actExpandAllGroups, &QAction::triggered, this, [this] { ExpandAllGroups(); });
    actCollapseAllGroups = financeAction(this, "actCollapseAllGroups", QStringLiteral("Collapse All Groups"));
    connect(actCollapseAllGroups, &QAction::triggered, this, [this] { CollapseAllGroups(); });
    smView->addSeparator();
    smView->addMenu(pmGroupBy);
    for (QAction* action : {actAlwaysExpandAllGroups, actExpandAllGroups, actCollapseAllGroups})
        smView->addAction(action);
    smView->addSeparator();
    // Some of these bars may not exist in this window, so null entries are passed over below.
    // UpdateOwnActions keeps the ticks in step through FToggles.
    const std::pair<const char*, QWidget*> toggles[] = {
        {"Main Toolbar", tbMain()},
        {"Sections Toolbar", tbSections()},
        {"Status Bar", tbStatusBar()},
        {"Section Header", PanelSectionHeader()},
        {"Navigator Toolbar", tbNavigator},
        {"Transactions List Toolbar", tbList},
        {"Transactions Filter Toolbar", tbTransFilter},
        {"Transactions Quick Search", tbQuickSearch},
        {"Helper Bar", tbLogo()},
    };
    for (const auto& [caption, widget] : toggles) {
        if (!widget)
            continue;
        auto* action = new QAction(QString::fromLatin1(caption), this);
        action->setCheckable(true);
        // isVisibleTo tells whether the widget would show once the window does, whereas isVisible
        // would report each bar as off while the window is hidden. The widget is copied into the
        // capture by name because C++17 does not allow a structured binding to be captured
        // directly.
        connect(action, &QAction::triggered, this, [this, widget = widget] {
            widget->setVisible(!widget->isVisibleTo(this));
            UpdateFrameActions();
        });
        smView->addAction(action);
        FToggles.emplace_back(action, widget);
    }
    // Printing the list.
    QMenu* file = tbMainMenu()->findChild<QMenu*>(QStringLiteral("smFile"));
    if (!file)
        file = tbMainMenu()->addMenu(QStringLiteral("&File"));
    smPrintPreview = new QMenu(QStringLiteral("Print Preview"), this);
    smPrint = new QMenu(QStringLiteral("Print"), this);
    actPrintPreviewList = financeAction(this, "actPrintPreviewList", QStringLiteral("List of Finance"));
    actPrintList = financeAction(this, "actPrintList", QStringLiteral("List of Finance"));
    smPrintPreview->addAction(actPrintPreviewList);
    smPrint->addAction(actPrintList);
    // Print goes before the file menu's first entry and the preview before Print, which gives
    // Print Preview, Print and then the rest. In an empty menu value(0) is null and the insert
    // appends.
    file->insertMenu(file->actions().value(0), smPrint);
    file->insertMenu(smPrint->menuAction(), smPrintPreview);
    connect(actPrintPreviewList, &QAction::triggered, this, [this] {
        if (dm)
            dm->PrintTreeList(List, 0);
    });
    connect(actPrintList, &QAction::triggered, this, [this] {
        if (dm)
            dm->PrintTreeList(List, 1);
    });
    // Bars can also change outside this menu, so the ticks are refreshed whenever it opens.
    connect(smView, &QMenu::aboutToShow, this, [this] { UpdateFrameActions(); });
}

void TFinanceForm::rewireFolderCommands()
{
    // Drops the connections the base form made from these actions to this window; without that a
    // click would run both the general command and the finance one. Add Folder gets no new handler
    // and is hidden instead.
    for (QAction* action : {actNavAddFolder, actNavAddSubFolder, actNavRename, actNavDelete, actNavRefresh})
        disconnect(action, &QAction::triggered, this, nullptr);
    connect(actNavAddSubFolder, &QAction::triggered, this, [this] { AddFinanceSubFolder(); });
    connect(actNavRename, &QAction::triggered, this, [this] { RenameFinanceFolder(); });
    connect(actNavDelete, &QAction::triggered, this, [this] { DeleteFinanceFolder(); });
    connect(actNavRefresh, &QAction::triggered, this, [this] { RefreshNavigatorTree(); });
    actNavAddFolder->setVisible(false);
    actNavAddFolder->setEnabled(false);
}

// ---- Folder state

namespace {

// Gathers what FinanceFolderCommands needs from the tree, the tables and the user's rights. With
// no focused node the folder counts as first and last sibling, so neither move is offered.
TFinanceFolderState folderState(const TNavigatorTree& Tree)
{
    TFinanceFolderState state;
    TNavNode* node = Tree.FocusedNode();
    const TNavNodeData* data = node ? node->Data() : nullptr;
    state.FoldersAvailable = foldersOpen();
    state.Focused = data != nullptr;
    state.FolderType = data ? data->FolderType : 0;
    state.LoadedChildren = node && node->Count() > 0;
    // A top-level node has no parent, so its siblings are counted at the model's root. Of 3
    // siblings the one in row 2 is last, as 2 >= 3 - 1.
    const int siblings = node ? (node->Parent() ? node->Parent()->Count() : Tree.Model()->RootCount()) : 0;
    state.FirstSibling = !node || node->Row() == 0;
    state.LastSibling = !node || node->Row() >= siblings - 1;
    state.MayAdd = userMay(kRightAddFinanceFolders);
    state.MayEdit = userMay(kRightEditFinanceFolders);
    state.MayDeleteLedger = userMay(kRightDeleteLedgerFolders);
    state.MayDeleteSpreadSheet = userMay(kRightDeleteSpreadSheets);
    return state;
}

}  // namespace

// The same two conditions as for the Flag command, but applied to the folder passed in rather than
// the focused one.
bool TFinanceForm::MayFlagFolder(const TNavNodeData& Folder) const
{
    return IsUserLedgerFolderType(Folder.FolderType) && userMay(kRightEditFinanceFolders);
}

void TFinanceForm::AddFinanceSubFolder()
{
    // The rules are asked again instead of relying on the action's state. AddSubFolder also
    // implies an open folder table and a focused node, so dm and node are not null below.
    if (!FinanceFolderCommands(folderState(*NavTree)).AddSubFolder)
        return;
    TNavNode* node = NavTree->FocusedNode();
    // The children are loaded first so that Count covers them all: with 2 present, the default
    // name is asked for number 3.
    NavTree->Model()->LoadChildren(node);
    QString name;
    // Every finance folder takes its default name from the general folders'.
    dm->MakeNewFolderName(TFolderType(kGeneralFolderType), node->Count() + 1, name);
    dm->AddSubFolderNode(NavTree, node, QString(), 0, true, name,
                         TFolderType(NewFinanceSubFolderType(node->Data()->FolderType)));
}

void TFinanceForm::RenameFinanceFolder()
{
    if (!FinanceFolderCommands(folderState(*NavTree)).Rename)
        return;
    // Only opens the in-place editor on the focused node; the name is not stored here.
    NavTree->edit(NavTree->IndexOf(NavTree->FocusedNode()));
}

void TFinanceForm::DeleteFinanceFolder()
{
    if (!dm || EditingInPlace(NavTree) || !FinanceFolderCommands(folderState(*NavTree)).Delete)
        return;
    TNavNode* node = NavTree->FocusedNode();
    const TNavNodeData data = *node->Data();
    NavTree->SetExpanded(node, true);
    // Taken while the node is still in the tree. Removing the node does not shift the row above
    // it, so the index can still be used to move the focus at the end.
    const QModelIndex above = NavTree->indexAbove(NavTree->IndexOf(node));
    const bool spreadsheet = data.FolderType == kSpreadSheetFolderType;
    try {
        if (spreadsheet) {
            // The rules have ruled out child nodes that are loaded; the database also knows
            // sub-folders the tree has not loaded.
            if (dm->FolderHasChildren(data.Id)) {
                DynaMessOK(mkInformation, SpreadSheetDeleteRefusal());
                return;
            }
            if (DynaMessThreeButtons(mkWarning, SpreadSheetDeleteQuestion(data.Name), QString(),
                                     FinanceDeleteButton(data.FolderType), QStringLiteral("Do &Not Delete"),
                                     QStringLiteral("&Cancel")) != mrYesSlot)
                return;
            TBusyCursor busy;
            if (!dm->DeleteFolderAndItems(data.Id, QString())) {
                DynaMessOK(mkError, QStringLiteral("The spreadsheet could not be deleted."));
                return;
            }
            // The workbook on screen went with its folder: nothing is stored
            // for it when the next folder opens.
            if (dm->DatabaseState.CurrentSpreadSheetID == data.Id)
                SpreadsheetPane->SetChanged(false);
        } else {
            // There can be two questions: one about sub-folders, asked only if there are any, and
            // one with the row count, which is tied to the ConfirmDeleteItem option. An answer
            // other than mrYesSlot to either leaves the folder alone.
            if (dm->FolderHasChildren(data.Id) &&
                DynaMessCustom2(mkWarning, SubFolderDeleteQuestion(), QString(), QStringLiteral("Continue to &Delete"),
                                QStringLiteral("&Cancel")) != mrYesSlot)
                return;
            const int rows = dm->CountFolderItems(QStringLiteral("FinanceTrans"), data.Id);
            if (DynaMessCustom2DontShow(dm->Options.ConfirmDeleteItem, mkWarning,
                                        LedgerFolderDeleteQuestion(data.Name, rows), QString(),
                                        FinanceDeleteButton(data.FolderType), QStringLiteral("&Cancel")) != mrYesSlot)
                return;
            TBusyCursor busy;
            if (!DeleteLedgerFolderTree(*dm, data.Id)) {
                DynaMessOK(mkError, QStringLiteral("The folder could not be deleted."));
                return;
            }
        }
    } catch (const std::exception& e) {
        DynaMessOK(mkError, QString::fromLocal8Bit(e.what()));
        return;
    }
    // Reached only after the database has deleted the folder. Each refusal, cancel and failure has
    // returned before this, so the tree does not lose a node that is still stored.
    NavTree->Model()->RemoveNode(node);
    if (TNavNode* target = NavTree->NodeAt(above))
        NavTree->FocusAndSelect(target);
}

// The expanded nodes and the selected id are kept before ShowTopFolderNode builds the tree anew,
// and put back afterwards. The folder is found again by its id, because nodes from the old tree
// cannot be relied on by then.
void TFinanceForm::RefreshNavigatorTree()
{
    if (!dm || !foldersOpen())
        return;
    const TNavNode* focused = NavTree->FocusedNode();
    const int selected = focused && focused->Data() ? focused->Data()->Id : 0;
    dm->SaveTreeExpandedNodes(FinanceInstance().ExpandedNodesKey, NavTree);
    ShowTopFolderNode(QStringLiteral("Finance"), kFinanceTopFolderImage);
    dm->LoadTreeExpandedNodes(FinanceInstance().ExpandedNodesKey, NavTree);
    if (selected > 0)
        dm->LoadAndSelectNodeById(NavTree, selected);
}

// ---- The navigator

void TFinanceForm::InitNavigatorTree()
{
    // Makes sure the fixed folders exist; the tree itself is filled in FirstShow.
    if (dm)
        EnsureFixedFinanceFolders(*dm);
}

// Runs before the change, while loadingFolderType still gives the type of the folder being left.
// SaveListLayout depends on that: after the change it would store the old list's columns under the
// new folder's type.
void TFinanceForm::NavigatorNodeChanging(TNavigatorTree* Tree, TNavNode* Node)
{
    const TNavNodeData* data = Node ? Node->Data() : nullptr;
    // The open workbook is stored before any finance folder opens.
    if (data && IsFinanceFolderType(data->FolderType))
        SaveSpreadsheet();
    if (Tree == NavTree && data && IsLedgerFolderType(data->FolderType))
        SaveListLayout();
}

void TFinanceForm::NavigatorNodeChanged(TNavigatorTree* Tree, TNavNode* Node)
{
    const TNavNodeData* record = Node ? Node->Data() : nullptr;
    if (!record || !dm || !IsFinanceFolderType(record->FolderType))
        return;
    // A copy, since opening the folder may rewrite the node's own record, for instance its item
    // count in correctCount.
    const TNavNodeData data = *record;
    // The order from here on matters. The folder has to be current before LoadListLayout asks for
    // its type, and the layout has to be in place before OpenFolder, because LoadTransactionList
    // groups and sorts by what the layout set.
    dm->DatabaseState.LastFinanceFolderId = data.Id;
    if (IsLedgerFolderType(data.FolderType))
        LoadListLayout();
    OpenFolder(&data);
    // A folder chosen in another tree opens its list but leaves the lines and the preview as they
    // are.
    if (Tree != NavTree)
        return;
    if (data.FolderType == kSpreadSheetFolderType) {
        // The spreadsheet's own card (or links) stays; the lines page has
        // nothing to show for it.
        LinesModel->Clear();
        FinanceRecordTabsChange(RecordTabsTag);
        return;
    }
    // The lines page starts empty for the new folder.
    FillTransactionLines(-1);
    // The current transaction may belong to the folder just left. If it is not in the new list,
    // its preview is cleared.
    const int current = CurrentItemId();
    if (current < 0 || !dm->LocateFinanceTransNode(List, current).isValid())
        ShowTransactionPreview(-1);
    UpdateFrameActions();
}

bool TFinanceForm::IsSpreadsheetFolder() const
{
    return dm && CurrentFinanceFolderType(*dm) == kSpreadSheetFolderType;
}

int TFinanceForm::loadingFolderType() const { return dm ? CurrentFinanceFolderType(*dm) : 0; }

// The totals and the jump bar serve the list only, so on the spreadsheet page the totals are
// hidden and the bar is disabled.
void TFinanceForm::showSpreadSheetPage(bool Show)
{
    auto* stack = qobject_cast<QStackedLayout*>(PanelCards->layout());
    if (stack)
        stack->setCurrentWidget(Show ? PanelSpreadSheet : static_cast<QWidget*>(List));
    PanelTotals->setVisible(!Show);
    JumpBar->setEnabled(!Show);
}

void TFinanceForm::OpenFolder(const TNavNodeData* FolderNode)
{
    QElapsedTimer timer;
    timer.start();
    // Without an open database or transaction table, what is on screen stays.
    if (!financeDb() || !financeOpen() || !FolderNode)
        return;
    if (FolderNode->FolderType == kSpreadSheetFolderType) {
        showSpreadSheetPage(true);
        // The model is emptied and the kind reset, so that no rows of the ledger shown before
        // remain behind the spreadsheet page.
        FModel->Clear();
        FKind = TLedgerKind::None;
        labListGridType->setText(QString());
        if (RecordTabs->TabItems()->Count() > 0)
            RecordTabs->TabItems()->Items(0)->SetCaption(QStringLiteral("Spreadsheet &Details"));
        // A list reload of the open spreadsheet keeps what the user changed.
        if (SpreadsheetPane->LoadedSpreadsheetId() != FolderNode->Id || !SpreadsheetPane->Changed()) {
            LoadSpreadsheet(FolderNode);
            // Cleared after the load, so that filling the sheet does not count as a change by the
            // user.
            SpreadsheetPane->SetChanged(false);
        }
    } else {
        if (RecordTabs->TabItems()->Count() > 0)
            RecordTabs->TabItems()->Items(0)->SetCaption(QStringLiteral("Transaction &Details"));
        LoadTransactionList(FolderNode);
    }
    const QString hint = QStringLiteral("Retrieved items in %1 ms.").arg(timer.elapsed());
    if (QWidget* logo = tbLogo()->findChild<QWidget*>(QStringLiteral("Image1")))
        logo->setToolTip(hint);
}

// ---- The list

void TFinanceForm::LoadTransactionList(const TNavNodeData* FolderNode)
{
    TVelmDB* db = financeDb();
    if (!db || !financeOpen() || !FolderNode)
        return;
    // A copy, so that the steps below do not depend on the caller's node staying in place.
    const TNavNodeData node = *FolderNode;
    labListGridType->setText(QString());
    // Names may have changed since the last list.
    FContactNames.clear();
    FResourceNames.clear();
    // A reload can come here with a spreadsheet folder. OpenFolder handles that type without
    // calling back, so the two do not loop.
    if (node.FolderType == kSpreadSheetFolderType) {
        OpenFolder(&node);
        return;
    }
    if (!IsFinanceFolderType(node.FolderType))
        return;
    FKind = LedgerKindOfFolderType(node.FolderType);
    // A finance folder that is no ledger, such as the top folder, has no kind info; it is
    // captioned Finance and borrows the general ledger's total labels.
    const TLedgerKindInfo* info = LedgerKindInfo(FKind);
    const TLedgerKindInfo* labels = info ? info : LedgerKindInfo(TLedgerKind::General);
    labListGridType->setText(info ? QString::fromLatin1(info->ListCaption) : QStringLiteral("Finance"));
    for (std::size_t n = 0; n < 3; ++n)
        StripCaptions[n + 1]->setText(QString::fromLatin1(labels->TotalLabels[n]));
    showSpreadSheetPage(false);
    // The top folder is shown as an empty list, and no statement is run for it.
    if (node.FolderType == kFinanceTopFolderType) {
        FModel->Clear();
        UpdateTotals();
        return;
    }
    TTransactionFilter filter;
    // More than one folder may be listed at once, so the filter takes a list of ids and not just
    // this node's.
    for (int id : ListFolderIds(node))
        filter.FolderIds.push_back(id);
    filter.JumpIndex = JumpBarIndex();
    // The dates below are handed over even when the filter is off; this value says whether they
    // count.
    filter.DateFilterOn = actSwitchOnFilter->isChecked();
    filter.From = dateOfEdit(edDateFrom);
    filter.To = dateOfEdit(edDateTo);
    filter.Kind = FKind;
    std::vector<std::unique_ptr<TFinanceListNode>> rows;
    try {
        // Missing when the window was built without a connection.
        if (!FQuery)
            FQuery = std::make_unique<TVelmDBQuery>(db);
        // A category keeps its own rows and, in a sales or purchase ledger,
        // the headers one of whose lines carries it.
        QSet<QString> categoryRefs;
        if (FCategory > 0 && (FKind == TLedgerKind::Sales || FKind == TLedgerKind::Purchases)) {
            PrepareTransactionQuery(*FQuery, BuildCategoryLinesStatement(filter, FCategory));
            FQuery->Open();
            for (FQuery->First(); !FQuery->GetEof(); FQuery->Next())
                categoryRefs.insert(FQuery->GetAsWideString("TransactionRef"));
            // One query object serves both statements, so it is closed before the next one is
            // prepared.
            FQuery->Close();
        }
        PrepareTransactionQuery(*FQuery, BuildTransactionStatement(filter));
        FQuery->Open();
        for (FQuery->First(); !FQuery->GetEof(); FQuery->Next()) {
            std::unique_ptr<TFinanceListNode> row = readTransaction(*FQuery);
            // The category is applied row by row, not in the main statement. With category 4
            // chosen, a sales header of category 0 stays if its reference is in categoryRefs, that
            // is, if one of its lines has category 4. In the other ledgers that set is empty and
            // only the row's own category counts.
            if (FCategory > 0 && row->TransCategory != FCategory && !categoryRefs.contains(row->TransactionRef))
                continue;
            if (row->FlagId > 0)
                row->FlagImageIndex = dm->GetFlagImageIndex(row->FlagId);
            rows.push_back(std::move(row));
        }
        FQuery->Close();
        OrderRowsAsEntered(rows);
    } catch (const std::exception& e) {
        // The query may have failed half way, so a new one replaces it. The list is emptied too,
        // or the rows of the previous folder would stand under the new caption.
        FQuery = std::make_unique<TVelmDBQuery>(db);
        FModel->Clear();
        UpdateTotals();
        DynaMessOK(mkError, QString::fromLocal8Bit(e.what()));
        return;
    }
    // Painting is held back so that the rows do not appear unsorted or with their groups still
    // closed. Load takes over the rows, so the vector must not be used after it.
    List->setUpdatesEnabled(false);
    FModel->Load(std::move(rows), FGroupColumn, FKind);
    FModel->Sort(SortColumn(), SortAscending());
    UpdateTotals();
    if (FGroupColumn >= 0 && actAlwaysExpandAllGroups->isChecked())
        List->expandAll();
    List->setUpdatesEnabled(true);
    // Compares the number of rows loaded, not of rows shown, so closed groups make no difference.
    correctCount(node, FModel->RowsLoaded());
}

// Brings the folder's count in the tree and in the database in line with the list: a node that
// says 12 with 10 rows loaded becomes 10 in both. Several selected folders, a jump letter, a date
// range or a category leave the count untouched, because Loaded is then not the folder's own
// total.
void TFinanceForm::correctCount(const TNavNodeData& Folder, int Loaded)
{
    // Only a list of the whole ledger says how many rows it holds.
    if (!dm || NavTree->SelectedNodes().size() != 1 || JumpBarIndex() != 0 || DateFilterOn() || FCategory > 0)
        return;
    TNavNode* folder = dm->FindLoadedNodeById(NavTree, Folder.Id);
    TNavNodeData* record = folder ? folder->Data() : nullptr;
    if (record && record->NumOfItems != Loaded) {
        record->NumOfItems = Loaded;
        NavTree->Model()->NodeChanged(folder);
        NavTree->viewport()->update();
        dm->SetFolderItemCount(Folder.Id, Loaded);
    }
}

// A ticked filter with both boxes empty restricts nothing and counts as off; one date is enough to
// switch it on. Values up to 1 stand for no date.
bool TFinanceForm::DateFilterOn() const
{
    return actSwitchOnFilter->isChecked() && (dateOfEdit(edDateFrom) > 1 || dateOfEdit(edDateTo) > 1);
}

// Sorting moves the current row, so the list scrolls to bring it back into view.
void TFinanceForm::SortList(int Column, bool Ascending)
{
    TItemSectionForm::SortList(Column, Ascending);
    if (List->currentIndex().isValid())
        List->scrollTo(List->currentIndex());
}

QString TFinanceForm::QuickSearchCellText(int Row, int Column) const
{
    // The text as the row shows it, without the cell's closing blank.
    const std::vector<TFinanceListNode*>& nodes = FModel->NodesInOrder();
    if (Row < 0 || Row >= int(nodes.size()))
        return {};
    QString text = FModel->CellText(*nodes[size_t(Row)], Column);
    if (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

// The quick search counts rows by their place in NodesInOrder, group rows included. The text,
// index and row functions have to share that order, or a hit would select a different row from the
// one whose text matched.
int TFinanceForm::QuickSearchRowCount() const { return int(FModel->NodesInOrder().size()); }

QModelIndex TFinanceForm::QuickSearchRowIndex(int Row) const
{
    const std::vector<TFinanceListNode*>& nodes = FModel->NodesInOrder();
    return Row >= 0 && Row < int(nodes.size()) ? FModel->IndexOf(nodes[size_t(Row)]) : QModelIndex();
}

int TFinanceForm::QuickSearchRowOf(const QModelIndex& Index) const { return FModel->OrderOf(FModel->NodeOf(Index)); }

// Empty results are kept as well, so an id without a row is looked up once and not for each cell
// painted. LoadTransactionList clears both caches, which is when a changed name shows.
QString TFinanceForm::cachedName(QHash<int, QString>& Cache, int Id, const std::function<QString(int)>& Lookup)
{
    auto found = Cache.constFind(Id);
    if (found != Cache.constEnd())
        return *found;
    const QString name = Lookup(Id);
    Cache.insert(Id, name);
    return name;
}

// Searches the top level only and returns the first match or null. Text is compared with what
// CellText gives, so it has to be written as the cell shows it, a closing blank included.
TFinanceListNode* TFinanceForm::FindGroupNode(int Column, const QString& Text) const
{
    for (int row = 0; row < FModel->TopCount(); ++row)
        if (TFinanceListNode* node = FModel->TopAt(row); FModel->CellText(*node, Column) == Text)
            return node;
    return nullptr;
}

void TFinanceForm::UpdateTotals()
{
    // Two sets of figures come from the model: Count, Net, Tax, Gross and Amounts for the status
    // bar, StripCount and Strip for the strip below the list.
    const TFinanceTotals& t = FModel->Totals();
    // Needs one text per status label, in the order of the names in buildFinanceParts.
    const QStringList status = {
        QStringLiteral("Items: %1").arg(t.Count),
        QStringLiteral("Net: ") + MoneyText(t.Net, FModel->Locale),
        QStringLiteral("Tax: ") + MoneyText(t.Tax, FModel->Locale),
        QStringLiteral("Gross: ") + MoneyText(t.Gross, FModel->Locale),
        QStringLiteral("Amt 1: ") + MoneyText(t.Amounts[0], FModel->Locale),
        QStringLiteral("Amt 2: ") + MoneyText(t.Amounts[1], FModel->Locale),
        QStringLiteral("Amt 3: ") + MoneyText(t.Amounts[2], FModel->Locale),
    };
    for (std::size_t n = 0; n < StatusLabels.size(); ++n)
        StatusLabels[n]->setText(status[qsizetype(n)]);
    StripCaptions[0]->setText(QStringLiteral("Items"));
    StripValues[0]->setText(QString::number(t.StripCount));
    // Shifted by one, because slot 0 holds the count.
    for (std::size_t n = 0; n < 3; ++n)
        StripValues[n + 1]->setText(MoneyText(t.Strip[n], FModel->Locale));
}

QStringList TFinanceForm::StatusTexts() const
{
    QStringList texts;
    for (const QLabel* label : StatusLabels)
        texts << label->text();
    return texts;
}

QStringList TFinanceForm::StripTexts() const
{
    QStringList texts;
    for (std::size_t n = 0; n < StripCaptions.size(); ++n)
        texts << StripCaptions[n]->text() + QLatin1Char(' ') + StripValues[n]->text();
    return texts;
}

// Writes the list as tab-separated text, one line per node with group rows included, and closes
// with the totals. Hidden columns are left out and the others follow their order on screen, so
// moving or hiding a column changes the result.
QStringList TFinanceForm::ListTranscript() const
{
    QStringList lines;
    QHeaderView* header = List->header();
    for (TFinanceListNode* node : FModel->NodesInOrder()) {
        QStringList texts{node->IsGroup()
                              ? QStringLiteral("GROUP %1 %2").arg(node->GroupKey).arg(node->Children.size())
                              : QStringLiteral("ROW %1").arg(node->Id)};
        for (int visual = 0; visual < header->count(); ++visual) {
            // The header counts places on screen while the model counts columns; after a column
            // has been moved the two differ.
            const int column = header->logicalIndex(visual);
            if (!List->isColumnHidden(column))
                texts << FModel->CellText(*node, column);
        }
        lines << texts.join(QLatin1Char('\t'));
    }
    lines << (QStringList{QStringLiteral("TOTALS")} + StatusTexts() + StripTexts()).join(QLatin1Char('\t'));
    return lines;
}

// ---- Grouping, categories and the date filter

void TFinanceForm::applyGrouping()
{
    // Without groups the list is flat: no expand marks, and one height for all rows, which spares
    // Qt from measuring each. With groups the marks are drawn in the grouped column.
    const bool grouped = FGroupColumn >= 0;
    List->setRootIsDecorated(grouped);
    List->setItemsExpandable(grouped);
    List->setUniformRowHeights(!grouped);
    List->setTreePosition(grouped ? FGroupColumn : 0);
}

void TFinanceForm::SetGroupColumn(int Column)
{
    // A column that cannot be grouped by counts as no grouping, kept as -1.
    FGroupColumn = Column >= 0 && Column < kFinanceGroupableColumns ? Column : -1;
    if (FGroupColumn >= 0) {
        QHeaderView* header = List->header();
        // The grouped column is moved to the front and shown even if it was hidden, because it
        // carries the expand marks and the group texts. Switching grouping off leaves it where it
        // is.
        header->moveSection(header->visualIndex(FGroupColumn), 0);
        List->setColumnHidden(FGroupColumn, false);
    }
    applyGrouping();
    ReloadItemList();
}

void TFinanceForm::rebuildGroupMenu()
{
    pmGroupBy->clear();
    QAction* none = pmGroupBy->addAction(QStringLiteral("Do Not Group"));
    none->setCheckable(true);
    none->setChecked(FGroupColumn < 0);
    connect(none, &QAction::triggered, this, [this] { SetGroupColumn(-1); });
    pmGroupBy->addSeparator();
    for (int column = 0; column < kFinanceGroupableColumns; ++column) {
        QAction* item = pmGroupBy->addAction(QString::fromLatin1(FinanceColumnInfo(column).Caption));
        item->setCheckable(true);
        item->setChecked(column == FGroupColumn);
        connect(item, &QAction::triggered, this, [this, column] { SetGroupColumn(column); });
    }
    pmGroupBy->addSeparator();
    // Has no handler, so choosing it only closes the menu.
    pmGroupBy->addAction(QStringLiteral("Cancel"));
}

// Switching the option off leaves open groups open; it takes effect at the next reload, when they
// are no longer expanded.
void TFinanceForm::SetAlwaysExpandGroups(bool On)
{
    actAlwaysExpandAllGroups->setChecked(On);
    if (On)
        List->expandAll();
}

void TFinanceForm::ExpandAllGroups()
{
    List->expandAll();
    actAlwaysExpandAllGroups->setChecked(true);
}

// The option is switched off too, or the next reload would open the groups again.
void TFinanceForm::CollapseAllGroups()
{
    List->collapseAll();
    actAlwaysExpandAllGroups->setChecked(false);
}

void TFinanceForm::SetCategory(int Category)
{
    // 0 and negative values both mean all categories and are kept as -1.
    FCategory = Category > 0 ? Category : -1;
    ReloadItemList();
}

void TFinanceForm::rebuildCategoryMenu()
{
    pmCategory->clear();
    QAction* all = pmCategory->addAction(QStringLiteral("All Categories"));
    all->setCheckable(true);
    all->setChecked(FCategory <= 0);
    connect(all, &QAction::triggered, this, [this] { SetCategory(-1); });
    pmCategory->addSeparator();
    if (TVelmDB* db = financeDb()) {
        try {
            TVelmDBQuery query(db);
            query.GetSQL()->SetText("SELECT id,Name FROM FinanceTransCategories ORDER BY Position;");
            query.Open();
            for (query.First(); !query.GetEof(); query.Next()) {
                const int id = query.GetAsInteger("id");
                // A single & would mark a shortcut letter in a Qt menu, so it is doubled: "Food &
                // Drink" becomes "Food && Drink" and shows with one.
                QAction* item = pmCategory->addAction(query.GetAsWideString("Name").replace(
                    QLatin1Char('&'), QStringLiteral("&&")));
                item->setCheckable(true);
                item->setChecked(id == FCategory);
                connect(item, &QAction::triggered, this, [this, id] { SetCategory(id); });
            }
        } catch (const std::exception& e) {
            // A failed read is only logged, and the menu still opens with All Categories and
            // Cancel.
            qWarning("The finance categories were not read: %s", e.what());
        }
    }
    pmCategory->addSeparator();
    pmCategory->addAction(QStringLiteral("Cancel"));
}

// Neither the boxes nor the tick reload the list when set from code, so the single reload at the
// end sees all three values.
void TFinanceForm::SetDateFilter(bool On, double From, double To)
{
    setEditDate(edDateFrom, From);
    setEditDate(edDateTo, To);
    actSwitchOnFilter->setChecked(On);
    ReloadItemList();
}

// ---- Layouts per ledger type

void TFinanceForm::SaveListLayout()
{
    // The layout is stored by folder type, so folders of one type share their columns, sort and
    // grouping. A type of 0 or below means there is no current folder to store for.
    const int type = loadingFolderType();
    if (type <= 0)
        return;
    TFinanceTypeLayout layout;
    // The sort direction is stored as 0 for ascending and 1 for descending; LoadListLayout reads
    // it the same way.
    layout.List = CaptureListLayout(*List, SortColumn(), SortAscending() ? 0 : 1);
    layout.Lines = CaptureListLayout(*vstTrans, 0, 0);
    layout.GroupColumn = FGroupColumn;
    try {
        TvelmRegistry registry(MainSettingsFile());
        if (registry.OpenKey(FinanceInstance().Settings.Section, true))
            WriteFinanceTypeLayout(registry, type, layout);
        registry.UpdateFile();
    } catch (const std::exception& e) {
        qWarning("The finance list layout was not saved: %s", e.what());
    }
}

void TFinanceForm::LoadListLayout()
{
    const int type = loadingFolderType();
    if (type <= 0)
        return;
    TFinanceTypeLayout layout;
    // What is on screen serves as the default, so a type with nothing stored, or a failed read,
    // keeps the present look.
    layout.List = CaptureListLayout(*List, SortColumn(), SortAscending() ? 0 : 1);
    layout.Lines = CaptureListLayout(*vstTrans, 0, 0);
    layout.GroupColumn = FGroupColumn;
    try {
        TvelmRegistry registry(MainSettingsFile());
        if (registry.OpenKey(FinanceInstance().Settings.Section, false))
            ReadFinanceTypeLayout(registry, type, layout);
    } catch (const std::exception& e) {
        qWarning("The finance list layout was not read: %s", e.what());
    }
    ApplyListLayout(*List, layout.List);
    ApplyListLayout(*vstTrans, layout.Lines);
    // The stored number is checked before use, since it becomes a column index in applyGrouping.
    FGroupColumn = layout.GroupColumn >= 0 && layout.GroupColumn < kFinanceGroupableColumns ? layout.GroupColumn : -1;
    applyGrouping();
    // Calls the base version directly, which skips the scroll to the current row. A stored column
    // out of range is pulled to the nearest valid one, so -1 sorts by column 0.
    TItemSectionForm::SortList(std::clamp(layout.List.SortColumn, 0, kFinanceColumnCount - 1),
                               layout.List.SortDirection == 0);
}

// ---- The record card

int TFinanceForm::CurrentItemId() const { return dm ? dm->DatabaseState.CurrentFinanceTransID : -1; }

// The current transaction is kept in dm->DatabaseState and not in the window, so whatever else
// reads that state sees the same one. Without dm the id is dropped.
void TFinanceForm::SetCurrentItemId(int Id)
{
    if (dm)
        dm->DatabaseState.CurrentFinanceTransID = Id;
}

// ---- Settings, look, showing and closing

void TFinanceForm::LoadOwnSettings(TvelmRegistry& Registry)
{
    // A key that is missing leaves the present value alone; a stored column out of range becomes
    // -1, no grouping.
    if (Registry.ValueExists(QStringLiteral("groupbycolumn"))) {
        const int column = Registry.ReadInteger(QStringLiteral("groupbycolumn"));
        FStartGroupColumn = FGroupColumn = column >= 0 && column < kFinanceGroupableColumns ? column : -1;
    }
    if (Registry.ValueExists(QStringLiteral("ExpandAllGroups")))
        actAlwaysExpandAllGroups->setChecked(Registry.ReadBool(QStringLiteral("ExpandAllGroups")));
    // A tab beyond the four counts as the first.
    if (FSettings.RecordTabsIndex < 0 || FSettings.RecordTabsIndex > 3)
        FSettings.RecordTabsIndex = 0;
    if (Registry.ValueExists(QStringLiteral("FlagMark.tag")))
        FSettings.FlagMarkerTag = Registry.ReadInteger(QStringLiteral("FlagMark.tag"));
    // The lines list's window-wide layout.
    TListLayout lines = CaptureListLayout(*vstTrans, 0, 0);
    // Starts from the captured layout, so what the settings lack stays as it is on screen.
    ReadListLayout(Registry, QStringLiteral("vstTrans"), lines);
    ApplyListLayout(*vstTrans, lines);
    if (SpreadsheetPane)
        SpreadsheetPane->LoadSettings(Registry);
}

void TFinanceForm::SaveOwnSettings(TvelmRegistry& Registry)
{
    // The names of groupbycolumn, ExpandAllGroups, FlagMark.tag and vstTrans have to stay the same
    // as in LoadOwnSettings, or the stored values would no longer be found.
    Registry.WriteInteger(QStringLiteral("groupbycolumn"), FGroupColumn);
    Registry.WriteBool(QStringLiteral("ExpandAllGroups"), actAlwaysExpandAllGroups->isChecked());
    Registry.WriteInteger(QStringLiteral("RecordTabs.index"), RecordTabsTag);
    Registry.WriteInteger(QStringLiteral("FlagMark.tag"), FlagMarkerTag);
    WriteListLayout(Registry, QStringLiteral("vstTrans"), CaptureListLayout(*vstTrans, 0, 0));
    if (SpreadsheetPane)
        SpreadsheetPane->SaveSettings(Registry);
}

void TFinanceForm::UpdateOwnActions()
{
    // The add, rename and delete handlers ask the same rules again when they run, so an action
    // that was enabled too long still does nothing.
    const TFinanceFolderCommands folders = FinanceFolderCommands(folderState(*NavTree));
    actNavAddFolder->setEnabled(false);
    actNavAddFolder->setVisible(false);
    actNavAddSubFolder->setEnabled(folders.AddSubFolder);
    actNavRename->setEnabled(folders.Rename);
    actNavDelete->setEnabled(folders.Delete);
    actNavRefresh->setEnabled(foldersOpen());
    if (actFlagSelectedItem)
        actFlagSelectedItem->setEnabled(folders.Flag);
    actShowFileAsFilter->setVisible(false);
    const bool ledger = !IsSpreadsheetFolder();
    // These have no meaning for a workbook, so they disappear while a spreadsheet is open and come
    // back with the next ledger.
    for (QAction* action : {actRefreshList, actSwitchOnFilter, actCategory}) {
        action->setEnabled(ledger);
        action->setVisible(ledger);
    }
    const bool grouped = ledger && FGroupColumn >= 0;
    for (QAction* action : {actAlwaysExpandAllGroups, actExpandAllGroups, actCollapseAllGroups})
        action->setEnabled(grouped);
    // setChecked does not emit triggered, so updating a tick does not switch the bar it stands
    // for.
    for (const auto& [action, widget] : FToggles)
        action->setChecked(widget->isVisibleTo(this));
    actPrintPreviewList->setEnabled(ledger);
    actPrintList->setEnabled(ledger);
    updateTransactionCommands();
    updateSpreadsheetCommands();
}

void TFinanceForm::UpdateLook()
{
    // The base look is applied first, so that the colours set below are not overwritten by it.
    TItemSectionForm::UpdateLook();
    QPalette strip = PanelTotals->palette();
    strip.setColor(QPalette::Window, ToQColor(ThemePalette.BtnFace));
    PanelTotals->setPalette(strip);
    QPalette details = DetailsView->palette();
    details.setColor(QPalette::Base, ToQColor(ThemePalette.Window));
    details.setColor(QPalette::HighlightedText, ToQColor(ThemePalette.HighlightText));
    details.setColor(QPalette::Highlight, ToQColor(ThemePalette.Highlight));
    DetailsView->setPalette(details);
    // The quick search controls may be missing, so they are coloured only when the field box
    // exists.
    if (cbQuickSearchField) {
        QPalette palette = cbQuickSearchField->palette();
        palette.setColor(QPalette::ButtonText, ToQColor(ThemePalette.Hyperlink));
        cbQuickSearchField->setPalette(palette);
        smiQuickSearchOperator->setPalette(palette);
    }
}

void TFinanceForm::FirstShow()
{
    TItemSectionForm::FirstShow();
    InitNavigatorTree();
    // The tree gets its top node here and not in the constructor, and the expanded nodes are
    // restored before a folder is selected.
    ShowTopFolderNode(QStringLiteral("Finance"), kFinanceTopFolderImage);
    if (!dm)
        return;
    dm->LoadTreeExpandedNodes(FinanceInstance().ExpandedNodesKey, NavTree);
    // The start folder has two fallbacks: without a last folder the general ledger is tried, and
    // if the chosen id cannot be loaded the top folder is selected.
    int last = dm->DatabaseState.LastFinanceFolderId;
    if (last <= 0)
        last = dm->GetFolderIdByType(TFolderType(kGeneralLedgerType));
    if (!dm->LoadAndSelectNodeById(NavTree, last))
        dm->SelectNodeById(NavTree, dm->GetFolderIdByType(TFolderType(kFinanceTopFolderType)));
    // The list takes the focus only when it is the page on screen, which it is not after starting
    // in a spreadsheet.
    if (List->isVisible() && List->isEnabled())
        List->setFocus(Qt::OtherFocusReason);
}

bool TFinanceForm::FormCloseQuery()
{
    if (SpreadsheetPane) {
        // The text box leaves its cell before the workbook is stored, so that the save does not
        // run with an edit still open. This and the layout are stored before the base form
        // decides, so they are kept even if the window then stays open.
        SpreadsheetPane->DetachCellTextBox();
        SaveSpreadsheet();
    }
    SaveListLayout();
    return TItemSectionForm::FormCloseQuery();
}

void RegisterFinanceWindow()
{
    RegisterFinanceTransEditor();
    RegisterFinanceBankEditor();
    RegisterFinanceGeneralEditor();
    // Only the way to build the window is registered; it is created when the section is first
    // asked for. The number passed in is ignored and the window gets no owner here.
    RegisterSectionWindow(kFinanceSection, [](int) -> TBaseSubForm* { return new TFinanceForm; });
}
