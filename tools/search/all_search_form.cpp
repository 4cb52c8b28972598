// The search window (see all_search_form.h).
#include "tools/search/all_search_form.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/tool_windows.h"
#include "app/links/link_schemes.h"
#include "app/sections/section_window.h"
#include "app/settings/app_settings.h"
#include "app/users/permissions.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/forms/section/base_sub_form.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/launch/help_launcher.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/folders/folders.h"
#include "tools/search/busy_bar.h"
#include "app/choosers/chooser_links.h"
#include "tools/search/full_search_results.h"
#include "tools/search/full_search_view.h"
#include "tools/search/search_runs.h"
#include "tools/search/sql_files.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The runner is made on first use, so it can be set at any point of startup. While it is empty,
// actBeginSearchExecute uses the form's own runFullSearch.
TFullSearchRunner& fullSearchRunner()
{
    static TFullSearchRunner runner;
    return runner;
}

// These rights decide what the window offers: the SQL tab with its file commands, the export
// command, and the two print commands. UpdateActions hides the commands of a missing right rather
// than just greying them.
constexpr int kPermissionAdvancedSql = 21;
constexpr int kPermissionExport = 14;
constexpr int kPermissionPrint = 19;

// The three arrays below share one index, which is also the index into SectionBoxes and into the
// Sections of the search options, so entries can only be moved in all of them together. The names
// also serve as settings keys in loadSettings and saveSettings; renaming one loses the user's
// stored tick.
const char* const kSectionBoxNames[11] = {"cbFinance", "cbResources", "cbMindScape", "cbZire",
                                          "cbMailer",  "cbPlanner",   "cbJournal",   "cbContacts",
                                          "cbTasks",   "cbScribe",    "cbAppointments"};
// Captions are what the user reads and may differ from the object names: the box named
// cbAppointments shows "Calendar".
const char* const kSectionBoxCaptions[11] = {"Finance", "Resources", "MindScape", "Zire",  "Mailer",  "Planner",
                                             "Journal", "Contacts",  "Tasks",     "Vuzezu", "Calendar"};
// The access right that enables each box.
const int kSectionBoxRights[11] = {103, 12, 8, 7, 9, 6, 5, 2, 3, 4, 1};

// Lowers each colour channel by the same amount and stops at 0, since a negative channel would
// make the colour invalid: (20, 100, 200) less 32 gives (0, 68, 168).
QColor darkerBy(const QColor& Color, int By)
{
    return QColor(std::max(0, Color.red() - By), std::max(0, Color.green() - By), std::max(0, Color.blue() - By));
}

// The section window a body search hands its text to.
int bodySectionCode(int Tag)
{
    // Search tags and section codes are separate numberings, so a tag cannot be used as a window
    // code: tag 4 happens to stay 4, tag 2 becomes 5, and others, such as the mail tag 7, become
    // 9.
    return Tag == 4 ? 4 : Tag == 2 ? 5 : 9;
}

} // namespace

// The replacement holds for every search window from its next full search on. Passing an empty
// function brings back the built-in search.
void SetFullSearchRunner(TFullSearchRunner Runner) { fullSearchRunner() = std::move(Runner); }

// The actions are built first because the toolbar, menus and buttons of buildWindow take them, and
// the stored text and settings are loaded last because they need the finished widgets. Restoring
// the settings can already choose a section and a field.
TAllSearchForm::TAllSearchForm(Tdm& Module, const QString& SettingsFile, const QString& DataFolder)
    : TWinMagnetForm(nullptr, Qt::Window), FModule(Module), FSettingsFile(SettingsFile), FDataFolder(DataFolder)
{
    setObjectName(QStringLiteral("AllSearchForm"));
    setWindowTitle(QStringLiteral("Search Zentavo"));
    setModal(false);
    SqlFileName = QStringLiteral("untitled.sql");
    buildActions();
    buildWindow();
    // Seeds the folder where the SQL file dialogs start. The value lives in the module, so a
    // folder chosen in an earlier search window is kept.
    if (FModule.SearchFileFolder.isEmpty())
        FModule.SearchFileFolder = FDataFolder;
    loadLastSql();
    loadSettings();
    rebuildFieldList();
    updateMatchCaptions();
    applyTheme();
    // The window starts on the Full Search tab; the last tab used is not among the stored
    // settings.
    SelectTab(tabFull);
    ShowIndexNeededIfEmpty();
    FLoading = false;
    // SQL text restored from the last session does not count as a change, so closing an untouched
    // window asks nothing.
    SqlModified = false;
    UpdateActions();
}

TAllSearchForm::~TAllSearchForm() = default;

// ---- Building

void TAllSearchForm::buildActions()
{
    // Makes an action owned by the form and also adds it to the form itself, not just to menus and
    // toolbars. The object name equals the member's name; without a hint the caption becomes the
    // tooltip.
    auto make = [this](const char* Name, const char* Caption, const char* Hint = nullptr) {
        auto* action = new QAction(QString::fromLatin1(Caption), this);
        action->setObjectName(QString::fromLatin1(Name));
        action->setToolTip(QString::fromLatin1(Hint ? Hint : Caption));
        addAction(action);
        return action;
    };
    actBeginSearch = make("actBeginSearch", "&Begin Search");
    actBeginFullSearch = make("actBeginFullSearch", "Begin Search",
                              "Begin search, or use the drop down for search history");
    actClearSearch = make("actClearSearch", "Clear Search");
    actOpenSearch = make("actOpenSearch", "Open", "Open a previously saved search");
    actSaveSearch = make("actSaveSearch", "Save Search");
    actSaveSearchAs = make("actSaveSearchAs", "Save Search As");
    actCopySimpleSQLtoAdv = make("actCopySimpleSQLtoAdv", "Insert Simple Search as SQL");
    actLocateRecord = make("actLocateRecord", "Go to Record");
    actExportResults = make("actExportResults", "Export Results to File");
    actPrintPreview = make("actPrintPreview", "Print Preview");
    actPrint = make("actPrint", "Print");
    actAutoFitColumns = make("actAutoFitColumns", "Auto Fit Columns");
    actAutoFitColumns->setCheckable(true);
    actAlwaysOnTop = make("actAlwaysOnTop", "Always on &top", "Always on top");
    actAlwaysOnTop->setCheckable(true);
    connect(actBeginSearch, &QAction::triggered, this, [this] { actBeginSearchExecute(); });
    // The drop-down button's action passes on to actBeginSearch, so the button, the toolbar and
    // the Enter key share one way into a search.
    connect(actBeginFullSearch, &QAction::triggered, this, [this] { actBeginSearch->trigger(); });
    connect(actClearSearch, &QAction::triggered, this, [this] { actClearSearchExecute(); });
    connect(actOpenSearch, &QAction::triggered, this, [this] { actOpenSearchExecute(); });
    connect(actSaveSearch, &QAction::triggered, this, [this] { actSaveSearchExecute(); });
    connect(actSaveSearchAs, &QAction::triggered, this, [this] { actSaveSearchAsExecute(); });
    connect(actCopySimpleSQLtoAdv, &QAction::triggered, this, [this] { actCopySimpleSQLtoAdvExecute(); });
    connect(actLocateRecord, &QAction::triggered, this, [this] { actLocateRecordExecute(); });
    connect(actExportResults, &QAction::triggered, this, [this] { actExportResultsExecute(); });
    connect(actPrintPreview, &QAction::triggered, this, [this] { actPrintPreviewExecute(); });
    connect(actPrint, &QAction::triggered, this, [this] { actPrintExecute(); });
    // AutoFitColumnsOn is the state that counts. Qt flips the tick on a click by itself, the
    // handler flips the field, and UpdateActions sets the tick from the field again.
    connect(actAutoFitColumns, &QAction::triggered, this, [this] { actAutoFitColumnsExecute(); });
    // Bound to toggled rather than triggered, so that setChecked in loadSettings applies the flag
    // as well as a click does.
    connect(actAlwaysOnTop, &QAction::toggled, this, [this](bool On) {
        // Changing a window flag makes Qt hide the window. Whether it was visible must be read
        // before the change, and a visible window must be shown again; one still being built stays
        // hidden.
        const bool shown = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, On);
        if (shown)
            show();
    });
}

