#include "tools/importexport/import_export_form.h"

#include "tools/importexport/calendar_file_export.h"
#include "sections/calendar/ical/ical_event_writer.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/tool_windows.h"
#include "app/folders/folder_types.h"
#include "app/folders/nav_node_data.h"
#include "app/navigator/item_roles.h"
#include "app/navigator/navigator_tree.h"
#include "app/sections/section_window.h"
#include "data/front/velm_db.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "base/datetime/datetime.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/folders/folders.h"
#include "sections/mail/dbx/dbx_reader.h"
#include "sections/notes/window/older_notes_database.h"
#include "app/csv/csv_import_form.h"
#include "app/csv/csv_import_kinds.h"
#include "tools/importexport/csv_secret_protectors.h"
#include "tools/importexport/file_export.h"
#include "sections/mail/import/mail_file_import.h"
#include "tools/importexport/pocketpc_info_form.h"
#include "tools/importexport/record_scope.h"
#include "tools/importexport/vcard_import.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

constexpr int kFormatIndexRole = Qt::UserRole + 1;
constexpr int kFormatDescriptionRole = Qt::UserRole + 2;
constexpr int kFormatExtensionRole = Qt::UserRole + 3;
const char* const kSection = "ImportExportForm";

// The format list draws each entry on two lines: the name in bold, its
// description below it.
class TFormatDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        QStyleOptionViewItem plain = Option;
        initStyleOption(&plain, Index);
        plain.text.clear();
        QStyle* style = plain.widget ? plain.widget->style() : nullptr;
        if (style)
            style->drawControl(QStyle::CE_ItemViewItem, &plain, Painter, plain.widget);
        const bool selected = Option.state & QStyle::State_Selected;
        Painter->save();
        Painter->setPen(selected ? Option.palette.color(QPalette::HighlightedText) : ToQColor(ThemePalette.WindowText));
        QFont bold = Option.font;
        bold.setBold(true);
        const int left = Option.rect.left() + 35;
        Painter->setFont(bold);
        const int ascent = QFontMetrics(bold).ascent();
        Painter->drawText(left, Option.rect.top() + 1 + ascent, Index.data(Qt::DisplayRole).toString());
        Painter->setFont(Option.font);
        Painter->drawText(left, Option.rect.top() + 13 + ascent, Index.data(kFormatDescriptionRole).toString());
        Painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(Option, Index);
        size.setHeight(std::max(size.height(), 14 + QFontMetrics(Option.font).height() + 4));
        return size;
    }
};

QString folderItemCaption() { return QStringLiteral("Please choose a folder"); }

} // namespace

// The program-side trees take the data module's shared tree behaviour,
// but choosing a node there changes nothing in the section windows. The
// flat resource list draws its own rows.
class TWizardTreeHandlers : public TNavigatorHandlers {
public:
    explicit TWizardTreeHandlers(Tdm& Module) : FModule(Module) {}
    bool IsResourceList(TNavigatorTree* Tree) const { return Tree->property("ResourceList").toBool(); }
    void vstPlannersTreeInitNode(TNavigatorTree* Tree, TNavNode* Node) override
    {
        if (!IsResourceList(Tree))
            FModule.vstPlannersTreeInitNode(Tree, Node);
    }
    void vstPlannersTreeInitChildren(TNavigatorTree* Tree, TNavNode* Node) override
    {
        if (!IsResourceList(Tree))
            FModule.vstPlannersTreeInitChildren(Tree, Node);
    }
    void vstPlannersTreeGetText(TNavigatorTree* Tree, TNavNode* Node, bool Static, QString& Text) override
    {
        if (!IsResourceList(Tree)) {
            FModule.vstPlannersTreeGetText(Tree, Node, Static, Text);
            return;
        }
        const TNavNodeData* data = Node->Data();
        if (!Static)
            Text = data->Name;
        else if (data->Id > 0)
            Text = QStringLiteral("(%1)").arg(data->NumOfItems);
    }
    void vstPlannersTreePaintText(TNavigatorTree* Tree, TNavNode* Node, bool Static, bool Selected, QFont& Font,
                                  QColor& Color) override
    {
        if (!IsResourceList(Tree))
            FModule.vstPlannersTreePaintText(Tree, Node, Static, Selected, Font, Color);
    }
    int vstPlannersTreeMeasureItem(TNavigatorTree* Tree, TNavNode* Node, const QFont& Font) override
    {
        return FModule.vstPlannersTreeMeasureItem(Tree, Node, Font);
    }
    int vstPlannersTreeGetImageIndex(TNavigatorTree* Tree, TNavNode* Node, TNavImageKind Kind) override
    {
        if (IsResourceList(Tree))
            return Node->Data()->ImageIndex;
        return FModule.vstPlannersTreeGetImageIndex(Tree, Node, Kind);
    }
    void vstPlannersTreeBeforeCellPaint(TNavigatorTree* Tree, TNavNode* Node, QPainter& Painter,
                                        const QRect& CellRect) override
    {
        if (!IsResourceList(Tree))
            FModule.vstPlannersTreeBeforeCellPaint(Tree, Node, Painter, CellRect);
    }
    int vstPlannersTreeCompareNodes(TNavigatorTree* Tree, const TNavNode* A, const TNavNode* B) override
    {
        return FModule.vstPlannersTreeCompareNodes(Tree, A, B);
    }
    void vstPlannersTreeCollapsed(TNavigatorTree* Tree, TNavNode* Node) override
    {
        if (!IsResourceList(Tree))
            FModule.vstPlannersTreeCollapsed(Tree, Node);
    }
    void vstPlannersTreeChange(TNavigatorTree*, TNavNode*) override {}
    void vstPlannersTreeEditing(TNavigatorTree* Tree, TNavNode* Node, bool& Allowed) override
    {
        if (IsResourceList(Tree))
            Allowed = false;
        else
            FModule.vstPlannersTreeEditing(Tree, Node, Allowed);
    }
    void vstPlannersTreeNewText(TNavigatorTree* Tree, TNavNode* Node, const QString& NewText) override
    {
        if (!IsResourceList(Tree))
            FModule.vstPlannersTreeNewText(Tree, Node, NewText);
    }
    void vstPlannersTreeKeyUp(TNavigatorTree* Tree, int& Key, Qt::KeyboardModifiers Shift) override
    {
        // The Delete key would run a section window's delete command.
        if (Key != Qt::Key_Delete && !IsResourceList(Tree))
            FModule.vstPlannersTreeKeyUp(Tree, Key, Shift);
    }

private:
    Tdm& FModule;
};