void TAllSearchForm::buildWindow()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    WindowMenuBar = new QMenuBar(this);
    QMenu* windowMenu = WindowMenuBar->addMenu(QStringLiteral("&Window"));
    windowMenu->addAction(actAlwaysOnTop);
    layout->setMenuBar(WindowMenuBar);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("PanelHeader"));
    header->setAutoFillBackground(true);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(8, 6, 8, 4);
    HeaderText = new QLabel(header);
    HeaderText->setObjectName(QStringLiteral("HeaderText"));
    HeaderText->setWordWrap(true);
    headerLayout->addWidget(HeaderText);
    BusyBar = new TBusyBar(header);
    BusyBar->setObjectName(QStringLiteral("PanelBusy"));
    BusyBar->setFixedHeight(8);
    headerLayout->addWidget(BusyBar);
    layout->addWidget(header);

    RecordTabs = new TvelmTabset(this);
    RecordTabs->setObjectName(QStringLiteral("RecordTabs"));
    RecordTabs->setFixedHeight(24);
    // The tabs are added in the order of TTab, because its values are used as tab indexes. The
    // pages in Panels follow the same order, and CurrentTab and tabChanged depend on both.
    for (const char* caption : {"&Full Search", "&Search by Field", "&Advanced (SQL)"})
        RecordTabs->TabItems()->Add()->SetCaption(QString::fromLatin1(caption));
    layout->addWidget(RecordTabs);

    Panels = new QStackedWidget(this);
    buildFullPanel();
    buildFieldPanel();
    buildSqlPanel();
    layout->addWidget(Panels);

    Toolbar = new QToolBar(this);
    Toolbar->setObjectName(QStringLiteral("tbResults"));
    // Pictures, with each command's caption as its tooltip.
    Toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (QAction* action : {actBeginSearch, actClearSearch, actOpenSearch, actSaveSearch, actSaveSearchAs,
                            actCopySimpleSQLtoAdv, actLocateRecord, actExportResults, actPrintPreview, actPrint,
                            actAutoFitColumns})
        Toolbar->addAction(action);
    layout->addWidget(Toolbar);

    buildGrid();
    // The grid and the rich-text view both sit in the layout with the same stretch. tabChanged
    // shows one of them at a time: the view for Full Search, the grid for the other two tabs.
    layout->addWidget(vst, 1);
    rvft = new TvelmRichView(this);
    rvft->setObjectName(QStringLiteral("rvft"));
    // Result links open through the data module, their hints come from it.
    // The index link is the window's own command, not one from a document:
    // it runs without the question outside links get. Result links keep it.
    rvft->onJump = [this](const QString& Target, const ItemHit& Hit) {
        const bool own = Hit && Hit.item().tag == QLatin1String(kBuildIndexLink);
        FModule.rveHomeJump(rvft, Hit, own ? TLinkSource::Program : TLinkSource::Document);
        Q_UNUSED(Target);
    };
    rvft->onItemHint = [this](const ItemHit& Hit) { return FModule.rveHomeItemHint(rvft, Hit, QString()); };
    // Underlines the words of the latest full search while text is painted. SearchWords is read at
    // paint time, so runFullSearch sets it before the view is drawn again.
    rvft->onTextPainted = [this](const RichItem& Item, const QString& Text, int Start, const QRect& Rect,
                                 QPainter& Painter) {
        PaintWordUnderlines(Item, rvft->document().style, Text, Start, Rect, Painter, SearchWords);
    };
    ApplyRichViewTheme(*rvft);
    // The results' copy, print and export commands: the data module's menu of
    // every read-only rich-text view.
    FModule.AttachRichViewMenu(rvft);
    layout->addWidget(rvft, 1);

    auto* bottom = new QWidget(this);
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(6, 3, 6, 3);
    StatusBar = new QLabel(QStringLiteral("0 Results"), bottom);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    bottomLayout->addWidget(StatusBar, 1);
    btnHelp = new QPushButton(QStringLiteral("&Help"), bottom);
    btnClose = new QPushButton(QStringLiteral("&Close"), bottom);
    // In a dialog an auto-default button takes the Enter key. Turned off here and for the other
    // buttons, so that Enter in a search field starts the search through returnPressed.
    btnClose->setAutoDefault(false);
    btnHelp->setAutoDefault(false);
    bottomLayout->addWidget(btnHelp);
    bottomLayout->addWidget(btnClose);
    layout->addWidget(bottom);
    connect(btnHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(QStringLiteral("Introduction to Database Search")); });
    connect(btnClose, &QPushButton::clicked, this, [this] { close(); });

    // Connected only now, since tabChanged touches the panels, the grid and the rich-text view,
    // which must exist by then.
    RecordTabs->OnChange = [this](TvelmTabset*, int NewTab, bool&) { tabChanged(NewTab); };
    // The SQL tab only for a user with the SQL-search right.
    RecordTabs->TabItems()->Items(tabSql)->SetVisible(FModule.HasPermission(kPermissionAdvancedSql));
    resize(760, 560);
}

void TAllSearchForm::buildFullPanel()
{
    PanelFullSearch = new QWidget(Panels);
    PanelFullSearch->setObjectName(QStringLiteral("PanelFullSearch"));
    auto* layout = new QVBoxLayout(PanelFullSearch);
    layout->setContentsMargins(6, 4, 6, 4);
    auto* row = new QHBoxLayout;
    edSearchWords = new QLineEdit(PanelFullSearch);
    edSearchWords->setObjectName(QStringLiteral("edSearchWords"));
    row->addWidget(edSearchWords, 1);
    tbiFullSearchPopup = new QToolButton(PanelFullSearch);
    tbiFullSearchPopup->setObjectName(QStringLiteral("tbiFullSearchPopup"));
    // The button takes its text, enabled state and click from the action, so UpdateActions need
    // not treat it separately. The menu-button mode keeps a separate arrow for the history.
    tbiFullSearchPopup->setDefaultAction(actBeginFullSearch);
    tbiFullSearchPopup->setPopupMode(QToolButton::MenuButtonPopup);
    tbiFullSearchPopup->setToolTip(QStringLiteral("Begin search, or use the drop down for search history"));
    auto* history = new QMenu(tbiFullSearchPopup);
    history->setObjectName(QStringLiteral("MRUFullSearchMenu"));
    // The history menu is filled each time it is about to open, so it shows searches made since
    // the last time.
    connect(history, &QMenu::aboutToShow, this, [this, history] { rebuildHistoryMenu(history); });
    tbiFullSearchPopup->setMenu(history);
    row->addWidget(tbiFullSearchPopup);
    auto* options = new QPushButton(QStringLiteral("Search Options"), PanelFullSearch);
    options->setAutoDefault(false);
    row->addWidget(options);
    layout->addLayout(row);
    PanelSectionBoxes = new QWidget(PanelFullSearch);
    auto* boxes = new QGridLayout(PanelSectionBoxes);
    boxes->addWidget(new QLabel(QStringLiteral(" Sections To Search In "), PanelSectionBoxes), 0, 0, 1, 4);
    for (int i = 0; i < 11; ++i) {
        SectionBoxes[size_t(i)] = new QCheckBox(QString::fromLatin1(kSectionBoxCaptions[i]), PanelSectionBoxes);
        SectionBoxes[size_t(i)]->setObjectName(QString::fromLatin1(kSectionBoxNames[i]));
        // Boxes start ticked even where the right is missing. Such a box is greyed but still
        // ticked, which is why runFullSearch asks for both ticked and enabled.
        SectionBoxes[size_t(i)]->setChecked(true);
        SectionBoxes[size_t(i)]->setEnabled(FModule.HasPermission(kSectionBoxRights[i]));
        // Row 0 holds the heading, then four boxes to a row: index 5 lands in row 2, column 1, and
        // the last, index 10, in row 3, column 2. That leaves row 4 free for the two options
        // below.
        boxes->addWidget(SectionBoxes[size_t(i)], 1 + i / 4, i % 4);
    }
    cbWantInstantResults = new QCheckBox(QStringLiteral("Immediate Search While Typing"), PanelSectionBoxes);
    cbWantInstantResults->setObjectName(QStringLiteral("cbWantInstantResults"));
    cbShowTextExtract = new QCheckBox(QStringLiteral("Show Text Extract (if available)"), PanelSectionBoxes);
    cbShowTextExtract->setObjectName(QStringLiteral("cbShowTextExtract"));
    boxes->addWidget(cbWantInstantResults, 4, 0, 1, 2);
    boxes->addWidget(cbShowTextExtract, 4, 2, 1, 2);
    PanelSectionBoxes->hide();
    layout->addWidget(PanelSectionBoxes);
    PanelFullSearch->setFixedHeight(36);
    connect(options, &QPushButton::clicked, this, [this] {
        // isHidden tells whether the panel itself was hidden; isVisible would also be false while
        // a parent is not shown, and the button would then always try to open it.
        const bool open = PanelSectionBoxes->isHidden();
        PanelSectionBoxes->setVisible(open);
        PanelFullSearch->setFixedHeight(open ? 180 : 36);
    });
    // Typing starts the one-second wait unless it runs, so a burst of keys
    // searches once, a second after its first.
    SearchTimer = new QTimer(this);
    SearchTimer->setObjectName(QStringLiteral("SearchTimer"));
    SearchTimer->setSingleShot(true);
    SearchTimer->setInterval(1000);
    // The clock the typing wait is measured with, held as a function so that it can be replaced.
    // SearchTimer itself runs on real time, so the two may disagree; SearchTimerTimer allows for
    // that.
    TypingClock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    connect(SearchTimer, &QTimer::timeout, this, [this] { SearchTimerTimer(); });
    connect(edSearchWords, &QLineEdit::textChanged, this, [this] {
        UpdateActions();
        // The first key starts the wait and later keys leave it alone: keys at 0, 300 and 900 ms
        // give one expiry at about 1000 ms, with the text as it stands then. The wait runs even
        // when immediate search is off, since SearchTimerTimer checks that box at the end.
        if (!FLoading && FullTextIndexUsable(FModule) && !Typing.Running()) {
            Typing.KeyTyped(TypingClock());
            SearchTimer->start();
        }
    });
    connect(edSearchWords, &QLineEdit::returnPressed, this, [this] { actBeginSearch->trigger(); });
    Panels->addWidget(PanelFullSearch);
}

void TAllSearchForm::buildFieldPanel()
{
    PanelFieldSearch = new QWidget(Panels);
    PanelFieldSearch->setObjectName(QStringLiteral("PanelFieldSearch"));
    auto* layout = new QGridLayout(PanelFieldSearch);
    layout->setContentsMargins(6, 4, 6, 4);
    smSearchIn = new QToolButton(PanelFieldSearch);
    smSearchIn->setObjectName(QStringLiteral("smSearchIn"));
    smSearchIn->setPopupMode(QToolButton::InstantPopup);
    smSearchIn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    SectionMenu = new QMenu(smSearchIn);
    for (const TSearchSection& section : SearchSections()) {
        QAction* item = SectionMenu->addAction(QString::fromLatin1(section.Caption));
        item->setData(section.Tag);
        // The picture is looked up by section code, not by tag. The count is checked because the
        // list may be shorter than the code, and the entry then goes without a picture.
        if (FModule.ImageListSectionsSmall && section.SectionCode < FModule.ImageListSectionsSmall->Count())
            item->setIcon(FModule.ImageListSectionsSmall->Icon(section.SectionCode));
        // The tag is captured by value because the handler outlives this loop and its section
        // reference.
        connect(item, &QAction::triggered, this, [this, tag = section.Tag] { ChooseSection(tag); });
    }
    smSearchIn->setMenu(SectionMenu);
    smFieldName = new QToolButton(PanelFieldSearch);
    smFieldName->setObjectName(QStringLiteral("smFieldName"));
    smFieldName->setPopupMode(QToolButton::InstantPopup);
    smFieldName->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FieldMenu = new QMenu(smFieldName);
    smFieldName->setMenu(FieldMenu);
    edSearchText = new QLineEdit(PanelFieldSearch);
    edSearchText->setObjectName(QStringLiteral("edSearchText"));
    cbCaseSensitive = new QCheckBox(QStringLiteral("Case Sensitive"), PanelFieldSearch);
    cbCaseSensitive->setObjectName(QStringLiteral("cbCaseSensitive"));
    cbCaseSensitive->setChecked(true);
    // The radio buttons are made without text: updateMatchCaptions builds their captions from the
    // chosen field, the typed text and the case box. Sharing one parent makes them exclude each
    // other.
    rbContains = new QRadioButton(PanelFieldSearch);
    rbStartsWith = new QRadioButton(PanelFieldSearch);
    rbEndsWith = new QRadioButton(PanelFieldSearch);
    rbContains->setObjectName(QStringLiteral("rbContains"));
    rbStartsWith->setObjectName(QStringLiteral("rbStartsWith"));
    rbEndsWith->setObjectName(QStringLiteral("rbEndsWith"));
    rbContains->setChecked(true);
    auto* sectionRow = new QHBoxLayout;
    sectionRow->addWidget(new QLabel(QStringLiteral("Search in:"), PanelFieldSearch));
    sectionRow->addWidget(smSearchIn);
    sectionRow->addSpacing(16);
    sectionRow->addWidget(new QLabel(QStringLiteral("Field:"), PanelFieldSearch));
    sectionRow->addWidget(smFieldName);
    sectionRow->addStretch(1);
    layout->addLayout(sectionRow, 0, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Text:"), PanelFieldSearch), 1, 0);
    auto* textRow = new QHBoxLayout;
    textRow->addWidget(edSearchText, 1);
    textRow->addWidget(cbCaseSensitive);
    layout->addLayout(textRow, 1, 1);
    layout->addWidget(rbContains, 2, 1);
    layout->addWidget(rbStartsWith, 3, 1);
    layout->addWidget(rbEndsWith, 4, 1);
    layout->setColumnStretch(1, 1);
    // The captions depend on the text, so they follow each keystroke. Unlike the full search box,
    // this field starts no typing wait; the search runs on Enter or the command.
    connect(edSearchText, &QLineEdit::textChanged, this, [this] {
        updateMatchCaptions();
        UpdateActions();
    });
    connect(edSearchText, &QLineEdit::returnPressed, this, [this] { actBeginSearch->trigger(); });
    connect(cbCaseSensitive, &QCheckBox::toggled, this, [this] { updateMatchCaptions(); });
    PanelFieldSearch->setFixedHeight(180);
    Panels->addWidget(PanelFieldSearch);
}

void TAllSearchForm::buildSqlPanel()
{
    SQLText = new QPlainTextEdit(Panels);
    SQLText->setObjectName(QStringLiteral("SQLText"));
    SQLText->setFixedHeight(180);
    // Replaces the editor's own context menu with the SQL commands.
    SQLText->setContextMenuPolicy(Qt::CustomContextMenu);
    SQLTextMenu = new QMenu(SQLText);
    for (QAction* action : {actBeginSearch, actClearSearch, actOpenSearch, actSaveSearch, actSaveSearchAs})
        SQLTextMenu->addAction(action);
    // Has no handler; choosing it just closes the menu.
    SQLTextMenu->addAction(QStringLiteral("Cancel"));
    connect(SQLText, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
        // Brings the shared actions up to date before the menu shows them.
        UpdateActions();
        SQLTextMenu->popup(SQLText->mapToGlobal(At));
    });
    connect(SQLText, &QPlainTextEdit::textChanged, this, [this] {
        // Only changes made while the SQL tab is showing count as the user's. Code that puts a
        // file's text in sets FLoading around it, and actCopySimpleSQLtoAdvExecute sets the flag
        // itself.
        if (!FLoading && CurrentTab() == tabSql)
            SqlModified = true;
        UpdateActions();
    });
    Panels->addWidget(SQLText);
}