TImportExportForm::TImportExportForm(Tdm& Module, QWidget* Owner)
    : TWinMagnetForm(Owner, Qt::Window), FModule(Module), FTreeHandlers(std::make_unique<TWizardTreeHandlers>(Module))
{
    setObjectName(QStringLiteral("ImportExportForm"));
    setWindowTitle(QStringLiteral("Import / Export"));
    setModal(true);
    resize(640, 480);

    actBeginImport = new QAction(QStringLiteral("Import data into Zentavo"), this);
    actBeginExport = new QAction(QStringLiteral("Export data out of Zentavo"), this);
    actBeginSyncOutlook = new QAction(QStringLiteral("Synchronize Zentavo with Outlook"), this);
    actBeginSyncPPC = new QAction(QStringLiteral("Synchronize Zentavo with PocketPC"), this);
    actBack = new QAction(QStringLiteral("Back..."), this);
    actNext = new QAction(QStringLiteral("Next..."), this);
    actHelp = new QAction(QStringLiteral("Help"), this);
    for (auto [action, name] : {std::pair{actBeginImport, "actBeginImport"}, {actBeginExport, "actBeginExport"},
                                {actBeginSyncOutlook, "actBeginSyncOutlook"}, {actBeginSyncPPC, "actBeginSyncPPC"},
                                {actBack, "actBack"}, {actNext, "actNext"}, {actHelp, "actHelp"}})
        action->setObjectName(QLatin1String(name));
    actBeginSyncOutlook->setToolTip(OutlookUnavailableText());
    actBeginSyncPPC->setToolTip(MobileDevicesUnavailableText());
    connect(actBeginImport, &QAction::triggered, this, [this] { ShowStep(42); });
    connect(actBeginExport, &QAction::triggered, this, [this] { ShowStep(59); });
    connect(actBeginSyncOutlook, &QAction::triggered, this, [this] { unavailable(OutlookUnavailableText()); });
    connect(actBeginSyncPPC, &QAction::triggered, this, [this] { unavailable(MobileDevicesUnavailableText()); });
    connect(actBack, &QAction::triggered, this, [this] {
        if (BackStep != -1)
            ShowStep(BackStep);
    });
    connect(actNext, &QAction::triggered, this, &TImportExportForm::nextClicked);

    auto* layout = new QVBoxLayout(this);
    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("PanelHeader"));
    header->setAutoFillBackground(true);
    auto* headerLayout = new QHBoxLayout(header);
    HeaderLabel = new QLabel(header);
    HeaderLabel->setObjectName(QStringLiteral("HeaderLabel"));
    HeaderLabel->setWordWrap(true);
    HeaderLabel->setMinimumHeight(40);
    headerLayout->addWidget(HeaderLabel);
    layout->addWidget(header);
    PageControl1 = new QStackedWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1, 1);
    buildPages();

    auto* buttons = new QHBoxLayout;
    auto* help = new QToolButton(this);
    help->setDefaultAction(actHelp);
    buttons->addWidget(help);
    buttons->addStretch(1);
    for (QAction* action : {actBack, actNext}) {
        auto* button = new QPushButton(action->text(), this);
        button->setObjectName(action->objectName() + QStringLiteral("Button"));
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
        buttons->addWidget(button);
    }
    bClose = new QPushButton(QStringLiteral("&Close"), this);
    bClose->setObjectName(QStringLiteral("bClose"));
    connect(bClose, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(bClose);
    layout->addLayout(buttons);

    // The choice pages' rights, once.
    const auto has = [this](int Permission) { return FModule.SignedIn() && FModule.HasPermission(Permission); };
    for (TChoicePage page : {TChoicePage::OutlookOptions, TChoicePage::PPCOptions, TChoicePage::GenImport,
                             TChoicePage::GenExport}) {
        const std::vector<TChoiceButton>& table = ChoiceButtons(page);
        const auto& radios = FChoiceButtons[static_cast<int>(page)];
        for (size_t i = 0; i < table.size(); ++i) {
            radios[i]->setEnabled(ChoiceButtonEnabled(table[i], has));
            radios[i]->setToolTip(UnavailableHint(page, table[i]));
        }
    }
    ChoiceButton(QStringLiteral("rbImportOutlookApps"))->setChecked(true);
    ChoiceButton(QStringLiteral("rbImportPPCApps"))->setChecked(true);
    ChoiceButton(QStringLiteral("rbExportContactsFile"))->setChecked(true);
    rbExportSpecificFolder->setChecked(true);
    readSettings();
    ShowStep(0);
}

TImportExportForm::~TImportExportForm() = default;

// ---- Pages

void TImportExportForm::buildPages()
{
    PageControl1->addWidget(buildBeginPage());
    PageControl1->addWidget(buildFinishedPage());
    PageControl1->addWidget(buildChoicePage(TChoicePage::OutlookOptions));
    PageControl1->addWidget(buildOutlookFolderPage(false));
    PageControl1->addWidget(buildOutlookFolderPage(true));
    PageControl1->addWidget(buildChoicePage(TChoicePage::PPCOptions));
    PageControl1->addWidget(buildDevicePage(false));
    PageControl1->addWidget(buildDevicePage(true));
    PageControl1->addWidget(buildChoicePage(TChoicePage::GenImport));
    PageControl1->addWidget(buildImportFilePage());
    PageControl1->addWidget(buildChoicePage(TChoicePage::GenExport));
    PageControl1->addWidget(buildExportFilePage());
    for (int i = 0; i < kWizardPageCount; ++i)
        PageControl1->widget(i)->setObjectName(WizardPageName(static_cast<TWizardPage>(i)));
}

QWidget* TImportExportForm::buildBeginPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    for (QAction* action : {actBeginImport, actBeginExport, actBeginSyncOutlook, actBeginSyncPPC}) {
        auto* button = new QToolButton(page);
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setMinimumWidth(280);
        button->setMinimumHeight(36);
        layout->addWidget(button, 0, Qt::AlignHCenter);
    }
    layout->addStretch(1);
    return page;
}

QWidget* TImportExportForm::buildFinishedPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    for (const char* text : {"Process has finished.", "Click on \"Back\" to process another file,.",
                             "Click on \"Next\" to go back to the start and select a new Import or Export.",
                             "Click on \"Close\" to close this window."})
        layout->addWidget(new QLabel(QString::fromLatin1(text), page));
    layout->addStretch(1);
    return page;
}

QWidget* TImportExportForm::buildChoicePage(TChoicePage Page)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto& radios = FChoiceButtons[static_cast<int>(Page)];
    for (const TChoiceButton& button : ChoiceButtons(Page)) {
        auto* radio = new QRadioButton(QString::fromLatin1(button.Caption), page);
        radio->setObjectName(QLatin1String(button.Name));
        radios.push_back(radio);
        layout->addWidget(radio);
    }
    layout->addStretch(1);
    return page;
}

QWidget* TImportExportForm::buildOutlookFolderPage(bool Export)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* trees = new QHBoxLayout;
    auto* outlook = new QTreeWidget(page);
    outlook->setObjectName(Export ? QStringLiteral("vstOutlookExport") : QStringLiteral("vstOutlook"));
    outlook->setHeaderHidden(true);
    auto* program = new TNavigatorTree(0, page, FTreeHandlers.get());
    program->setObjectName(Export ? QStringLiteral("vstDOexport") : QStringLiteral("vstDO"));
    trees->addWidget(outlook);
    trees->addWidget(program);
    layout->addLayout(trees, 1);
    auto* panel = new QWidget(page);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->addWidget(new QLabel(QStringLiteral("Added: 0   Updated: 0"), panel));
    panelLayout->addWidget(new QProgressBar(panel));
    panelLayout->addWidget(new QCheckBox(Export ? QStringLiteral("Update Outlook record with details from Zentavo")
                                                : QStringLiteral("Update Zentavo record with details from Outlook"),
                                         panel));
    auto* start = new QPushButton(QStringLiteral("Start"), panel);
    connect(start, &QPushButton::clicked, this, [this] { unavailable(OutlookUnavailableText()); });
    panelLayout->addWidget(start);
    layout->addWidget(panel);
    if (Export) {
        vstOutlookExport = outlook;
        vstDOexport = program;
        PanelOutlookExportProgress = panel;
        StartButtonExport = start;
        Paneldates = new QWidget(page);
        auto* dates = new QHBoxLayout(Paneldates);
        dtFromExport = new QDateEdit(Paneldates);
        dtToExport = new QDateEdit(Paneldates);
        dates->addWidget(dtFromExport);
        dates->addWidget(dtToExport);
        layout->insertWidget(0, Paneldates);
    } else {
        vstOutlook = outlook;
        vstDO = program;
        PanelOutlookProgress = panel;
        StartButton = start;
    }
    return page;
}

QWidget* TImportExportForm::buildDevicePage(bool Export)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* tree = new TNavigatorTree(0, page, FTreeHandlers.get());
    tree->setObjectName(Export ? QStringLiteral("vstPPCexport") : QStringLiteral("vstPPC"));
    layout->addWidget(tree, 1);
    layout->addWidget(new QLabel(QStringLiteral("Added: 0   Updated: 0"), page));
    layout->addWidget(new QProgressBar(page));
    layout->addWidget(new QRadioButton(QStringLiteral("Check if record already exists"), page));
    layout->addWidget(new QRadioButton(QStringLiteral("Always add new record"), page));
    layout->addWidget(new QCheckBox(Export ? QStringLiteral("Update PocketPC record") : QStringLiteral("Update Zentavo record"), page));
    auto* start = new QPushButton(QStringLiteral("Start"), page);
    connect(start, &QPushButton::clicked, this, [this] { unavailable(MobileDevicesUnavailableText()); });
    layout->addWidget(start);
    (Export ? vstPPCexport : vstPPC) = tree;
    return page;
}

QWidget* TImportExportForm::buildImportFilePage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* fileRow = new QHBoxLayout;
    edFile = new QLineEdit(page);
    edFile->setObjectName(QStringLiteral("edFile"));
    velmButton3 = new QPushButton(QStringLiteral("Browse..."), page);
    velmButton3->setObjectName(QStringLiteral("velmButton3"));
    fileRow->addWidget(edFile, 1);
    fileRow->addWidget(velmButton3);
    layout->addLayout(fileRow);
    eb_ItemFolder = new QToolButton(page);
    eb_ItemFolder->setObjectName(QStringLiteral("eb_ItemFolder"));
    eb_ItemFolder->setText(folderItemCaption());
    eb_ItemFolder->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    layout->addWidget(eb_ItemFolder);
    SpTBXToolbar4 = new QToolBar(page);
    SpTBXToolbar4->setObjectName(QStringLiteral("SpTBXToolbar4"));
    cbUserImportFile = new QToolButton(SpTBXToolbar4);
    cbUserImportFile->setObjectName(QStringLiteral("cbUserImportFile"));
    cbUserImportFile->setText(QStringLiteral("Choose Resource"));
    SpTBXToolbar4->addWidget(cbUserImportFile);
    layout->addWidget(SpTBXToolbar4);
    ProgressBarImportFile = new QProgressBar(page);
    layout->addWidget(ProgressBarImportFile);
    velmButton2 = new QPushButton(QStringLiteral("Start"), page);
    velmButton2->setObjectName(QStringLiteral("velmButton2"));
    layout->addWidget(velmButton2, 0, Qt::AlignRight);
    layout->addStretch(1);
    connect(eb_ItemFolder, &QToolButton::clicked, this, [this] { chooseFolder(eb_ItemFolder, false); });
    rebuildResourceMenu(cbUserImportFile);
    connect(velmButton2, &QPushButton::clicked, this, &TImportExportForm::StartImport);
    connect(velmButton3, &QPushButton::clicked, this, &TImportExportForm::BrowseImportFile);
    return page;
}

QWidget* TImportExportForm::buildExportFilePage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* fileRow = new QHBoxLayout;
    edExportFile = new QLineEdit(page);
    edExportFile->setObjectName(QStringLiteral("edExportFile"));
    velmButton5 = new QPushButton(QStringLiteral("Browse..."), page);
    velmButton5->setObjectName(QStringLiteral("velmButton5"));
    fileRow->addWidget(edExportFile, 1);
    fileRow->addWidget(velmButton5);
    layout->addLayout(fileRow);
    auto* middle = new QHBoxLayout;
    auto* range = new QVBoxLayout;
    rbExportSpecificFolder = new QRadioButton(QStringLiteral("All Records in a Specific Folder:"), page);
    rbExportSpecificFolder->setObjectName(QStringLiteral("rbExportSpecificFolder"));
    range->addWidget(rbExportSpecificFolder);
    eb_ItemExportFolder = new QToolButton(page);
    eb_ItemExportFolder->setObjectName(QStringLiteral("eb_ItemExportFolder"));
    eb_ItemExportFolder->setText(folderItemCaption());
    eb_ItemExportFolder->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    range->addWidget(eb_ItemExportFolder);
    SpTBXToolbar3 = new QToolBar(page);
    SpTBXToolbar3->setObjectName(QStringLiteral("SpTBXToolbar3"));
    cbUser = new QToolButton(SpTBXToolbar3);
    cbUser->setObjectName(QStringLiteral("cbUser"));
    cbUser->setText(QStringLiteral("Choose Resource"));
    SpTBXToolbar3->addWidget(cbUser);
    range->addWidget(SpTBXToolbar3);
    rbExportAllRecords = new QRadioButton(QStringLiteral("All Records"), page);
    rbExportAllRecords->setObjectName(QStringLiteral("rbExportAllRecords"));
    rbExportSelectedRecords = new QRadioButton(QStringLiteral("Only The Selected Records"), page);
    rbExportSelectedRecords->setObjectName(QStringLiteral("rbExportSelectedRecords"));
    rbExportShownRecords = new QRadioButton(QStringLiteral("Only The Shown Records"), page);
    rbExportShownRecords->setObjectName(QStringLiteral("rbExportShownRecords"));
    for (QRadioButton* radio : {rbExportAllRecords, rbExportSelectedRecords, rbExportShownRecords})
        range->addWidget(radio);
    range->addStretch(1);
    middle->addLayout(range, 1);
    vstExportFormat = new QTreeWidget(page);
    vstExportFormat->setObjectName(QStringLiteral("vstExportFormat"));
    vstExportFormat->setHeaderLabels({QStringLiteral("Format")});
    vstExportFormat->setRootIsDecorated(false);
    vstExportFormat->setItemDelegate(new TFormatDelegate(vstExportFormat));
    vstExportFormat->setSortingEnabled(true);
    vstExportFormat->sortByColumn(0, Qt::AscendingOrder);
    middle->addWidget(vstExportFormat, 1);
    layout->addLayout(middle, 1);
    ProgressBarExport = new QProgressBar(page);
    ProgressBarExport->setObjectName(QStringLiteral("ProgressBarExport"));
    layout->addWidget(ProgressBarExport);
    velmButton4 = new QPushButton(QStringLiteral("Start"), page);
    velmButton4->setObjectName(QStringLiteral("velmButton4"));
    layout->addWidget(velmButton4, 0, Qt::AlignRight);
    connect(velmButton5, &QPushButton::clicked, this, &TImportExportForm::BrowseExportFile);
    connect(velmButton4, &QPushButton::clicked, this, &TImportExportForm::StartExport);
    connect(eb_ItemExportFolder, &QToolButton::clicked, this, [this] { chooseFolder(eb_ItemExportFolder, true); });
    connect(vstExportFormat, &QTreeWidget::currentItemChanged, this, &TImportExportForm::formatChosen);
    rebuildResourceMenu(cbUser);
    return page;
}