void TAllSearchForm::buildGrid()
{
    vst = new QTableView(this);
    vst->setObjectName(QStringLiteral("vst"));
    Results = new TSearchResultModel(vst);
    // The model is set before the connections below, because setModel gives the view a new
    // selection model and a connection to the old one would hear nothing.
    vst->setModel(Results);
    vst->setSelectionBehavior(QAbstractItemView::SelectRows);
    vst->setSelectionMode(QAbstractItemView::SingleSelection);
    vst->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vst->verticalHeader()->hide();
    vst->horizontalHeader()->setSectionsClickable(true);
    // The limits also bind widths set by code, so auto-fitting a column with very long text stops
    // at 500 pixels.
    vst->horizontalHeader()->setMinimumSectionSize(25);
    vst->horizontalHeader()->setMaximumSectionSize(500);
    vst->horizontalHeader()->setDefaultSectionSize(100);
    vst->setContextMenuPolicy(Qt::CustomContextMenu);
    GridMenu = new QMenu(vst);
    for (QAction* action : {actLocateRecord, actExportResults, actPrintPreview, actPrint, actAutoFitColumns})
        GridMenu->addAction(action);
    GridMenu->addAction(QStringLiteral("Cancel"));
    connect(vst, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
        UpdateActions();
        GridMenu->popup(vst->viewport()->mapToGlobal(At));
    });
    // A double click obeys the same conditions as Go to Record, refreshed first because the state
    // may date from an earlier row.
    connect(vst, &QAbstractItemView::doubleClicked, this, [this] {
        UpdateActions();
        if (actLocateRecord->isEnabled())
            actLocateRecordExecute();
    });
    // The model decides the new sort column and direction; the header only shows them. Column 0
    // never carries the sort arrow, hence the test for a column above 0.
    connect(vst->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int Column) {
        Results->HeaderClicked(Column);
        vst->horizontalHeader()->setSortIndicatorShown(Results->SortColumn() > 0);
        vst->horizontalHeader()->setSortIndicator(Results->SortColumn(), Results->SortOrder());
    });
    // Moving to another row can change whether Go to Record is possible.
    connect(vst->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateActions(); });
}

// Colours the parts that need more than the general look: the result model, the SQL editor, the
// header and the tab strip, which is the button colour darkened by 32 per channel. The module's
// general look is applied after them.
void TAllSearchForm::applyTheme()
{
    const QColor window = ToQColor(ThemePalette.Window);
    const QColor text = ToQColor(ThemePalette.WindowText);
    Results->SetWindowColor(window);
    QPalette editor = SQLText->palette();
    editor.setColor(QPalette::Base, window);
    editor.setColor(QPalette::Text, text);
    SQLText->setPalette(editor);
    if (QWidget* header = findChild<QWidget*>(QStringLiteral("PanelHeader"))) {
        QPalette palette = header->palette();
        palette.setColor(QPalette::Window, window);
        header->setPalette(palette);
    }
    QPalette tabs = RecordTabs->palette();
    tabs.setColor(QPalette::Window, darkerBy(ToQColor(ThemePalette.BtnFace), 32));
    RecordTabs->setPalette(tabs);
    RecordTabs->setAutoFillBackground(true);
    FModule.ApplyLookToForm(this);
}

// ---- Tabs, sections and fields

TAllSearchForm::TTab TAllSearchForm::CurrentTab() const
{
    // The visible page, not the tab strip, says which tab is current, so the answer changes only
    // once tabChanged has switched the page.
    const int index = Panels->currentIndex();
    return index == 1 ? tabField : index == 2 ? tabSql : tabFull;
}

void TAllSearchForm::SelectTab(TTab Tab)
{
    // Without the SQL right the request is dropped and the present tab stays. The tab is hidden
    // from such users, so this covers calls from code.
    if (Tab == tabSql && !FModule.HasPermission(kPermissionAdvancedSql))
        return;
    RecordTabs->SetTabIndex(int(Tab));
    // Called directly, so the page switches whether or not setting the index raises OnChange. A
    // second run with the same tab ends in the same state.
    tabChanged(int(Tab));
}

void TAllSearchForm::tabChanged(int Tab)
{
    const TTab tab = Tab == 1 ? tabField : Tab == 2 ? tabSql : tabFull;
    Panels->setCurrentIndex(int(tab));
    // The full panel's height is 36 with its options closed and 180 with them open; the other two
    // panels are fixed at 180.
    Panels->setFixedHeight(tab == tabFull ? PanelFullSearch->height() : 180);
    vst->setVisible(tab != tabFull);
    rvft->setVisible(tab == tabFull);
    switch (tab) {
    case tabFull:
        HeaderText->setText(QStringLiteral("Use Full Search for searching the whole database for words. Enter the "
                                           "words you want to search for."));
        // Focus moves only when the field can be seen. During construction nothing is visible yet,
        // so no focus is asked for.
        if (edSearchWords->isVisible())
            edSearchWords->setFocus();
        break;
    case tabField:
        HeaderText->setText(QStringLiteral("Use Field Search for searching in a specific field and section. Choose "
                                           "Section, Field and enter the text to search for."));
        if (edSearchText->isVisible())
            edSearchText->setFocus();
        break;
    case tabSql:
        HeaderText->setText(QStringLiteral("Use Advanced SQL for entering and performing SQL statements.SQL syntax "
                                           "can be found in the help section of Zentavo."));
        if (SQLText->isVisible())
            SQLText->setFocus();
        break;
    }
    actBeginSearch->setText(tab == tabSql ? QStringLiteral("&Run Query") : QStringLiteral("&Begin Search"));
    UpdateActions();
}

void TAllSearchForm::ChooseSection(int Tag)
{
    // Without an open database only clearing the choice is allowed.
    if (Tag != kNoSearchSection && !FModule.Connected())
        return;
    const TSearchSection* section = SearchSectionOf(Tag);
    const int previous = FSectionTag;
    // A tag that names no known section counts as no section, and the caption and picture code are
    // reset with it.
    FSectionTag = section ? Tag : kNoSearchSection;
    FSectionCaption = section ? QString::fromLatin1(section->Caption) : QString();
    FSectionImage = section ? section->SectionCode : kNoSectionImage;
    smSearchIn->setText(section ? FSectionCaption : QStringLiteral("Choose a Section"));
    if (section && FModule.ImageListSectionsSmall && FSectionImage < FModule.ImageListSectionsSmall->Count())
        smSearchIn->setIcon(FModule.ImageListSectionsSmall->Icon(FSectionImage));
    else
        smSearchIn->setIcon(QIcon());
    // The field belongs to its section, so a real change of section drops it. Choosing the same
    // section again keeps the field.
    if (previous != FSectionTag)
        FFieldName.clear();
    rebuildFieldList();
    updateMatchCaptions();
    UpdateActions();
}

void TAllSearchForm::ChooseField(const QString& Field)
{
    // A name outside the current section's list becomes no field. A caller restoring both must
    // therefore choose the section first, as loadSettings does.
    FFieldName = FFieldList.contains(Field) ? Field : QString();
    smFieldName->setText(FFieldName.isEmpty() ? QStringLiteral("Choose a Field") : FFieldName);
    smFieldName->setIcon(FFieldName.isEmpty() ? QIcon() : smSearchIn->icon());
    updateMatchCaptions();
    UpdateActions();
}

void TAllSearchForm::rebuildFieldList()
{
    FieldMenu->clear();
    // SearchFieldList asks back for each column's type. The answer comes from the module's table
    // of that name, and 0 means no such table was found.
    FFieldList = SearchFieldList(FSectionTag, [this](const char* Table, const QString& Column) -> uint8_t {
        for (TVelmDBTable* table : FModule.ZentvTables())
            if (table && table->GetTableName() == Table)
                return table->GetFieldType(Column.toStdString());
        return 0;
    });
    for (const QString& field : FFieldList) {
        QAction* item = FieldMenu->addAction(field);
        connect(item, &QAction::triggered, this, [this, field] { ChooseField(field); });
    }
    // Keeps the chosen field when the new list still has it, so rebuilding for the same section
    // loses nothing.
    if (!FFieldList.contains(FFieldName))
        FFieldName.clear();
    smFieldName->setText(FFieldName.isEmpty() ? QStringLiteral("Choose a Field") : FFieldName);
    if (FSectionTag == kNoSearchSection)
        smSearchIn->setText(QStringLiteral("Choose a Section"));
}

void TAllSearchForm::updateMatchCaptions()
{
    const std::array<QString, 3> captions =
        MatchCaptions(FFieldName, edSearchText->text(), cbCaseSensitive->isChecked());
    rbContains->setText(captions[0]);
    rbStartsWith->setText(captions[1]);
    rbEndsWith->setText(captions[2]);
    // A body search takes only the text and no match mode, so the three choices are greyed while a
    // body field is chosen.
    const bool body = IsBodySearchField(FSectionTag, FFieldName);
    for (QRadioButton* button : {rbContains, rbStartsWith, rbEndsWith})
        button->setEnabled(!body);
}