// ---- Steps

TWizardPage TImportExportForm::CurrentPage() const
{
    return static_cast<TWizardPage>(PageControl1->currentIndex());
}

QRadioButton* TImportExportForm::ChoiceButton(const QString& Name) const
{
    for (const auto& radios : FChoiceButtons)
        for (QRadioButton* radio : radios)
            if (radio->objectName() == Name)
                return radio;
    return nullptr;
}

void TImportExportForm::ShowStep(int Step)
{
    if (IsOutlookStep(Step) || IsDeviceStep(Step)) {
        // No Outlook to automate and no device layer on this system: the
        // window offers what it can instead of a page that cannot work.
        ShowStep(0);
        unavailable(IsOutlookStep(Step) ? OutlookUnavailableText() : MobileDevicesUnavailableText());
        return;
    }
    const int oldStep = CurrentStep;
    CurrentStep = Step;
    BackStep = -1;
    NextStep = -1;
    const TStepEntry entry = StepEntry(Step, oldStep);
    if (entry.Listed) {
        HeaderLabel->setText(entry.Header);
        PageControl1->setCurrentIndex(static_cast<int>(entry.Page));
        BackStep = entry.Back;
        NextStep = entry.Next;
        prepare(entry);
    }
    updateActions();
}

void TImportExportForm::updateActions()
{
    const bool signedIn = FModule.SignedIn();
    actBeginImport->setEnabled(signedIn && FModule.HasPermission(13));
    actBeginExport->setEnabled(signedIn && FModule.HasPermission(14));
    actBeginSyncOutlook->setEnabled(false);
    actBeginSyncPPC->setEnabled(false);
    actBack->setEnabled(BackStep != -1);
    actNext->setEnabled(NextStep != -1);
}

TChoicePage TImportExportForm::choicePageOf(TWizardPage Page) const
{
    switch (Page) {
    case TWizardPage::tsOutlookOptions: return TChoicePage::OutlookOptions;
    case TWizardPage::tsPPCOptions: return TChoicePage::PPCOptions;
    case TWizardPage::tsGenImport: return TChoicePage::GenImport;
    default: return TChoicePage::GenExport;
    }
}

void TImportExportForm::nextClicked()
{
    const TWizardPage page = CurrentPage();
    if (page == TWizardPage::tsOutlookOptions || page == TWizardPage::tsPPCOptions ||
        page == TWizardPage::tsGenImport || page == TWizardPage::tsGenExport) {
        const TChoicePage choice = choicePageOf(page);
        const std::vector<TChoiceButton>& table = ChoiceButtons(choice);
        const auto& radios = FChoiceButtons[static_cast<int>(choice)];
        for (size_t i = 0; i < table.size(); ++i)
            // A button the user may not use leads nowhere, even when it
            // was checked at creation.
            if (radios[i]->isChecked() && radios[i]->isEnabled())
                NextStep = table[i].Step;
    }
    if (NextStep != -1)
        ShowStep(NextStep);
}

void TImportExportForm::prepare(const TStepEntry& Entry)
{
    switch (Entry.Preparation) {
    case TStepPreparation::A:
    case TStepPreparation::C:
    case TStepPreparation::E:
        FolderKind = Entry.FolderKind;
        break;
    default: break;
    }
    switch (Entry.Preparation) {
    case TStepPreparation::A:
        FillImportFolderTree();
        PanelOutlookProgress->hide();
        break;
    case TStepPreparation::B:
        PanelOutlookProgress->show();
        Paneldates->hide();
        StartButton->setEnabled(true);
        break;
    case TStepPreparation::C:
        FillExportFolderTree();
        PanelOutlookExportProgress->hide();
        Paneldates->setVisible(Entry.DatePanelShown);
        break;
    case TStepPreparation::D:
        PanelOutlookExportProgress->show();
        Paneldates->setVisible(Entry.DatePanelShown);
        StartButtonExport->setEnabled(true);
        break;
    case TStepPreparation::E:
        FillFolderTree(Entry.Page == TWizardPage::tsImportPPC ? vstPPC : vstPPCexport);
        break;
    case TStepPreparation::F: prepareImportPage(); break;
    case TStepPreparation::G: prepareExportPage(); break;
    case TStepPreparation::None: break;
    }
}

void TImportExportForm::setFolderItem(QToolButton* Item, int FolderId)
{
    QString name;
    FModule.GetFolderName(FolderId, name);
    Item->setProperty("Tag", FolderId);
    Item->setText(name.isEmpty() ? folderItemCaption() : name);
}

void TImportExportForm::prepareImportPage()
{
    SpTBXToolbar4->setVisible(CurrentStep == 43);
    if (CurrentStep == 43) {
        presetResource(cbUserImportFile);
        return;
    }
    const int section = SectionOfStep(CurrentStep);
    if (section >= 0 && FModule.CurrentFolders[section].Id >= 1)
        setFolderItem(eb_ItemFolder, FModule.CurrentFolders[section].Id);
}

TListState TImportExportForm::listState(int Section, std::vector<int>* Selected, std::vector<int>* Shown) const
{
    TListState state;
    if (Section < 0 || Section >= int(FModule.SectionWindows.size()))
        return state;
    TSectionWindow* window = AsSectionWindow(FModule.SectionWindows[Section].data());
    QAbstractItemView* list = window ? window->ItemList() : nullptr;
    if (!list || !list->model())
        return state;
    state.Open = true;
    QAbstractItemModel& model = *list->model();
    state.Rows = model.rowCount();
    if (Shown)
        for (int row = 0; row < state.Rows; ++row)
            Shown->push_back(model.index(row, 0).data(kItemIdRole).toInt());
    if (list->selectionModel()) {
        // The rows in list order, whatever order they were selected in.
        QModelIndexList rows = list->selectionModel()->selectedRows();
        std::sort(rows.begin(), rows.end(), [](const QModelIndex& A, const QModelIndex& B) { return A.row() < B.row(); });
        state.Selected = int(rows.size());
        if (Selected)
            for (const QModelIndex& index : rows)
                Selected->push_back(index.data(kItemIdRole).toInt());
    }
    return state;
}

void TImportExportForm::prepareExportPage()
{
    SpTBXToolbar3->setVisible(CurrentStep == 60);
    eb_ItemExportFolder->setVisible(CurrentStep != 60);
    FillExportFormats();
    const TExportKind* kind = ExportKindOfStep(CurrentStep);
    if (!kind)
        return;
    int count = 0;
    try {
        if (FModule.Connected()) {
            const TRecordScope scope(*FModule.Zentv, *kind, ExportViewerOf(FModule));
            count = CountScopedRecords(*FModule.Zentv, *kind, scope);
        }
    } catch (const std::exception& error) {
        DynaMessOK(mkError, QString::fromUtf8(error.what()));
    }
    const TRangeCaptions captions = RangeCaptions(CurrentStep, count, listState(kind->Section, nullptr, nullptr));
    const std::pair<QRadioButton*, const TRangeOption*> options[] = {
        {rbExportSpecificFolder, &captions.SpecificFolder},
        {rbExportAllRecords, &captions.AllRecords},
        {rbExportSelectedRecords, &captions.SelectedRecords},
        {rbExportShownRecords, &captions.ShownRecords}};
    for (const auto& [radio, option] : options) {
        radio->setText(option->Caption);
        radio->setEnabled(option->Enabled);
    }
    // A choice that went away with the list falls back to the folder.
    for (const auto& [radio, option] : options)
        if (radio->isChecked() && !option->Enabled)
            rbExportSpecificFolder->setChecked(true);
    if (CurrentStep == 60) {
        presetResource(cbUser);
        return;
    }
    const int section = kind->Section;
    if (FModule.CurrentFolders[section].Id >= 1)
        setFolderItem(eb_ItemExportFolder, FModule.CurrentFolders[section].Id);
}

void TImportExportForm::FillExportFormats()
{
    vstExportFormat->setSortingEnabled(false);
    vstExportFormat->clear();
    for (const TExportFormat& format : ExportFormats(CurrentStep)) {
        auto* item = new QTreeWidgetItem(vstExportFormat);
        item->setText(0, format.Name);
        item->setData(0, kFormatIndexRole, format.Index);
        item->setData(0, kFormatDescriptionRole, format.Description);
        item->setData(0, kFormatExtensionRole, format.Extension);
    }
    vstExportFormat->setSortingEnabled(true);
    const Qt::SortOrder order = vstExportFormat->header()->sortIndicatorOrder();
    vstExportFormat->sortItems(0, order);
    if (QTreeWidgetItem* first = vstExportFormat->topLevelItem(0)) {
        vstExportFormat->setCurrentItem(first);
        first->setSelected(true);
    }
}

bool TImportExportForm::SelectExportFormat(int Index)
{
    for (int i = 0; i < vstExportFormat->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = vstExportFormat->topLevelItem(i);
        if (item->data(0, kFormatIndexRole).toInt() == Index) {
            vstExportFormat->setCurrentItem(item);
            return true;
        }
    }
    return false;
}

void TImportExportForm::formatChosen()
{
    const QTreeWidgetItem* item = vstExportFormat->currentItem();
    if (!item || edExportFile->text().isEmpty())
        return;
    edExportFile->setText(ReplaceFileExtension(edExportFile->text(), item->data(0, kFormatExtensionRole).toString()));
}

// ---- Folder items and resource choosers

void TImportExportForm::chooseFolder(QToolButton* Item, bool ExportPage)
{
    const TFolderChoice choice = FolderChoiceOfStep(CurrentStep, ExportPage);
    if (choice.TopType == 0)
        return;
    const int chosen = FModule.ChooseFolder(static_cast<TFolderType>(choice.TopType), Item->property("Tag").toInt(),
                                            static_cast<TFolderType>(choice.FolderType));
    if (chosen >= 0)
        setFolderItem(Item, chosen);
}

void TImportExportForm::rebuildResourceMenu(QToolButton* Chooser)
{
    auto* menu = new QMenu(Chooser);
    Chooser->setMenu(menu);
    Chooser->setPopupMode(QToolButton::InstantPopup);
    Chooser->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The resources are read afresh at each opening.
    connect(menu, &QMenu::aboutToShow, Chooser, [this, Chooser, menu] {
        menu->clear();
        const QString current = Chooser->property("Hint").toString();
        for (const Tdm::TdvResData& resource : FModule.CalendarResources) {
            QAction* item = menu->addAction(resource.Caption);
            if (FModule.ImageListUsers && resource.ImageIndex >= 0 && resource.ImageIndex < FModule.ImageListUsers->Count())
                item->setIcon(FModule.ImageListUsers->Icon(resource.ImageIndex));
            item->setToolTip(resource.ResourceID);
            if (resource.ResourceID == current)
                menu->setDefaultAction(item);
            const QString id = resource.ResourceID;
            const QIcon icon = item->icon();
            const QString caption = resource.Caption;
            connect(item, &QAction::triggered, Chooser, [Chooser, id, icon, caption] {
                Chooser->setText(caption);
                Chooser->setIcon(icon);
                Chooser->setProperty("Hint", id);
                Chooser->setToolTip(id);
            });
        }
        menu->addSeparator();
        menu->addAction(QStringLiteral("Cancel"));
    });
}

void TImportExportForm::presetResource(QToolButton* Chooser)
{
    Chooser->setProperty("Hint", QString());
    Chooser->setToolTip(QString());
    if (FModule.CalendarResources.empty())
        return;
    // The calendar window's selected resource when it has one, else the
    // first of the list.
    const Tdm::TdvResData* chosen = &FModule.CalendarResources.front();
    if (TSectionWindow* calendar = AsSectionWindow(FModule.SectionWindows[1].data()))
        if (const Tdm::TdvResData* selected = FModule.FindResourceData(calendar->SelectedResourceID()))
            chosen = selected;
    const Tdm::TdvResData& resource = *chosen;
    Chooser->setText(resource.Caption);
    if (FModule.ImageListUsers && resource.ImageIndex >= 0 && resource.ImageIndex < FModule.ImageListUsers->Count())
        Chooser->setIcon(FModule.ImageListUsers->Icon(resource.ImageIndex));
    Chooser->setProperty("Hint", resource.ResourceID);
    Chooser->setToolTip(resource.ResourceID);
}

// ---- Program-side trees

void TImportExportForm::FillFolderTree(TNavigatorTree* Tree)
{
    Tree->setProperty("ResourceList", FolderKind == 1502);
    Tree->BeginUpdate();
    Tree->Model()->Clear();
    Tree->EndUpdate();
    if (FolderKind == 1502) {
        Tree->SetImageLists(FModule.ImageListUsers, nullptr);
        Tree->BeginUpdate();
        for (const Tdm::TdvResData& resource : FModule.CalendarResources) {
            TNavNodeData data;
            data.Id = 0;
            data.Name = resource.Caption;
            data.FontName = resource.ResourceID;  // the node keeps its ResourceID as text
            data.FolderType = 1502;
            data.ImageIndex = resource.ImageIndex;
            Tree->Model()->AddChild(nullptr, data);
        }
        Tree->EndUpdate();
        return;
    }
    if (FolderKind != 300 && FolderKind != 600)
        return;
    Tree->SetImageLists(FModule.ImageListFolders, FModule.ImageListFlagMarkers);
    FModule.InitFolderTreeRoot(Tree, static_cast<TFolderType>(FolderKind));
    const int section = FolderKind == 300 ? 3 : 2;
    if (FModule.CurrentFolders[section].Id >= 1)
        FModule.LoadAndSelectNodeById(Tree, FModule.CurrentFolders[section].Id);
}