// Contains is the fallback, and also the button ticked when the panel is built.
TMatchMode TAllSearchForm::MatchMode() const
{
    if (rbStartsWith->isChecked())
        return TMatchMode::StartsWith;
    if (rbEndsWith->isChecked())
        return TMatchMode::EndsWith;
    return TMatchMode::Contains;
}

void TAllSearchForm::SetMatchMode(TMatchMode Mode)
{
    (Mode == TMatchMode::StartsWith ? rbStartsWith : Mode == TMatchMode::EndsWith ? rbEndsWith : rbContains)
        ->setChecked(true);
}

// Builds the statement from what the panel shows now. Both the field search and "Insert Simple
// Search as SQL" use it, so the inserted SQL matches the search that would run.
TFieldSearchStatement TAllSearchForm::CurrentStatement() const
{
    return FieldSearchStatement(FSectionTag, FFieldName, edSearchText->text(), MatchMode(),
                                cbCaseSensitive->isChecked());
}

// Keeps the first 80 characters. Setting the text counts as typing, so it can start the wait for
// an immediate search.
void TAllSearchForm::SetFullSearchWords(const QString& Words) { edSearchWords->setText(Words.left(80)); }

bool TAllSearchForm::WantInstantResults() const { return cbWantInstantResults->isChecked(); }

// ---- Actions' states

void TAllSearchForm::UpdateActions()
{
    const bool open = FModule.Connected();
    const TTab tab = CurrentTab();
    const bool sqlRight = FModule.HasPermission(kPermissionAdvancedSql);
    const bool chosen = FSectionTag != kNoSearchSection && !FFieldName.isEmpty();
    // The SQL tab needs just an open database; the full tab also needs some text, and the field
    // tab a section and a field. The field tab's text may be empty.
    bool begin = open;
    if (tab == tabFull)
        begin = open && !edSearchWords->text().isEmpty();
    else if (tab == tabField)
        begin = open && chosen;
    // Greyed while a search runs, because the event loop keeps delivering clicks in the meantime.
    actBeginSearch->setEnabled(begin && !FSearching);
    actBeginFullSearch->setEnabled(actBeginSearch->isEnabled());
    for (QAction* action : {actOpenSearch, actSaveSearch, actSaveSearchAs})
        action->setVisible(sqlRight);
    // Opening is offered from any tab, since it switches to the SQL tab itself; saving needs that
    // tab to be current.
    actOpenSearch->setEnabled(sqlRight);
    actSaveSearch->setEnabled(sqlRight && tab == tabSql && SqlModified);
    actSaveSearchAs->setEnabled(sqlRight && tab == tabSql);
    const bool copy = open && tab == tabField && chosen && sqlRight;
    actCopySimpleSQLtoAdv->setEnabled(copy);
    actCopySimpleSQLtoAdv->setVisible(copy);
    actLocateRecord->setEnabled(CanLocateRecord());
    const bool rows = Results->rowCount() > 0;
    // For export and print, rows decide whether the command is enabled and the user's right
    // decides whether it is visible.
    actExportResults->setEnabled(rows);
    actExportResults->setVisible(FModule.HasPermission(kPermissionExport));
    actPrintPreview->setEnabled(rows);
    actPrint->setEnabled(rows);
    actPrintPreview->setVisible(FModule.HasPermission(kPermissionPrint));
    actPrint->setVisible(FModule.HasPermission(kPermissionPrint));
    actAutoFitColumns->setChecked(AutoFitColumnsOn);
}

bool TAllSearchForm::CanLocateRecord() const
{
    if (!FModule.Connected() || !vst->currentIndex().isValid())
        return false;
    const TSearchResultRow* row = Results->RowAt(vst->currentIndex().row());
    // A row can be opened once it is filled and has an id of 0 or more.
    if (!row || !row->Filled || row->Id < 0)
        return false;
    // Rows of a field or body search come from a known section. Rows of an SQL query qualify only
    // if runSqlStatement found that they stand for records of the chosen section.
    return !FResultFromSql || FSqlRowsOpenRecords;
}

// ---- Searching

bool TAllSearchForm::keepGoing()
{
    // The event loop runs between rows, so the bar moves and Close is heard.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // An optional hook called at each step of a running search.
    if (OnSearchStep)
        OnSearchStep();
    return !FStopRequested;
}

// Runs the search of the current tab and blocks until it ends, though events are still handled
// through keepGoing. The busy bar, the wait cursor and the FSearching flag cover the whole run.
void TAllSearchForm::actBeginSearchExecute()
{
    if (!FModule.Connected()) {
        DynaMessOK(mkError, QStringLiteral("In order to perform a search or query, you need to have a database open. "
                                           "Use the Main Menu and Open an existing database."));
        return;
    }
    // keepGoing runs the event loop, so a timer or the Enter key can call this again while the
    // first search is still on the stack. The second call must do nothing.
    if (FSearching)
        return;
    FSearching = true;
    FStopRequested = false;
    UpdateActions();
    BusyBar->Start(25, ToQColor(ThemePalette.HotLight), ToQColor(ThemePalette.Window), ToQColor(ThemePalette.BtnFace));
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Its destructor undoes the busy state on every way out, exceptions included. FSearching is
    // cleared before UpdateActions, or Begin Search would stay greyed. A leftover stop request is
    // cleared too, so it cannot end the next search.
    struct TEnd {
        TAllSearchForm* Form;
        ~TEnd()
        {
            Form->BusyBar->Stop();
            QGuiApplication::restoreOverrideCursor();
            Form->FSearching = false;
            Form->FStopRequested = false;
            Form->UpdateActions();
        }
    } end{this};
    try {
        switch (CurrentTab()) {
        case tabFull:
            // An installed runner replaces the whole full search, the index check and the history
            // entry included.
            if (fullSearchRunner())
                fullSearchRunner()(*this);
            else
                runFullSearch();
            break;
        case tabField: runFieldSearch(); break;
        case tabSql: runSqlStatement(); break;
        }
    } catch (const std::exception& error) {
        // Failures from any of the three searches end up in the status line rather than in a
        // dialog.
        StatusBar->setText(QStringLiteral("Error in SQL: ") + QString::fromUtf8(error.what()));
    }
}

// Returns true when it has written a page in place of results, which tells runFullSearch to stop.
// It returns false without a connection, for a local database whose index is unusable, and when
// the index holds words.
bool TAllSearchForm::ShowIndexNeededIfEmpty()
{
    if (!FModule.Connected())
        return false;
    if (!FullTextIndexUsable(FModule)) {
        // A database on a server has no index: the page's first paragraph.
        if (FModule.Zentv->Kind() != dbkLocal) {
            WriteIndexNeeded(rvft->document(), false, true);
            rvft->format();
            StatusBar->clear();  // an earlier search's count says nothing of this page
            return true;
        }
        return false;
    }
    if (!FullTextLexiconEmpty(FModule))
        return false;
    // The second argument says whether this user may build the index.
    WriteIndexNeeded(rvft->document(), FModule.HasPermission(users::kPermissionBuildIndex));
    rvft->format();
    StatusBar->clear();  // an earlier search's count says nothing of this page
    return true;
}

void TAllSearchForm::rebuildHistoryMenu(QMenu* Menu)
{
    Menu->clear();
    for (const QString& entry : MRUFullSearch.Entries()) {
        QAction* item = Menu->addAction(entry);
        // Choosing an entry only fills the search box. A search follows from Enter, the button or
        // the immediate-search wait.
        connect(item, &QAction::triggered, this, [this, entry] { edSearchWords->setText(entry); });
    }
    // With no history the menu holds just Cancel.
    if (!MRUFullSearch.Entries().isEmpty()) {
        Menu->addSeparator();
        QAction* clear = Menu->addAction(QStringLiteral("Clear Search History"));
        connect(clear, &QAction::triggered, this, [this] { MRUFullSearch.Clear(); });
    }
    Menu->addSeparator();
    Menu->addAction(QStringLiteral("Cancel"));
}

void TAllSearchForm::SearchTimerTimer()
{
    if (FLoading)
        return;
    // The timer can fire before the replaceable clock says the second is over. It then looks again
    // every 50 ms until the wait is due or has been stopped.
    if (!Typing.Due(TypingClock())) {
        // Early (a clock of its own): look again shortly.
        if (Typing.Running())
            SearchTimer->start(50);
        return;
    }
    SearchTimer->stop();
    // Read when the wait ends, not when it begins, so turning the option off or changing the tab
    // during the second prevents the search.
    if (cbWantInstantResults->isChecked() && CurrentTab() == tabFull)
        actBeginSearchExecute();
}

void TAllSearchForm::runFullSearch()
{
    // Ends a pending wait, so a search started by Enter is not repeated by the timer a moment
    // later.
    SearchTimer->stop();
    Typing.Stop();
    StatusBar->clear();
    // Without a usable index the view stays as it is. With an empty index the call writes its own
    // page. In both cases the words are not added to the history.
    if (!FullTextIndexUsable(FModule) || ShowIndexNeededIfEmpty())
        return;
    const QString text = edSearchWords->text();
    // Text of blanks alone is not kept in the history, though the search below still receives it.
    if (!text.trimmed().isEmpty())
        MRUFullSearch.Add(text);
    TFullSearchOptions options;
    // A section is searched only if its box is both ticked and enabled, so a missing right shuts
    // it out even when a stored setting ticks it.
    for (int i = 0; i < kFullSearchSectionCount; ++i)
        options.Sections[size_t(i)] = SectionBoxes[size_t(i)]->isChecked() && SectionBoxes[size_t(i)]->isEnabled();
    options.ShowTextExtract = cbShowTextExtract->isChecked();
    const TFullSearchRun run = RunFullTextSearch(FModule, text, options);
    // Kept in the form because the view's painting reads the words later, long after this method
    // has returned.
    SearchWords = run.Words;
    FullResults = run.Results;
    // The first three states return with the status line empty. The other three write the document
    // and go on to the shared formatting below, which must follow each change of the document.
    switch (run.State) {
    case TFullSearchState::IndexUnusable:
    case TFullSearchState::IndexNeeded: ShowIndexNeededIfEmpty(); return;
    case TFullSearchState::NoSearch: return;
    case TFullSearchState::Status: WriteViewText(rvft->document(), run.Status); break;
    case TFullSearchState::Refused: WriteViewText(rvft->document(), run.ViewText); break;
    case TFullSearchState::Results: {
        TResultPictures pictures;
        // Returns null when the list is missing or the number lies outside it. Mail results use a
        // different picture list from the others.
        pictures.Picture = [this](const TFullSearchResult& Result) -> const QImage* {
            TVelmPngImageList* list = Result.MailImage ? FModule.ImageListSmall : FModule.ImageListFolders;
            return list && Result.Image >= 0 && Result.Image < list->Count() ? list->DecodedPicture(Result.Image)
                                                                             : nullptr;
        };
        pictures.Flag = [this](int FlagId) -> const QImage* {
            const int index = FModule.GetFlagImageIndex(FlagId);
            TVelmPngImageList* list = FModule.ImageListFlagMarkers;
            return list && index >= 0 && index < list->Count() ? list->DecodedPicture(index) : nullptr;
        };
        WriteFullSearchResults(rvft->document(), run.Results, pictures);
        break;
    }
    }
    rvft->format();
    rvft->viewport()->update();
    StatusBar->setText(run.Status);
}

// Returns the test that decides, by row id, whether this user may see a found record. The object
// behind the test is handed to the caller through Keep, and the caller holds it for as long as it
// uses the test.
std::function<bool(int32_t)> TAllSearchForm::visibilityFor(int Tag, bool BodyRows,
                                                          std::unique_ptr<TRecordVisibility>& Keep)
{
    const TSearchSection* section = SearchSectionOf(Tag);
    TSearchViewer viewer;
    // An administrator sees everything, and so does a user with the section's view-all right. A
    // ViewAllPermission of 0 means the section has no such right, so it is never asked for.
    viewer.Everything = FModule.CurrentUser.IsAdministrator ||
                        (section && section->ViewAllPermission > 0 && FModule.HasPermission(section->ViewAllPermission));
    viewer.AllowedFolders = FModule.CurrentUser.FolderList;
    // Without the right to the section itself every row is refused, and Keep stays empty.
    if (section && !FModule.HasPermission(section->Permission) && !FModule.CurrentUser.IsAdministrator)
        return [](int32_t) { return false; };
    Keep = std::make_unique<TRecordVisibility>(*FModule.Zentv, Tag, BodyRows, viewer);
    return Keep->Test();
}

void TAllSearchForm::runFieldSearch()
{
    const TFieldSearchStatement statement = CurrentStatement();
    // An incomplete choice leaves the earlier results and status in place.
    if (!statement.Valid)
        return;
    std::unique_ptr<TRecordVisibility> visibility;
    const bool body = IsBodySearchField(FSectionTag, FFieldName);
    const auto visible = visibilityFor(FSectionTag, body, visibility);
    const auto going = [this] { return keepGoing(); };
    // Both kinds report progress through going, which lets Close stop them, and filter rows
    // through visible. visibility is declared before them and lives until the search is over.
    TSearchOutcome outcome = body ? RunBodySearch(*FModule.Zentv, FSectionTag, edSearchText->text(), going, visible,
                                                  [](const QString& Message) { qWarning("%s", qPrintable(Message)); })
                                  : RunFieldSearch(*FModule.Zentv, statement, going, visible);
    // Records what these rows came from. The user can change the section or text afterwards, while
    // Go to Record must still follow the search that found the rows.
    FResultTag = FSectionTag;
    FResultFromBody = body;
    FResultFromSql = false;
    FBodyText = body ? edSearchText->text() : QString();
    StatusBar->setText(outcome.Status);
    fillGrid(std::move(outcome.Result), !body);
    // Body results start sorted by column 1 instead of taking over the grid's previous sort.
    if (body)
        Results->SortByColumn(1, Qt::AscendingOrder);
}

// Tells RunSqlTabText whether statements that change data are permitted. Both conditions are
// needed.
bool TAllSearchForm::mayChangeData() const
{
    // The administrator flag is also set for the session without sign-in.
    return FModule.SignedIn() && FModule.CurrentUser.IsAdministrator;
}

void TAllSearchForm::runSqlStatement()
{
    const QString sql = SQLText->toPlainText();
    TSearchOutcome outcome = RunSqlTabText(*FModule.Zentv, sql, mayChangeData(), [this] { return keepGoing(); });
    StatusBar->setText(outcome.Status);
    // A statement without rows to show changes only the status line. The earlier rows stay, and
    // with them the flags that say where they came from.
    if (!outcome.FillsGrid)
        return;
    FResultTag = FSectionTag;
    FResultFromBody = false;
    FResultFromSql = true;
    const TSearchSection* section = SearchSectionOf(FSectionTag);
    // Rows can be opened only when the result has a column named exactly "id" and the query reads
    // the chosen section's one table, compared without regard to case. For a section on Contacts,
    // "SELECT id, FileAs FROM contacts" qualifies; the same query without id does not.
    FSqlRowsOpenRecords = section && outcome.Result.Columns.contains(QStringLiteral("id")) &&
                          SingleTableOfQuery(sql).compare(QLatin1String(section->Table), Qt::CaseInsensitive) == 0;
    fillGrid(std::move(outcome.Result), true);
}

void TAllSearchForm::fillGrid(TSearchResult Result, bool KeepSort)
{
    // The sort is read before SetResult replaces the model's contents.
    const int sortColumn = Results->SortColumn();
    const Qt::SortOrder order = Results->SortOrder();
    // Painting stays off while the columns and the sort are set, so the grid changes once.
    vst->setUpdatesEnabled(false);
    Results->SetResult(std::move(Result));
    QHeaderView* header = vst->horizontalHeader();
    header->setSortIndicatorShown(false);
    header->resizeSection(0, 50);
    for (int i = 1; i < Results->columnCount(); ++i)
        header->resizeSection(i, 100);
    // The old sort is kept only if its column exists in the new result: after sorting by column 4,
    // a result with columns 0 to 2 stays unsorted and shows no arrow.
    if (KeepSort && sortColumn > 0 && sortColumn < Results->columnCount()) {
        Results->SortByColumn(sortColumn, order);
        header->setSortIndicatorShown(true);
        header->setSortIndicator(sortColumn, order);
    }
    if (AutoFitColumnsOn)
        vst->resizeColumnsToContents();
    vst->setUpdatesEnabled(true);
    // Selects the first row, so Go to Record is ready without a click.
    if (Results->rowCount() > 0)
        vst->setCurrentIndex(Results->index(0, 0));
    UpdateActions();
}