void TImportExportForm::FillImportFolderTree() { FillFolderTree(vstDO); }

void TImportExportForm::FillExportFolderTree() { FillFolderTree(vstDOexport); }

// ---- Export

void TImportExportForm::BrowseExportFile()
{
    TFileDialog& dialog = FModule.sd;
    dialog.Title = QStringLiteral("Velm Zentavo  - Export File");
    dialog.Filter = ExportFileFilter(CurrentStep);
    dialog.FilterIndex = 1;
    dialog.DefaultExt.clear();
    dialog.InitialDir = FModule.Options.LastExportCSVListPath;
    dialog.FileName = edExportFile->text();
    dialog.OverwritePrompt = true;
    if (!dialog.Execute())
        return;
    FModule.Options.LastExportCSVListPath = QFileInfo(dialog.FileName).absolutePath();
    edExportFile->setText(dialog.FileName);
}

int TImportExportForm::ExportTableToCsv(int ItemType, const QString& FileName)
{
    const TExportKind* kind = ExportKindOfItemType(ItemType);
    if (!kind || ItemType == 1400 || !FModule.Connected())
        return 0;
    TExportRange range;
    std::vector<int> selected, shown;
    listState(kind->Section, &selected, &shown);
    if (rbExportSpecificFolder->isChecked()) {
        range.Mode = TExportRange::TMode::Folder;
        range.FolderId = eb_ItemExportFolder->property("Tag").toInt();
        range.ResourceID = cbUser->property("Hint").toString();
    } else if (rbExportSelectedRecords->isChecked()) {
        range.Mode = TExportRange::TMode::Ids;
        range.Ids = selected;
    } else if (rbExportShownRecords->isChecked()) {
        range.Mode = TExportRange::TMode::Ids;
        range.Ids = shown;
    }
    const TRecordScope scope(*FModule.Zentv, *kind, ExportViewerOf(FModule));
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(file.errorString().toStdString());
    const int rows = ::ExportTableToCsv(*FModule.Zentv, *kind, range, scope, file, [this](int Position, int Maximum) {
        ProgressBarExport->setMaximum(std::max(Maximum, 1));
        ProgressBarExport->setValue(std::min(Position, std::max(Maximum, 1)));
    });
    if (!file.commit())
        throw std::runtime_error(file.errorString().toStdString());
    return rows;
}