// ---- Commands

void TAllSearchForm::actClearSearchExecute()
{
    switch (CurrentTab()) {
    case tabSql:
        // Cancel in the question leaves the text, the rows and the file name untouched.
        if (SqlModified && !askToSaveSql())
            return;
        SQLText->clear();
        Results->Clear();
        SqlFileName = QStringLiteral("untitled.sql");
        // Reset after the clearing, because SQLText->clear() raises textChanged, which marks the
        // text as modified on this tab.
        SqlModified = false;
        break;
    case tabField:
        edSearchText->clear();
        Results->Clear();
        break;
    // On the full tab the command clears nothing.
    case tabFull: break;
    }
    UpdateActions();
}

// True means the caller may go on: after Save has been run, or after Do Not Save. Cancel gives
// false, and the callers then stop without changing anything.
bool TAllSearchForm::askToSaveSql()
{
    const int answer = DynaMessThreeButtons(
        mkConfirmation, QStringLiteral("Do you want to save changes to: %1").arg(QFileInfo(SqlFileName).fileName()), {},
        QStringLiteral("&Save"), QStringLiteral("Do &Not Save"), QStringLiteral("&Cancel"));
    if (answer == mrYesSlot) {
        actSaveSearchExecute();
        return true;
    }
    return answer == mrNoSlot;
}

bool TAllSearchForm::runSqlDialog(bool Save)
{
    // The two dialogs belong to the module and are shared, so every property used here is set
    // again each time and nothing left by another user of the dialog shows through.
    TFileDialog& dialog = Save ? FModule.sd : FModule.od;
    dialog.Title = Save ? QStringLiteral("Velm Zentavo  - Save Query Search File")
                        : QStringLiteral("Velm Zentavo  - Open an Existing Search Query File");
    dialog.Filter = QStringLiteral("SQL Query files (*.sql)|*.sql");
    dialog.FilterIndex = 1;
    dialog.DefaultExt = Save ? QStringLiteral("sql") : QString();
    dialog.InitialDir = FModule.SearchFileFolder;
    dialog.FileMustExist = !Save;
    dialog.PathMustExist = !Save;
    dialog.OverwritePrompt = Save;
    dialog.AllowMultiSelect = false;
    // The placeholder name is not proposed as a file name; a new query starts with an empty one.
    dialog.FileName = Save && SqlFileName != QLatin1String("untitled.sql") ? SqlFileName : QString();
    if (!dialog.Execute())
        return false;
    // The folder is remembered in the module for the next dialog. The caller reads the chosen name
    // from od or sd.
    FModule.SearchFileFolder = QFileInfo(dialog.FileName).absolutePath();
    return true;
}