int TImportExportForm::ExportCalendarFile(const TExportKind& Kind, const QString& FileName)
{
    TExportRange range;
    std::vector<int> selected, shown;
    listState(Kind.Section, &selected, &shown);
    if (rbExportSpecificFolder->isChecked()) {
        range.Mode = TExportRange::TMode::Folder;
        range.FolderId = eb_ItemExportFolder->property("Tag").toInt();
        range.ResourceID = cbUser->property("Hint").toString();
    } else if (rbExportSelectedRecords->isChecked() || rbExportShownRecords->isChecked()) {
        range.Mode = TExportRange::TMode::Ids;
        range.Ids = rbExportSelectedRecords->isChecked() ? selected : shown;
    }
    const TRecordScope scope(*FModule.Zentv, Kind, ExportViewerOf(FModule));
    const std::vector<int> ids = MessageIdsOfRange(*FModule.Zentv, Kind, range, scope);
    int count = 0;
    const TCalendarFileFormat format = CalendarFileFormatOf(FileName);
    QStringList withoutRecurrence;
    const QByteArray bytes = Kind.ItemType == 802
                                 ? AppointmentsCalendarFile(*FModule.Zentv, ids, count, format, &withoutRecurrence)
                                 : TasksCalendarFile(*FModule.Zentv, ids, count, format);
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(file.errorString().toStdString());
    QFile::setPermissions(FileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ProgressBarExport->setMaximum(1);
    ProgressBarExport->setValue(1);
    if (!withoutRecurrence.isEmpty())
        DynaMessOK(mkInformation, VCalendarWithoutRecurrenceNote(withoutRecurrence));
    return count;
}

void TImportExportForm::StartExport()
{
    if (!FModule.SignedIn() || !FModule.HasPermission(14))
        return;
    const QTreeWidgetItem* focused = vstExportFormat->currentItem();
    if (!focused) {
        DynaMessOK(mkError, QStringLiteral("Please choose a file format from the list provided."));
        return;
    }
    const int format = focused->data(0, kFormatIndexRole).toInt();
    const bool noFolder = CurrentStep == 60 ? cbUser->property("Hint").toString().isEmpty()
                                            : eb_ItemExportFolder->property("Tag").toInt() < 1;
    if (rbExportSpecificFolder->isChecked() && noFolder) {
        DynaMessOK(mkError,
                   QStringLiteral("Please choose a Zentavo Folder or change the option of which items to export."));
        return;
    }
    if (edExportFile->text().trimmed().isEmpty()) {
        DynaMessOK(mkError, QStringLiteral("Please choose or browse to a filename to save the data in."));
        return;
    }
    const TExportKind* kind = ExportKindOfStep(CurrentStep);
    if (!kind)
        return;
    if (CurrentStep != 64 && CurrentStep != 60 && CurrentStep != 61 && format == 2) {
        DynaMessOK(mkInformation, QStringLiteral("Only appointments and tasks can be exported to calendar files. "
                                                 "No file was written."));
        return;
    }
    ProgressBarExport->setValue(0);
    try {
        if (CurrentStep != 64 && format == 2) {
            // "vCalendar/iCalendar": a file named ".vcs" is written as
            // vCalendar, any other as iCalendar with the ".ics" extension.
            const QString chosen = edExportFile->text().trimmed();
            const QString target = CalendarFileFormatOf(chosen) == TCalendarFileFormat::VCalendar
                                       ? chosen
                                       : ReplaceFileExtension(chosen, ".ics");
            edExportFile->setText(target);
            LastExportCount = ExportCalendarFile(*kind, target);
        } else if (CurrentStep == 64) {
            const QString target =
                ReplaceFileExtension(edExportFile->text().trimmed(), format == 1 ? ".eml" : ".mbx");
            TExportRange range;
            std::vector<int> selected, shown;
            listState(kind->Section, &selected, &shown);
            if (rbExportSpecificFolder->isChecked()) {
                range.Mode = TExportRange::TMode::Folder;
                range.FolderId = eb_ItemExportFolder->property("Tag").toInt();
            } else if (rbExportSelectedRecords->isChecked() || rbExportShownRecords->isChecked()) {
                range.Mode = TExportRange::TMode::Ids;
                range.Ids = rbExportSelectedRecords->isChecked() ? selected : shown;
            }
            const TRecordScope scope(*FModule.Zentv, *kind, ExportViewerOf(FModule));
            const std::vector<int> ids = MessageIdsOfRange(*FModule.Zentv, *kind, range, scope);
            QSaveFile file(target);
            if (!file.open(QIODevice::WriteOnly))
                throw std::runtime_error(file.errorString().toStdString());
            LastExportCount = ExportMessages(*FModule.Zentv, ids, format == 1 ? TMailFileFormat::Eml : TMailFileFormat::Mbox, file,
                           [this](int Position, int Maximum) {
                               ProgressBarExport->setMaximum(std::max(Maximum, 1));
                               ProgressBarExport->setValue(Position);
                           });
            if (!file.commit())
                throw std::runtime_error(file.errorString().toStdString());
        } else {
            const QString target = ReplaceFileExtension(edExportFile->text().trimmed(), ".csv");
            edExportFile->setText(target);
            LastExportCount = ExportTableToCsv(kind->ItemType, target);
        }
    } catch (const std::exception& error) {
        DynaMessOK(mkError, QStringLiteral("The data could not be exported.\n\n%1").arg(QString::fromUtf8(error.what())));
        return;
    }
    ProgressBarExport->setValue(ProgressBarExport->maximum());
    ShowStep(1);
}

void TImportExportForm::unavailable(const QString& Text) { DynaMessOK(mkInformation, Text); }

// ---- Import from files

void TImportExportForm::BrowseImportFile()
{
    TFileDialog& dialog = FModule.od;
    dialog.Title = QStringLiteral("Velm Zentavo  - Import File");
    if (CurrentStep != 50) {
        dialog.Filter = ImportFileFilter(CurrentStep);
        dialog.FilterIndex = 1;
    }
    dialog.DefaultExt.clear();
    dialog.InitialDir = FModule.Options.LastImportTextPath;
    dialog.FileName.clear();
    dialog.FileMustExist = true;
    dialog.PathMustExist = true;
    dialog.AllowMultiSelect = false;
    if (!dialog.Execute())
        return;
    FModule.Options.LastImportTextPath = QFileInfo(dialog.FileName).absolutePath();
    edFile->setText(dialog.FileName);
}

int TImportExportForm::ImportVCardFile(const QString& FileName, int FolderId)
{
    LastVCardResult = ImportVCardContacts(FModule, FileName, FolderId);
    LastImportSkipped = LastVCardResult.Skipped;
    return LastVCardResult.Added;
}

bool TImportExportForm::ImportEmlFile(int FolderId, const QString& FileName)
{
    return ImportEmlMessage(FModule, FolderId, FileName);
}

TMailImportCount TImportExportForm::ImportDbxFile(int FolderId, const QString& FileName)
{
    const mail::dbx::FileDbxSource source(QFile::encodeName(FileName).toStdString());
    if (!source.IsOpen())
        return {};
    return ImportDbxMessages(FModule, FolderId, source, mailProgress(QStringLiteral("Importing messages...")));
}

TMailImportCount TImportExportForm::ImportMboxFile(int FolderId, const QString& FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return ImportMailboxMessages(FModule, FolderId, file, mailProgress(QStringLiteral("Importing messages...")));
}

bool TImportExportForm::ImportPlennickFile(const QString& FileName, int FolderId)
{
    const TOlderImportResult result = ImportOlderNotesIntoDatabase(FModule, FileName, FolderId, this);
    LastImportCount = result.Records;
    return result.Status == TOlderImportStatus::Imported;
}

TMailImportProgress TImportExportForm::mailProgress(const QString& Label)
{
    // One window for the whole import, shown only when it takes a while,
    // and moved only when its bar would move.
    struct TState {
        std::unique_ptr<QProgressDialog> Dialog;
        int Shown = -1;
    };
    auto state = std::make_shared<TState>();
    return [this, state, Label](int64_t Done, int64_t Total) {
        const int64_t scale = Total > 1000 ? Total / 1000 : 1;
        const int maximum = int(std::max<int64_t>(1, Total / scale));
        const int value = int(std::min<int64_t>(maximum, Done / scale));
        if (!state->Dialog) {
            state->Dialog = std::make_unique<QProgressDialog>(Label, QStringLiteral("&Cancel"), 0, maximum, this);
            state->Dialog->setWindowModality(Qt::WindowModal);
            state->Dialog->setMinimumDuration(500);
            ProgressBarImportFile->setMaximum(maximum);
        }
        if (value != state->Shown) {
            state->Shown = value;
            ProgressBarImportFile->setValue(value);
            state->Dialog->setValue(value);
        }
        return !state->Dialog->wasCanceled();
    };
}

void TImportExportForm::tellMailImported(const TMailImportCount& Count)
{
    // A file that held no message says nothing, as a folder file that is
    // no such file does.
    if (Count.Stored == 0 && Count.Skipped == 0 && !Count.Cancelled)
        return;
    QString text = Count.Stored == 1 ? QStringLiteral("1 message was imported.")
                                     : QStringLiteral("%1 messages were imported.").arg(Count.Stored);
    if (Count.Skipped > 0)
        text += Count.Skipped == 1
                    ? QStringLiteral(" 1 message could not be read and was skipped.")
                    : QStringLiteral(" %1 messages could not be read and were skipped.").arg(Count.Skipped);
    if (Count.Cancelled)
        text += QStringLiteral(" The import was cancelled before the end of the file.");
    DynaMessOK(mkInformation, text);
}

void TImportExportForm::refreshSectionAfterImport(int Section)
{
    if (Section < 0 || Section >= int(FModule.SectionWindows.size()))
        return;
    if (Section == 1) {
        FModule.LoadAppointmentsIntoScheduler();
        return;
    }
    TSectionWindow* window = AsSectionWindow(FModule.SectionWindows[Section].data());
    if (window && Section == 4) {
        window->UpdateTree();
        return;
    }
    TNavigatorTree* tree = window ? window->NavigatorTree() : nullptr;
    if (tree && tree->FocusedNode())
        FModule.ActivateNavigatorNode(tree, tree->FocusedNode());
}

void TImportExportForm::StartImport()
{
    LastCsvResult = 0;
    LastImportSkipped = 0;
    const QString fileName = edFile->text().trimmed();
    if (fileName.isEmpty()) {
        DynaMessOK(mkError, QStringLiteral("Please click on Browse and choose a file."));
        return;
    }
    if (!QFileInfo(fileName).isFile()) {
        DynaMessOK(mkError, QStringLiteral("Unable to import data from this file because it doesn't exist."));
        return;
    }
    const TImportWork work = ImportWorkOf(CurrentStep, fileName);
    if (work == TImportWork::Unavailable) {
        DynaMessOK(mkInformation, ImportUnavailableText());
        return;
    }
    if (work == TImportWork::OtherNotesFile) {
        // The notes window imports these one by one as notes of their own.
        DynaMessOK(mkInformation, QStringLiteral("This file type cannot be imported into notes."));
        return;
    }
    if (work == TImportWork::Nothing) {
        DynaMessOK(mkInformation, QStringLiteral("This file type cannot be imported here."));
        return;
    }
    int folder = 0;
    if (CurrentStep != 43) {
        folder = eb_ItemFolder->property("Tag").toInt();
        if (folder < 1) {
            const TFolderChoice choice = FolderChoiceOfStep(CurrentStep, false);
            const int chosen = FModule.ChooseFolder(static_cast<TFolderType>(choice.TopType), folder,
                                                    static_cast<TFolderType>(choice.FolderType));
            if (chosen < 0)
                return;
            setFolderItem(eb_ItemFolder, chosen);
            folder = chosen;
        }
        if (folder == 0) {
            if (CurrentStep == 49) {
                DynaMessOK(mkError, QStringLiteral("Please choose a Zentavo Vuzezu location to place the new data to."));
                return;
            }
            const char* kind = CurrentStep == 44   ? "Tasks"
                               : CurrentStep == 45 ? "Contacts"
                               : CurrentStep == 46 ? "Resources"
                               : CurrentStep == 47 ? "Mailer"
                               : CurrentStep == 48 ? "Zire"
                                                   : "Finance";
            DynaMessOK(mkError, QStringLiteral("Please choose a Zentavo %1 folder to place the new data into.")
                                    .arg(QLatin1String(kind)));
            return;
        }
    }
    const int section = SectionOfStep(CurrentStep);
    ProgressBarImportFile->setValue(0);
    if (work == TImportWork::VCard) {
        LastImportCount = ImportVCardFile(fileName, folder);
        const QString text = VCardImportReport(LastVCardResult);
        DynaMessOK(mkInformation, text);
        refreshSectionAfterImport(section);
        ShowStep(1);
        return;
    }
    if (work == TImportWork::Eml || work == TImportWork::Dbx || work == TImportWork::Mbox) {
        TMailImportCount count;
        if (work == TImportWork::Eml) {
            const bool stored = ImportEmlFile(folder, fileName);
            count.Stored = stored ? 1 : 0;
            count.Skipped = stored ? 0 : 1;
        } else {
            count = work == TImportWork::Dbx ? ImportDbxFile(folder, fileName) : ImportMboxFile(folder, fileName);
        }
        LastImportCount = count.Stored;
        LastImportSkipped = count.Skipped;
        tellMailImported(count);
        refreshSectionAfterImport(section);
        ShowStep(1);
        return;
    }
    if (work == TImportWork::OlderNotes) {
        ImportPlennickFile(fileName, folder);
        refreshSectionAfterImport(section);
        ShowStep(1);
        return;
    }
    static const std::pair<int, TCsvImportKind> kinds[] = {
        {43, TCsvImportKind::Appointments}, {44, TCsvImportKind::Tasks},     {45, TCsvImportKind::Contacts},
        {46, TCsvImportKind::Resources},    {48, TCsvImportKind::Bookmarks}, {51, TCsvImportKind::FinanceTransactions}};
    TCsvImportKind kind = TCsvImportKind::Contacts;
    for (const auto& [step, value] : kinds)
        if (step == CurrentStep)
            kind = value;
    TImportCSVForm form(FModule, this);
    if (fileName.toLower().endsWith(QLatin1String(".tsv")) && CurrentStep >= 43 && CurrentStep <= 45)
        form.Separator = QStringLiteral("\t");
    for (const TCsvImportField& field : CsvImportFields(kind))
        form.AddField(QString::fromLatin1(field.FieldName), QString::fromLatin1(field.Caption), field.Kind);
    form.BuildFieldMenu();
    form.TargetTable = CsvImportTable(FModule, kind);
    form.FileName = fileName;
    form.FolderId = CurrentStep == 43 ? 0 : folder;
    if (CurrentStep == 43)
        form.ResourceId = cbUserImportFile->property("Hint").toString();
    LastCsvResult = CsvDialogRunner ? CsvDialogRunner(form) : form.exec();
    LastImportCount = form.ImportedCount();
    if (LastCsvResult == 1)
        refreshSectionAfterImport(section);
    ShowStep(1);
}

// ---- Settings and look

void TImportExportForm::readSettings()
{
    TvelmRegistry registry(MainSettingsFile());
    if (!registry.OpenKey(QLatin1String(kSection), false))
        return;
    if (!isMaximized() && registry.ValueExists(QStringLiteral("MainWindow.Top")) &&
        registry.ValueExists(QStringLiteral("MainWindow.Left")))
        move(registry.ReadInteger(QStringLiteral("MainWindow.Left")), registry.ReadInteger(QStringLiteral("MainWindow.Top")));
    for (auto [edit, key] : {std::pair{dtFromExport, "dtFromExport.Date"}, {dtToExport, "dtToExport.Date"}}) {
        if (!registry.ValueExists(QLatin1String(key)))
            continue;
        const double value = registry.ReadDateTime(QLatin1String(key));
        if (value > 1)
            edit->setDate(QDate(1899, 12, 30).addDays(qint64(value)));
    }
}

void TImportExportForm::writeSettings()
{
    if (FSettingsWritten)
        return;
    FSettingsWritten = true;
    try {
        TvelmRegistry registry(MainSettingsFile());
        if (!registry.OpenKey(QLatin1String(kSection), true))
            return;
        registry.WriteInteger(QStringLiteral("MainWindow.Top"), y());
        registry.WriteInteger(QStringLiteral("MainWindow.Left"), x());
        for (auto [edit, key] : {std::pair{dtFromExport, "dtFromExport.Date"}, {dtToExport, "dtToExport.Date"}}) {
            const double value = double(QDate(1899, 12, 30).daysTo(edit->date()));
            if (value > 1)
                registry.WriteDateTime(QLatin1String(key), value);
        }
        registry.UpdateFile();
    } catch (const std::exception&) {
        // The window's place is a convenience; closing goes on.
    }
}

void TImportExportForm::showEvent(QShowEvent* Event)
{
    TWinMagnetForm::showEvent(Event);
    if (QWidget* header = findChild<QWidget*>(QStringLiteral("PanelHeader"))) {
        QPalette palette = header->palette();
        palette.setColor(QPalette::Window, ToQColor(ThemePalette.GenHeaders));
        palette.setColor(QPalette::WindowText, ToQColor(ThemePalette.WindowText));
        header->setPalette(palette);
        HeaderLabel->setPalette(palette);
    }
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(vstExportFormat),
                                    static_cast<QAbstractItemView*>(vstOutlook), static_cast<QAbstractItemView*>(vstDO)}) {
        QPalette palette = view->palette();
        palette.setColor(QPalette::Base, ToQColor(ThemePalette.Window));
        view->setPalette(palette);
    }
}

void TImportExportForm::closeEvent(QCloseEvent* Event)
{
    writeSettings();
    TWinMagnetForm::closeEvent(Event);
}

void TImportExportForm::done(int Result)
{
    writeSettings();
    TWinMagnetForm::done(Result);
}

void RegisterImportExportWindows()
{
    RegisterCsvSecretProtectors();
    RegisterToolWindow(QStringLiteral("TImportExportForm"), []() -> QWidget* {
        return dm ? new TImportExportForm(*dm) : nullptr;
    });
    RegisterToolWindow(QStringLiteral("TPocketPCInfoForm"), []() -> QWidget* { return new TPocketPCInfoForm; });
}