void TAllSearchForm::actOpenSearchExecute()
{
    if (!FModule.HasPermission(kPermissionAdvancedSql))
        return;
    if (CurrentTab() == tabSql && SqlModified && !askToSaveSql())
        return;
    if (!runSqlDialog(false))
        return;
    QString text;
    // A file that is missing or cannot be read leaves the editor, the file name and the modified
    // flag as they were.
    if (!QFileInfo::exists(FModule.od.FileName) || !LoadSqlFile(FModule.od.FileName, text))
        return;
    // Keeps textChanged from marking the opened text as the user's change, which it otherwise
    // would when the SQL tab is showing.
    FLoading = true;
    SQLText->setPlainText(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    FLoading = false;
    SqlFileName = FModule.od.FileName;
    SqlModified = false;
    SelectTab(tabSql);
}

void TAllSearchForm::actSaveSearchExecute()
{
    // A query that has never had a file goes through Save As to get a name.
    if (SqlFileName == QLatin1String("untitled.sql")) {
        actSaveSearchAsExecute();
        return;
    }
    // On failure the text stays marked as modified, so Save remains available for another try.
    if (!SaveSqlFile(SqlFileName, SQLText->toPlainText())) {
        DynaMessOK(mkError, QStringLiteral("The file %1 cannot be written.").arg(SqlFileName));
        return;
    }
    SqlModified = false;
    UpdateActions();
}

void TAllSearchForm::actSaveSearchAsExecute()
{
    if (!runSqlDialog(true))
        return;
    if (!SaveSqlFile(FModule.sd.FileName, SQLText->toPlainText())) {
        DynaMessOK(mkError, QStringLiteral("The file %1 cannot be written.").arg(FModule.sd.FileName));
        return;
    }
    // The new name is taken over only after the file is written; until then a failed save keeps
    // the old one.
    SqlFileName = FModule.sd.FileName;
    SqlModified = false;
    UpdateActions();
}

void TAllSearchForm::actCopySimpleSQLtoAdvExecute()
{
    const TFieldSearchStatement statement = CurrentStatement();
    if (!statement.Valid)
        return;
    SelectTab(tabSql);
    // Puts the search value into the SQL text itself, so the statement can run as it stands in the
    // editor. The second argument says whether the server is MySQL.
    SQLText->setPlainText(StatementWithLiteral(statement, FModule.Zentv->Kind() == dbkMySQL));
    SqlModified = true;
    UpdateActions();
}

void TAllSearchForm::actLocateRecordExecute()
{
    if (!CanLocateRecord())
        return;
    const TSearchResultRow* row = Results->RowAt(vst->currentIndex().row());
    const TSearchSection* section = SearchSectionOf(FResultFromSql ? FSectionTag : FResultTag);
    if (!section)
        return;
    int id = row->Id;
    // A journal's field rows are its DiaryProperties rows; its link names the
    // page's own Folders row.
    if (section->Tag == 2 && !FResultFromBody) {
        // For field rows the id is looked up in DiaryProperties and replaced by the page's own:
        // property row 12 with DiaryId 40 opens page 40. If the row is gone, nothing opens. Body
        // rows skip this step.
        if (!FModule.DiaryProperties->Locate("id", TVariant::FromInteger(id)))
            return;
        id = FModule.DiaryProperties->GetAsInteger("DiaryId");
    }
    const QString link = ItemLinkOf(FModule, section->LinkKind, id);
    if (link.isEmpty())
        return;
    // Opened as the program's own link, because it was built here and did not come from a
    // document.
    FModule.OpenLink(link, true, TLinkSource::Program);
    // After opening a body result, the searched text is repeated as a quick search in the
    // section's window, to show where it occurs. Mail has its own search for message bodies. If
    // the window is not a section window, this step is skipped.
    if (FResultFromBody && !FBodyText.isEmpty())
        if (TSectionWindow* window = AsSectionWindow(FModule.SectionWindow(bodySectionCode(section->Tag)))) {
            if (section->Tag == 7)
                window->RunMailBodyQuickSearch(FBodyText);
            else
                window->RunQuickSearch(FBodyText);
        }
}

void TAllSearchForm::actExportResultsExecute()
{
    if (Results->rowCount() == 0)
        return;
    FModule.CallExportTreeListToCSV(vst, FModule.sd.FilterIndex);
}

void TAllSearchForm::actPrintPreviewExecute()
{
    if (Results->rowCount() > 0)
        FModule.CallPrintTreeList(vst, 0);
}

void TAllSearchForm::actPrintExecute()
{
    if (Results->rowCount() > 0)
        FModule.CallPrintTreeList(vst, 1);
}

void TAllSearchForm::actAutoFitColumnsExecute()
{
    AutoFitColumnsOn = !AutoFitColumnsOn;
    // Turning the option off leaves the present widths; the next result returns to the fixed ones
    // in fillGrid.
    if (AutoFitColumnsOn)
        vst->resizeColumnsToContents();
    UpdateActions();
}

// ---- Closing and settings

void TAllSearchForm::reject() { close(); }

void TAllSearchForm::showEvent(QShowEvent* Event)
{
    TWinMagnetForm::showEvent(Event);
    // Without a stored place the window opens centred on its screen, as the
    // program's other windows do, not in the corner over the MiniBar.
    if (!FPlaced && !isMaximized()) {
        // Centres once only. Later shows keep the place the user has moved the window to.
        FPlaced = true;
        if (const QScreen* screen = this->screen()) {
            // The frame includes the title bar, and move() places the frame's corner, so the whole
            // window is centred: a frame of 776 by 600 on a free area of 1920 by 1040 goes to 572,
            // 220.
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    // Checked at each show, since the database or its index may have changed since the window was
    // built.
    ShowIndexNeededIfEmpty();
}

void TAllSearchForm::closeEvent(QCloseEvent* Event)
{
    if (FSearching) {
        // Close stops the running search; the window stays with what it found.
        FStopRequested = true;
        Event->ignore();
        return;
    }
    // Settings and SQL text are stored before the question below, so they are kept even if the
    // user cancels the closing.
    saveSettings();
    saveLastSql();
    if (CurrentTab() == tabSql && SqlModified) {
        if (!askToSaveSql()) {
            Event->ignore();
            return;
        }
        // After Do Not Save the flag would still be set, and showing and closing the window again
        // would repeat the question.
        SqlModified = false;
    }
    Event->accept();
}

void TAllSearchForm::loadLastSql()
{
    QString text;
    const QString file = LastSqlFileName(FDataFolder);
    // With no stored text the editor stays empty. Line ends become single line feeds before the
    // text goes in, as for an opened file.
    if (QFileInfo::exists(file) && LoadSqlFile(file, text)) {
        FLoading = true;
        SQLText->setPlainText(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        FLoading = false;
    }
}

void TAllSearchForm::saveLastSql()
{
    const QString file = LastSqlFileName(FDataFolder);
    // The folder is made when it is missing, so the text is kept in a new
    // data folder too; a failure to write is not reported.
    QDir().mkpath(QFileInfo(file).absolutePath());
    SaveSqlFile(file, SQLText->toPlainText());
}

void TAllSearchForm::loadSettings()
{
    TvelmRegistry registry(FSettingsFile);
    // The key is not created for reading, so on a first run the defaults of the build methods
    // stand. Further down each value is read only if it exists, so older settings leave newer
    // options at their defaults.
    if (!registry.OpenKey(QStringLiteral("AllSearchForm"), false))
        return;
    auto has = [&](const char* Name) { return registry.ValueExists(QString::fromLatin1(Name)); };
    auto readBool = [&](const char* Name) { return registry.ReadBool(QString::fromLatin1(Name)); };
    auto readInt = [&](const char* Name) { return registry.ReadInteger(QString::fromLatin1(Name)); };
    QRect place = geometry();
    // One stored coordinate is enough to count as placed, which stops showEvent from centring the
    // window.
    FPlaced = has("Top") || has("Left");
    if (has("Top"))
        place.moveTop(readInt("Top"));
    if (has("Left"))
        place.moveLeft(readInt("Left"));
    // A stored size below 200 is raised to 200, so the window cannot come back too small to use.
    if (has("Width"))
        place.setWidth(std::max(200, readInt("Width")));
    if (has("Height"))
        place.setHeight(std::max(200, readInt("Height")));
    // Set before the maximized state, so that leaving it brings back the stored rectangle.
    setGeometry(place);
    if (has("Maximized") && readBool("Maximized"))
        setWindowState(windowState() | Qt::WindowMaximized);
    if (has("Topmost"))
        actAlwaysOnTop->setChecked(readBool("Topmost"));
    if (has("AutoFitColumns"))
        AutoFitColumnsOn = readBool("AutoFitColumns");
    // The section comes before the field, because ChooseField accepts only names from the chosen
    // section's list. Without a connection the section is not restored, and the stored field then
    // finds no list to match.
    if (has("smSearchIn.tag") && FModule.Connected()) {
        const int tag = readInt("smSearchIn.tag");
        ChooseSection(SearchSectionOf(tag) ? tag : kNoSearchSection);
    }
    if (has("smFieldName.caption"))
        ChooseField(registry.ReadString(QStringLiteral("smFieldName.caption")));
    if (has("edSearchText.text"))
        edSearchText->setText(registry.ReadString(QStringLiteral("edSearchText.text")));
    if (has("edSearchWords.text"))
        edSearchWords->setText(registry.ReadString(QStringLiteral("edSearchWords.text")));
    // Each box is stored under its object name. Restoring a tick does not enable a box the user
    // has no right to.
    for (QCheckBox* box : SectionBoxes)
        if (registry.ValueExists(box->objectName()))
            box->setChecked(registry.ReadBool(box->objectName()));
    if (has("SearchWhileTyping"))
        cbWantInstantResults->setChecked(readBool("SearchWhileTyping"));
    if (has("ShowTextExtract"))
        cbShowTextExtract->setChecked(readBool("ShowTextExtract"));
    // A missing key is handed over as an empty string.
    MRUFullSearch.Load([&](const QString& Key) {
        return registry.ValueExists(Key) ? registry.ReadString(Key) : QString();
    });
}

void TAllSearchForm::saveSettings()
{
    TvelmRegistry registry(FSettingsFile);
    if (!registry.OpenKey(QStringLiteral("AllSearchForm"), true))
        return;
    const bool maximized = isMaximized();
    registry.WriteBool(QStringLiteral("Maximized"), maximized);
    // While maximized, the earlier normal position and size are left in the file, since the
    // full-screen rectangle would otherwise replace them.
    if (!maximized) {
        registry.WriteInteger(QStringLiteral("Top"), geometry().top());
        registry.WriteInteger(QStringLiteral("Left"), geometry().left());
        registry.WriteInteger(QStringLiteral("Width"), width());
        registry.WriteInteger(QStringLiteral("Height"), height());
    }
    registry.WriteBool(QStringLiteral("Topmost"), actAlwaysOnTop->isChecked());
    registry.WriteBool(QStringLiteral("AutoFitColumns"), AutoFitColumnsOn);
    registry.WriteInteger(QStringLiteral("smSearchIn.ImageIndex"), FSectionImage);
    // On loading, this tag decides the section, and ChooseSection works out the caption and
    // picture from it.
    registry.WriteInteger(QStringLiteral("smSearchIn.tag"), FSectionTag);
    registry.WriteString(QStringLiteral("smSearchIn.caption"),
                         FSectionCaption.isEmpty() ? QStringLiteral("Choose a Section") : FSectionCaption);
    registry.WriteInteger(QStringLiteral("smFieldName.ImageIndex"), FFieldName.isEmpty() ? kNoSectionImage : FSectionImage);
    registry.WriteInteger(QStringLiteral("smFieldName.tag"), FFieldName.isEmpty() ? kNoSearchSection : FSectionTag);
    registry.WriteString(QStringLiteral("smFieldName.caption"), FFieldName);
    registry.WriteString(QStringLiteral("edSearchText.text"), edSearchText->text());
    registry.WriteString(QStringLiteral("edSearchWords.text"), edSearchWords->text());
    for (QCheckBox* box : SectionBoxes)
        registry.WriteBool(box->objectName(), box->isChecked());
    registry.WriteBool(QStringLiteral("SearchWhileTyping"), cbWantInstantResults->isChecked());
    registry.WriteBool(QStringLiteral("ShowTextExtract"), cbShowTextExtract->isChecked());
    // Old entries are removed first because the list may have become shorter: with five stored and
    // two left, numbers 2 to 4 would otherwise return at the next start.
    for (int i = 0; i < TSearchHistory::kMostEntries; ++i)
        if (registry.ValueExists(QStringLiteral("MRUFullSearch%1").arg(i)))
            registry.DeleteValue(QStringLiteral("MRUFullSearch%1").arg(i));
    MRUFullSearch.Save([&](const QString& Key, const QString& Value) { registry.WriteString(Key, Value); });
    // A failed write is only logged, so closing the window goes on.
    try {
        registry.UpdateFile();
    } catch (const std::exception& error) {
        qWarning("The search window's settings were not written: %s", error.what());
    }
}

// Registers how to make the window under its class name, so other code can open it without knowing
// the type.
void RegisterSearchWindow()
{
    RegisterToolWindow(QStringLiteral("TAllSearchForm"), []() -> QWidget* {
        // dm is read when a window is asked for, not at registration, so registering may come
        // before the data module exists. Without a module no window is made.
        if (!dm)
            return nullptr;
        return new TAllSearchForm(*dm, MainSettingsFile(), DataFilesFolder());
    });
}
