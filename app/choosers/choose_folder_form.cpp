// The "Choose an item" dialog (see choose_folder_form.h).
#include "app/choosers/choose_folder_form.h"

#include "app/datamodule/dm.h"
#include "app/fulltext/item_texts.h"
#include "app/folders/nav_node_data.h"
#include "app/navigator/choose_item_folder_form.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/launch/help_launcher.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/utils/date_texts.h"
#include "base/dataset/streams.h"
#include "foundation/folders/folders.h"
#include "platform/richtext/formats/rich_formats.h"
#include "platform/richtext/view/rich_view.h"
#include "platform/richtext/xml/rich_xml.h"
#include "platform/scheduler/scheduler_event.h"
#include "platform/scheduler/scheduler_storage.h"
#include "app/choosers/chooser_links.h"
#include "app/choosers/chooser_rows.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTextCharFormat>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>
#include <cmath>
#include <functional>

namespace {

// SaveSettings and LoadSettings both open this key; values stored under a changed name would no
// longer be found at the next start.
const QString kSettingsSection = QStringLiteral("ChooseFolderForm");
// The section buttons' form names, in button order.
const char* const kButtonNames[kChooserSectionCount] = {"TBXItem6", "TBXItem5", "TBXItem4",  "TBXItem3",
                                                        "TBXItem2", "TBXItem1", "TBXItem7",  "SpTBXItem1",
                                                        "SpTBXItem2", "SpTBXItem3", "SpTBXItem4"};
constexpr int kRowRole = Qt::UserRole + 1;  // index into the row data

// A list item that sorts by the row's kind of column: texts ignoring case,
// the date by its value.
class TChooserListItem : public QTreeWidgetItem {
public:
    TChooserListItem(const TChooserRow& Row) : QTreeWidgetItem(UserType), Row(Row) {}
    // The cast holds because addListRow is where this list's items are made, and it creates
    // nothing but TChooserListItem. An item of another class in vstListView would be read as a row
    // here.
    bool operator<(const QTreeWidgetItem& Other) const override
    {
        const auto& other = static_cast<const TChooserListItem&>(Other);
        // An item outside a tree has no sort column, so it compares by name.
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        if (column == 2)
            return Row.Date < other.Row.Date;
        // Compares the whole details text, while the cell shows its first line; two rows that look
        // alike in this column can therefore still have a fixed order.
        const QString& a = column == 1 ? Row.Details : Row.Name;
        const QString& b = column == 1 ? other.Row.Details : other.Row.Name;
        return a.compare(b, Qt::CaseInsensitive) < 0;
    }
    TChooserRow Row;
};

// Each channel stops at 0 or 255 instead of leaving QColor's range. Yellow (255, 255, 0) shifted
// by 64 gives (255, 255, 64), the paler yellow that markAppointmentDays uses.
QColor shifted(QColor Color, int By)
{
    return QColor(std::clamp(Color.red() + By, 0, 255), std::clamp(Color.green() + By, 0, 255),
                  std::clamp(Color.blue() + By, 0, 255));
}

} // namespace

// Builds the widgets first, then connects them, then reads permissions and settings. LoadSettings
// writes straight into the widgets, so it has to stay behind their creation; filling cbOperator
// early matters too, because a stored operator index can't be selected in an empty box.
TChooseFolderForm::TChooseFolderForm(Tdm& Module)
    : TWinMagnetForm(QApplication::activeWindow(), Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                                                       Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint),
      FModule(Module), FHost(Module.MakeChooseFolderHost())
{
    // -1 stands for "no folder remembered"; ShowSectionTree then selects the section's top node.
    LastFolderIds.fill(-1);
    setObjectName(QStringLiteral("ChooseFolderForm"));
    setWindowTitle(QStringLiteral("Choose an item"));
    setMinimumSize(500, 518);
    resize(780, 560);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("PanelHeader"));
    header->setAutoFillBackground(true);
    auto* headerLayout = new QVBoxLayout(header);
    lbHeading = new QLabel(ChooserDefaultHeading(), header);
    lbHeading->setObjectName(QStringLiteral("lbHeading"));
    QFont bold = lbHeading->font();
    bold.setBold(true);
    lbHeading->setFont(bold);
    lbHeader = new QLabel(ChooserHeaderText(0), header);
    lbHeader->setObjectName(QStringLiteral("lbHeader"));
    lbHeader->setWordWrap(true);
    headerLayout->addWidget(lbHeading);
    headerLayout->addWidget(lbHeader);
    layout->addWidget(header);

    SectionBar = new QToolBar(this);
    SectionBar->setObjectName(QStringLiteral("SectionBar"));
    SectionBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The index i ties together ChooserSections, kButtonNames and SectionButtons, so a section
    // added or moved in one has to be added or moved in the others at the same place.
    for (int i = 0; i < kChooserSectionCount; ++i) {
        const TChooserSection& section = ChooserSections()[size_t(i)];
        auto* button = new QToolButton(SectionBar);
        button->setObjectName(QString::fromLatin1(kButtonNames[i]));
        button->setText(QString::fromLatin1(section.Caption));
        button->setCheckable(true);
        button->setAutoRaise(true);
        SectionBar->addWidget(button);
        SectionButtons[size_t(i)] = button;
        // Uses clicked, not toggled: UpdateSectionButtons calls setChecked on these buttons, and
        // toggled would lead from there back into ChooseSection. The code is copied into the
        // lambda.
        connect(button, &QToolButton::clicked, this, [this, code = section.Code] { ChooseSection(code); });
    }
    layout->addWidget(SectionBar);

    S1 = new QSplitter(Qt::Horizontal, this);
    S1->setObjectName(QStringLiteral("S1"));
    TreeStack = new QStackedWidget(S1);
    // The form passes itself as the tree's handler object, which is how the vstPlannersTree
    // methods below get called.
    vst = new TNavigatorTree(0, TreeStack, this);
    vst->setObjectName(QStringLiteral("vst"));
    vst->SetImageLists(FModule.ImageListFolders, FModule.ImageListFlagMarkers);
    vst->setContextMenuPolicy(Qt::PreventContextMenu);
    vst->setDragEnabled(false);
    vst->setAcceptDrops(false);
    vst->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DateNavigator = new QCalendarWidget(TreeStack);
    DateNavigator->setObjectName(QStringLiteral("DateNavigator"));
    DateNavigator->setFirstDayOfWeek(Qt::Monday);
    DateNavigator->setGridVisible(false);
    TreeStack->addWidget(vst);
    TreeStack->addWidget(DateNavigator);
    S1->addWidget(TreeStack);

    S2 = new QSplitter(Qt::Vertical, S1);
    S2->setObjectName(QStringLiteral("S2"));
    vstListView = new QTreeWidget(S2);
    vstListView->setObjectName(QStringLiteral("vstListView"));
    vstListView->setRootIsDecorated(false);
    vstListView->setColumnCount(3);
    vstListView->setHeaderLabels({QStringLiteral("Subject/Name"), QStringLiteral("Item Details"), QStringLiteral("Date")});
    vstListView->setColumnWidth(0, 130);
    vstListView->setColumnWidth(1, 90);
    vstListView->setColumnWidth(2, 85);
    vstListView->setSortingEnabled(true);
    // The starting order, name ascending; LoadSettings takes it as the default when no sort order
    // is stored.
    vstListView->sortByColumn(0, Qt::AscendingOrder);
    vstListView->setIconSize(QSize(16, 16));
    PreviewPanel = new QWidget(S2);
    auto* previewLayout = new QVBoxLayout(PreviewPanel);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    PreviewBar = new QToolBar(PreviewPanel);
    PreviewBar->setObjectName(QStringLiteral("PreviewBar"));
    TBXItem8 = PreviewBar->addAction(QStringLiteral("Preview Text Only"));
    TBXItem9 = PreviewBar->addAction(QStringLiteral("Formatted Preview"));
    TBXItem8->setCheckable(true);
    TBXItem9->setCheckable(true);
    // The two preview actions aren't in an action group. setPreviewMode keeps them opposite to
    // each other.
    TBXItem8->setChecked(true);
    MemoPreview = new QPlainTextEdit(PreviewPanel);
    MemoPreview->setObjectName(QStringLiteral("MemoPreview"));
    MemoPreview->setReadOnly(true);
    Preview = new RichView(PreviewPanel);
    Preview->setObjectName(QStringLiteral("Preview"));
    previewLayout->addWidget(PreviewBar);
    previewLayout->addWidget(MemoPreview, 1);
    previewLayout->addWidget(Preview, 1);
    Preview->hide();
    PreviewBar->hide();
    S2->addWidget(vstListView);
    S2->addWidget(PreviewPanel);
    S1->addWidget(S2);
    // Extra width goes to the right side, so the tree keeps its width when the window grows. In
    // both splitters the second pane can't be collapsed, which is why the stored "shrunken" flags
    // look at size 0 alone.
    S1->setStretchFactor(1, 1);
    S1->setCollapsible(1, false);
    S2->setCollapsible(1, false);
    layout->addWidget(S1, 1);

    auto* findBar = new QWidget(this);
    findBar->setObjectName(QStringLiteral("FindBar"));
    auto* findLayout = new QHBoxLayout(findBar);
    auto* searchLabel = new QLabel(QStringLiteral("Search in"), findBar);
    cbSearchIn = new QComboBox(findBar);
    cbSearchIn->setObjectName(QStringLiteral("cbSearchIn"));
    cbOperator = new QComboBox(findBar);
    cbOperator->setObjectName(QStringLiteral("cbOperator"));
    cbOperator->addItems(QuickFindOperators());
    edSearchTerm = new QLineEdit(findBar);
    edSearchTerm->setObjectName(QStringLiteral("edSearchTerm"));
    btnFindFirst = new QPushButton(QStringLiteral("Find First"), findBar);
    btnFindFirst->setObjectName(QStringLiteral("btnFindFirst"));
    btnFindNext = new QPushButton(QStringLiteral("Find Next"), findBar);
    btnFindNext->setObjectName(QStringLiteral("btnFindNext"));
    findLayout->addWidget(searchLabel);
    findLayout->addWidget(cbSearchIn);
    findLayout->addWidget(cbOperator);
    findLayout->addWidget(edSearchTerm, 1);
    findLayout->addWidget(btnFindFirst);
    findLayout->addWidget(btnFindNext);
    layout->addWidget(findBar);

    auto* buttons = new QWidget(this);
    auto* buttonLayout = new QHBoxLayout(buttons);
    ButtonHelp = new QPushButton(QStringLiteral("&Help"), buttons);
    ButtonHelp->setObjectName(QStringLiteral("ButtonHelp"));
    btnOK = new QPushButton(QStringLiteral("&OK"), buttons);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    // OK stays off until a folder or row is chosen, or until clearSelection finds
    // AllowEmptySelection set.
    btnOK->setEnabled(false);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), buttons);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttonLayout->addWidget(ButtonHelp);
    buttonLayout->addStretch(1);
    buttonLayout->addWidget(btnOK);
    buttonLayout->addWidget(btnCancel);
    layout->addWidget(buttons);

    // Both roles are needed: the header fills its background with Window, while item views paint
    // their viewport with Base.
    for (QWidget* widget : {header, static_cast<QWidget*>(vstListView), static_cast<QWidget*>(vst)}) {
        QPalette colours = widget->palette();
        colours.setColor(QPalette::Window, ToQColor(ThemePalette.Window));
        colours.setColor(QPalette::Base, ToQColor(ThemePalette.Window));
        widget->setPalette(colours);
    }
    QPalette headingColours = lbHeading->palette();
    headingColours.setColor(QPalette::WindowText, ToQColor(ThemePalette.WindowText));
    lbHeading->setPalette(headingColours);

    // QDialog's accept and reject both end in done, so the settings are saved whichever button
    // closes the dialog.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ButtonHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(QStringLiteral("Linking Items Selector")); });
    connect(vstListView, &QTreeWidget::itemSelectionChanged, this, [this] { vstListViewChange(); });
    // triggered comes from the user's click and not from setChecked, so restoring the check marks
    // in LoadSettings doesn't rebuild a preview.
    connect(TBXItem8, &QAction::triggered, this, [this] { setPreviewMode(true); });
    connect(TBXItem9, &QAction::triggered, this, [this] { setPreviewMode(false); });
    connect(cbSearchIn, &QComboBox::currentIndexChanged, this, [this] { updateFindControls(); });
    connect(btnFindFirst, &QPushButton::clicked, this, [this] { FindNode(true); });
    connect(btnFindNext, &QPushButton::clicked, this, [this] { FindNode(false); });
    connect(DateNavigator, &QCalendarWidget::currentPageChanged, this, [this] { DateNavigatorPeriodChanged(); });
    connect(DateNavigator, &QCalendarWidget::clicked, this, [this](QDate Day) {
        // A click with Shift held extends the selected range.
        if ((QApplication::keyboardModifiers() & Qt::ShiftModifier) && FRangeStart.isValid()) {
            FRangeEnd = Day;
            // Keeps the start at or before the end. With the 10th clicked, Shift and the 15th give
            // 10 to 15; Shift and the 5th give 5 to 10 after the swap, and the next Shift click
            // then extends from the 5th.
            if (FRangeEnd < FRangeStart)
                std::swap(FRangeStart, FRangeEnd);
        } else {
            // A plain click makes a range of one day and is the anchor for a later Shift click.
            FRangeStart = FRangeEnd = Day;
        }
        DateNavigatorSelectionChanged();
    });

    // The Allow flags follow the user's section rights.
    for (const TChooserSection& section : ChooserSections())
        *allowFlag(section.Code) = FModule.HasPermission(section.Permission);
    // The window has no real layout yet, so the splitter sizes are merely kept in fields here;
    // ApplySplitterSizes uses them at the first show.
    LoadSettings();
    UpdateSectionButtons();
    FillSearchFields();
    clearList(true);
    clearPreview(true);
}

TChooseFolderForm::~TChooseFolderForm()
{
    // The tree's handlers are this object: it goes first.
    delete vst;
    // Deleting the tree also took it out of TreeStack's children, so Qt doesn't delete it a second
    // time with the stack.
    vst = nullptr;
}

// Returns a pointer so that the constructor can write the flag and the section methods can read
// it. An unknown code gives null. ChooseSection tests for that, but the constructor and
// UpdateSectionButtons dereference at once, so each code in ChooserSections needs a case here.
bool* TChooseFolderForm::allowFlag(int Code)
{
    switch (Code) {
    case 800: return &AllowAppointments;
    case 600: return &AllowContacts;
    case 100: return &AllowJournals;
    case 400: return &AllowMindscape;
    case 200: return &AllowScribe;
    case 300: return &AllowTasks;
    case 500: return &AllowPlanners;
    case 1100: return &AllowZire;
    case 1300: return &AllowMailer;
    case 1500: return &AllowResources;
    case 1700: return &AllowFinance;
    default: return nullptr;
    }
}

void TChooseFolderForm::SetHeading(const QString& Text) { lbHeading->setText(Text); }

// With the bar hidden the user has no button to leave the section. The code is set directly,
// without ChooseSection's look at the Allow flag, so the caller decides which section is opened.
void TChooseFolderForm::LockToSection(int Code)
{
    SectionBar->hide();
    SectionCode = Code;
    ShowSectionTree();
}

void TChooseFolderForm::ChooseSection(int Code)
{
    const bool* allowed = allowFlag(Code);
    if (!allowed || !*allowed) {
        // The click has already switched the checkable button. This puts the check marks back to
        // match SectionCode, which hasn't changed.
        UpdateSectionButtons();
        return;
    }
    SectionCode = Code;
    ShowSectionTree();
}

// Brings the buttons and the header text in line with SectionCode. It has to run after each change
// of section, and also after a click that changed nothing, since Qt toggles a checkable button by
// itself; clicking the current section would otherwise leave its button unchecked.
void TChooseFolderForm::UpdateSectionButtons()
{
    for (int i = 0; i < kChooserSectionCount; ++i) {
        const int code = ChooserSections()[size_t(i)].Code;
        bool enabled = *allowFlag(code);
        // The appointments come from the calendar's store.
        if (code == 800 && !FModule.SchedulerDBStorage())
            enabled = false;
        SectionButtons[size_t(i)]->setEnabled(enabled);
        SectionButtons[size_t(i)]->setChecked(code == SectionCode);
    }
    lbHeader->setText(ChooserHeaderText(SectionCode));
}

// The fields depend on SectionCode, so this runs again whenever the section changes, after
// SectionCode is set.
void TChooseFolderForm::FillSearchFields()
{
    cbSearchIn->clear();
    const QStringList fields = QuickFindFields(SectionCode);
    cbSearchIn->addItems(fields);
    cbSearchIn->setCurrentIndex(QuickFindDefaultField(SectionCode));
    cbSearchIn->setEnabled(!fields.isEmpty());
    // Clearing and filling the box can already have run updateFindControls through
    // currentIndexChanged, with the box half filled. This last call sets the final state, and also
    // covers a box that stays empty and sends no signal.
    updateFindControls();
}

void TChooseFolderForm::updateFindControls()
{
    // The count is tested first, so QuickFindFieldSearchesNothing isn't asked about index -1,
    // which an empty box reports. FindNode later reads the result back from btnFindFirst's enabled
    // state.
    const bool searchable =
        cbSearchIn->count() > 0 && !QuickFindFieldSearchesNothing(SectionCode, cbSearchIn->currentIndex());
    for (QWidget* control : {static_cast<QWidget*>(cbOperator), static_cast<QWidget*>(edSearchTerm),
                             static_cast<QWidget*>(btnFindFirst), static_cast<QWidget*>(btnFindNext)})
        control->setEnabled(searchable);
}

void TChooseFolderForm::ShowSectionTree()
{
    // The old choice belongs to the section being left, so it goes before the new tree can make
    // one of its own.
    clearSelection();
    if (SectionCode == 800) {
        TreeStack->setCurrentWidget(DateNavigator);
        clearPreview(true);
        // The appointment list is shown empty at once, beside the calendar; in the other sections
        // it depends on the node selected.
        clearList(false);
        DateNavigatorPeriodChanged();
    } else {
        TreeStack->setCurrentWidget(vst);
        // The tree starts with a single top node for the section, put together from the data
        // module's id, caption and image. Lower levels come through vstPlannersTreeInitChildren.
        TNavNodeData data;
        data.Id = FModule.GetFolderIdByType(SectionCode);
        QString caption;
        FModule.GetFolderTypeCaption(SectionCode, false, caption);
        data.Name = caption;
        data.FolderType = SectionCode;
        data.ImageIndex = FModule.GetFolderTypeImageIndex(SectionCode);
        data.FontName = vst->font().family();
        data.FontSize = vst->font().pointSize();
        vst->BeginUpdate();
        vst->Model()->Clear();
        TNavNode* top = vst->Model()->AddChild(nullptr, data);
        vst->EndUpdate();
        vst->SetExpanded(top, true);
        // The slot comes from the folder type, the same way vstPlannersTreeChange stores it, so
        // each section gets back the folder that was last open in it.
        const int last = LastFolderIds[size_t(SectionSlotOfFolderType(SectionCode))];
        if (last == -1)
            vst->FocusAndSelect(top);
        else if (!FModule.LoadAndSelectNodeById(vst, last))
            vstPlannersTreeChange(vst, nullptr);
    }
    UpdateSectionButtons();
    FillSearchFields();
}

// -1 means that nothing is chosen, for the id, the type and the image index alike. OK then stays
// usable just for callers that accept an empty choice.
void TChooseFolderForm::clearSelection()
{
    SelectedId = SelectedType = -1;
    SelectedName.clear();
    SelectedImageIndex = -1;
    btnOK->setEnabled(AllowEmptySelection);
}

void TChooseFolderForm::clearList(bool Hide)
{
    vstListView->clear();
    if (Hide)
        vstListView->hide();
    else
        showList();
}

void TChooseFolderForm::showList()
{
    // Must come before the size is applied, because ApplySplitterSizes passes over a list that is
    // still hidden. Before the window's first show FSplittersApplied is false, and showEvent does
    // the work instead.
    vstListView->show();
    // The list is hidden until a folder is chosen: its stored height is
    // given when it first shows in a shown window.
    if (FSplittersApplied && !FListSizeApplied)
        ApplySplitterSizes();
}

void TChooseFolderForm::clearPreview(bool Hide)
{
    MemoPreview->clear();
    Preview->document().clear();
    // The view keeps its layout apart from the document, so it is laid out again after the
    // document is emptied.
    Preview->format();
    // MemoPreview is emptied but not hidden, because vstListViewChange writes the details of a
    // selected row into it.
    if (Hide) {
        PreviewBar->hide();
        Preview->hide();
    }
}

// ---- The tree

void TChooseFolderForm::vstPlannersTreeInitNode(TNavigatorTree*, TNavNode* Node)
{
    const TNavNodeData* data = Node ? Node->Data() : nullptr;
    // Id 0 is a section without its top folder: the rows below 0 are the
    // other sections' tops.
    if (!data || data->FolderType < 0 || data->Id == 0 || NeverExpands(data->FolderType))
        return;
    // Settles just whether the node can be opened, by asking if the folder has children; the
    // children themselves are loaded in vstPlannersTreeInitChildren.
    Node->SetCanExpand(FHost->ChooserHasChildren(data->Id));
}

void TChooseFolderForm::vstPlannersTreeInitChildren(TNavigatorTree* Tree, TNavNode* Node)
{
    // Id 0 is left out here for the same reason as in vstPlannersTreeInitNode: loading below it
    // would bring in the tops of other sections.
    if (Node && Node->HasData() && Node->Data()->Id != 0 && FHost->ChooserFoldersOpen())
        FHost->ChooserLoadChildren(Tree, Node);
}

void TChooseFolderForm::vstPlannersTreeGetText(TNavigatorTree*, TNavNode* Node, bool Static, QString& Text)
{
    // Cleared first, so that a node without data and a count of 0 both come out as empty text.
    Text.clear();
    const TNavNodeData* data = Node ? Node->Data() : nullptr;
    if (!data)
        return;
    // A row has two pieces of text: the name, and the static part with the item count. A folder
    // with NumOfItems 5 gives "(5)"; with 0 it gives nothing.
    if (!Static)
        Text = data->Name;
    else if (data->Id != 0 && data->NumOfItems != 0)
        Text = QStringLiteral("(%1)").arg(data->NumOfItems);
}

void TChooseFolderForm::vstPlannersTreePaintText(TNavigatorTree* Tree, TNavNode* Node, bool Static, bool Selected,
                                                 QFont& Font, QColor& Color)
{
    // This handler and the next three, for height, image and cell background, pass straight on to
    // the data module. A change to how rows look belongs there, not here.
    FModule.vstPlannersTreePaintText(Tree, Node, Static, Selected, Font, Color);
}

int TChooseFolderForm::vstPlannersTreeMeasureItem(TNavigatorTree* Tree, TNavNode* Node, const QFont& Font)
{
    return FModule.vstPlannersTreeMeasureItem(Tree, Node, Font);
}

int TChooseFolderForm::vstPlannersTreeGetImageIndex(TNavigatorTree* Tree, TNavNode* Node, TNavImageKind Kind)
{
    return FModule.vstPlannersTreeGetImageIndex(Tree, Node, Kind);
}

void TChooseFolderForm::vstPlannersTreeBeforeCellPaint(TNavigatorTree* Tree, TNavNode* Node, QPainter& Painter,
                                                       const QRect& CellRect)
{
    FModule.vstPlannersTreeBeforeCellPaint(Tree, Node, Painter, CellRect);
}

// Sorts by the stored Order, with a node without data counting as 0. Comparing instead of
// subtracting avoids overflow for values far apart.
int TChooseFolderForm::vstPlannersTreeCompareNodes(TNavigatorTree*, const TNavNode* A, const TNavNode* B)
{
    const int a = A && A->Data() ? A->Data()->Order : 0;
    const int b = B && B->Data() ? B->Data()->Order : 0;
    return a < b ? -1 : (a > b ? 1 : 0);
}

void TChooseFolderForm::vstPlannersTreeCollapsed(TNavigatorTree*, TNavNode*) {}

// Editing is refused for each node, so the empty vstPlannersTreeNewText has no name to store.
void TChooseFolderForm::vstPlannersTreeEditing(TNavigatorTree*, TNavNode*, bool& Allowed) { Allowed = false; }

void TChooseFolderForm::vstPlannersTreeNewText(TNavigatorTree*, TNavNode*, const QString&) {}

// Turns the focused node into the form's state. ChooserNodeUseOf decides whether the folder itself
// is the choice, whether its items are listed to choose from, or whether neither applies.
// setPreviewMode and ShowSectionTree also call it directly, so it has to cope with being run again
// for the same node and with a null node.
void TChooseFolderForm::vstPlannersTreeChange(TNavigatorTree*, TNavNode* Node)
{
    const TNavNodeData* data = Node ? Node->Data() : nullptr;
    if (!data) {
        clearSelection();
        clearPreview(true);
        clearList(true);
        return;
    }
    // Remembered before the node's use is looked at, so a folder that can't be chosen is still
    // reopened next time. The slot follows the node's own type, not SectionCode.
    LastFolderIds[size_t(SectionSlotOfFolderType(data->FolderType))] = data->Id;
    switch (ChooserNodeUseOf(data->FolderType)) {
    case TChooserNodeUse::Document:
    case TChooserNodeUse::Details:
        SelectedId = data->Id;
        SelectedType = data->FolderType;
        SelectedName = data->Name;
        SelectedImageIndex = data->ImageIndex;
        btnOK->setEnabled(true);
        clearList(true);
        if (ChooserNodeUseOf(data->FolderType) == TChooserNodeUse::Document) {
            PreviewBar->show();
            ShowDocumentPreview(data->FolderType, data->Id);
        } else {
            clearPreview(true);
        }
        break;
    case TChooserNodeUse::Listing:
        clearSelection();
        // Has to follow clearSelection, which puts the type back to -1.
        SelectedType = data->FolderType;
        clearPreview(true);
        FillItemList(data->FolderType, data->Id);
        showList();
        break;
    case TChooserNodeUse::None:
        clearSelection();
        clearPreview(true);
        clearList(true);
        break;
    }
}

// ---- The list

void TChooseFolderForm::FillItemList(int NodeType, int NodeId)
{
    // Repainting and sorting are held off while rows are added; otherwise the list would be sorted
    // and drawn again for each row. Switching sorting back on sorts once, by the column in the
    // header.
    vstListView->setUpdatesEnabled(false);
    vstListView->setSortingEnabled(false);
    vstListView->clear();
    // Goes together with the rows: addListRow fills it again with the addresses of the new list.
    FListedAddresses.clear();
    // Type 800 gets no rows from the database here; DateNavigatorSelectionChanged builds those
    // from the calendar's store. Without a connection the list stays empty.
    if (NodeType != 800 && FModule.Zentv && FModule.Zentv->GetConnected()) {
        TChooserListOptions options;
        options.NetworkNameMode = NetworkNameMode;
        options.AddressMode = AddressMode;
        const int viewAll = ViewAllPermissionOf(NodeType);
        // A number of 0 or less means the type has no view-all permission, and ViewAll is then
        // false without asking.
        options.ViewAll = viewAll > 0 && FModule.HasPermission(viewAll);
        options.EmailGroupNumber = FModule.CurrentUser.EmailGroup;
        if (AddressMode)
            options.Recipients = RecipientAddresses(Addresses);
        try {
            for (const TChooserRow& row : ReadChooserRows(*FModule.Zentv, NodeType, NodeId, options))
                addListRow(row);
        } catch (const std::exception& error) {
            // The error is shown and not passed on, so the lines that switch sorting and
            // repainting back on still run.
            DynaMessOK(mkError, QString::fromUtf8(error.what()));
        }
    }
    vstListView->setSortingEnabled(true);
    vstListView->setUpdatesEnabled(true);
}

void TChooseFolderForm::addListRow(const TChooserRow& Row)
{
    // The item holds its own copy of the row, from which sorting, selection and the collecting of
    // addresses read later.
    auto* item = new TChooserListItem(Row);
    item->setText(0, Row.Name);
    item->setText(1, FirstLineOf(Row.Details));
    item->setText(2, DateTimeToDisplayText(Row.Date));
    // An image index outside the list, or a missing image list, leaves the row without an icon.
    if (Row.ImageIndex >= 0 && FModule.ImageListSmall && Row.ImageIndex < FModule.ImageListSmall->Count())
        item->setIcon(0, FModule.ImageListSmall->Icon(Row.ImageIndex));
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    if (Row.Checkable) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Qt draws a check box once an item has a check state, so rows that aren't checkable must
        // not be given one, not even Unchecked.
        item->setCheckState(0, Row.Checked ? Qt::Checked : Qt::Unchecked);
        FListedAddresses << Row.Details;
    }
    vstListView->addTopLevelItem(item);
}

// Runs on each change of the list's selection and uses the first selected row. A row whose kind
// can't be chosen is treated as no choice, though it stays selected in the list.
void TChooseFolderForm::vstListViewChange()
{
    const QList<QTreeWidgetItem*> items = vstListView->selectedItems();
    const auto* item = items.isEmpty() ? nullptr : static_cast<const TChooserListItem*>(items.first());
    if (item && IsChoosableRecordKind(item->Row.Kind)) {
        SelectedId = item->Row.Id;
        SelectedType = item->Row.Kind;
        SelectedName = item->Row.Name;
        btnOK->setEnabled(true);
        // Shows the full details, of which the list cell has just the first line.
        MemoPreview->setPlainText(item->Row.Details);
        return;
    }
    SelectedId = SelectedType = -1;
    // The name and image index are dropped when the selected row can't be chosen. With no row
    // selected at all they keep their values.
    if (item) {
        SelectedName.clear();
        SelectedImageIndex = -1;
    }
    btnOK->setEnabled(AllowEmptySelection);
    MemoPreview->clear();
}

// Call this while the list still holds its rows. The ticks are read from the items, since
// Row.Checked keeps the state from when the row was added.
void TChooseFolderForm::CollectCheckedAddresses()
{
    QStringList checked;
    for (int i = 0; i < vstListView->topLevelItemCount(); ++i) {
        const auto* item = static_cast<const TChooserListItem*>(vstListView->topLevelItem(i));
        if (item->Row.Checkable && item->checkState(0) == Qt::Checked)
            checked << item->Row.Details;
    }
    // The listed addresses are passed along with the ticked ones, so that an address unticked here
    // can be told from one that this list never showed.
    Addresses = MergeRecipients(Addresses, FListedAddresses, checked);
}

// ---- Previews

void TChooseFolderForm::ShowDocumentPreview(int Type, int Id)
{
    // Empties the previous document but leaves the preview bar, which the caller has just shown.
    clearPreview(false);
    // Types 102 and 202 have a table each. Other types get none, so the body stays empty and the
    // preview is blank.
    TVelmDBTable* table = Type == 102 ? FModule.DiaryProperties.get()
                          : Type == 202 ? FModule.NoteProperties.get()
                                        : nullptr;
    const char* key = Type == 102 ? "DiaryId" : "NoteId";
    QByteArray body;
    try {
        if (table && table->GetActive() && table->Locate(key, TVariant::FromInteger(Id)))
            body = TableBlobBytes(*table, "DocumentBody");
    } catch (const std::exception&) {
        // A failed read ends in a blank preview, not a message: the folder can still be chosen
        // without one.
        body.clear();
    }
    // The XML format is tried first. If the body can't be read as XML, the general loader works
    // out the format itself.
    if (!body.isEmpty() && !loadRichXml(body, Preview->document()))
        loadRichGeneric(body, Preview->document(), TextLoadMode::Detect);
    // The plain text is filled in whichever mode is on, taken from the same bytes as the formatted
    // document.
    MemoPreview->setPlainText(DocumentBodyText(body).trimmed());
    const bool textOnly = TBXItem8->isChecked();
    MemoPreview->setVisible(textOnly);
    Preview->setVisible(!textOnly);
    // Layout is done just for a visible view. Switching to the formatted mode comes back here
    // through setPreviewMode, so the hidden view isn't left without one.
    if (!textOnly)
        Preview->format();
}

void TChooseFolderForm::setPreviewMode(bool TextOnly)
{
    // Both marks are set outright, because clicking the action that is already checked makes Qt
    // uncheck it.
    TBXItem8->setChecked(TextOnly);
    TBXItem9->setChecked(!TextOnly);
    MemoPreview->setVisible(true);
    // Runs the change handler again for the focused node. For a document folder this ends in
    // ShowDocumentPreview, which shows one preview and hides the other according to TBXItem8.
    vstPlannersTreeChange(vst, vst->FocusedNode());
}

// ---- Appointments

bool TChooseFolderForm::qualifies(const TSchedulerEvent& Event) const
{
    // The calendar marks and the appointment list share this test, so both leave out the same
    // events. Administrators get events of each resource; other users get their own and those
    // without a resource.
    if (Event.ItemKind() != 3000)
        return false;
    const QString& resource = Event.Data().ResourceID;
    return FModule.CurrentUser.IsAdministrator || resource.isEmpty() ||
           resource == FModule.CurrentUser.ResourceID;
}

void TChooseFolderForm::markAppointmentDays()
{
    // A null date makes Qt drop the formats of all days. It happens before the early return, so
    // old marks go even when no new ones are set.
    DateNavigator->setDateTextFormat(QDate(), QTextCharFormat());
    TSchedulerStorage* storage = FModule.SchedulerDBStorage();
    if (!storage || ThemePalette.DarkTheme)
        return;
    const QDate first(DateNavigator->yearShown(), DateNavigator->monthShown(), 1);
    // The calendar page also shows days of the neighbouring months, so a week is added at both
    // ends. For May 2024 this gives April 24 to June 8, and the extra day in finish carries the
    // search to midnight at the end of June 8.
    const QDate from = first.addDays(-7), to = first.addMonths(1).addDays(7);
    const TDateTime start = EncodeDate(from.year(), from.month(), from.day());
    const TDateTime finish = EncodeDate(to.year(), to.month(), to.day()) + 1;
    QTextCharFormat marked;
    marked.setBackground(shifted(QColor(Qt::yellow), 64));
    marked.setFontWeight(QFont::Bold);
    for (TSchedulerEvent* event : storage->EventsBetween(start, finish))
        if (qualifies(*event)) {
            // Marks the day on which the event starts; an event over several days doesn't mark the
            // later ones.
            const DateParts day = DecodeDate(event->Start());
            DateNavigator->setDateTextFormat(QDate(day.year, day.month, day.day), marked);
        }
}

void TChooseFolderForm::DateNavigatorPeriodChanged()
{
    // The rows of the earlier selection go when the month changes. The range itself is kept, so a
    // Shift click after paging can extend it into another month.
    vstListView->clear();
    markAppointmentDays();
}

void TChooseFolderForm::DateNavigatorSelectionChanged()
{
    // Sorting stays off while rows are added and comes back at the end, whether or not a store or
    // a range was there.
    vstListView->setSortingEnabled(false);
    vstListView->clear();
    TSchedulerStorage* storage = FModule.SchedulerDBStorage();
    if (storage && FRangeStart.isValid()) {
        const TDateTime from = EncodeDate(FRangeStart.year(), FRangeStart.month(), FRangeStart.day());
        // One day is added so that the last day counts in full: a range from the 10th to the 12th
        // runs from midnight on the 10th to midnight on the 13th. A single day works the same way.
        const TDateTime to = EncodeDate(FRangeEnd.year(), FRangeEnd.month(), FRangeEnd.day()) + 1;
        std::vector<TSchedulerEvent*> events = storage->EventsBetween(from, to);
        // Events with the same start keep the order in which the store returned them.
        std::stable_sort(events.begin(), events.end(),
                         [](const TSchedulerEvent* a, const TSchedulerEvent* b) { return a->Start() < b->Start(); });
        for (TSchedulerEvent* event : events) {
            if (!qualifies(*event))
                continue;
            TChooserRow row;
            row.Kind = 802;
            // An event without a positive item id is known by its storage id instead: ItemId 0
            // with StorageId 57 gives 57.
            row.Id = event->ItemId() > 0 ? event->ItemId() : event->StorageId();
            row.Name = event->Caption();
            // The time of day is cut off, so events of one day compare equal in the date column.
            // The times themselves are in Details.
            row.Date = std::floor(event->Start());
            row.Details = AppointmentDetails(event->Start(), event->Finish(), event->Data().AllDay());
            addListRow(row);
        }
    }
    vstListView->setSortingEnabled(true);
    showList();
}

// ---- Links

void TChooseFolderForm::GetSelectedLink(QString& Link)
{
    Link = ItemLinkOf(FModule, SelectedType, SelectedId);
}

// ---- Quick find

bool TChooseFolderForm::findInTree(bool First, const QString& Term, int Operator)
{
    // Every node in tree order, levels loaded on the way.
    std::vector<TNavNode*> order;
    // Lists each parent before its children, as the tree shows them. It is a std::function because
    // the lambda calls itself.
    std::function<void(TNavNode*)> walk = [&](TNavNode* Node) {
        order.push_back(Node);
        // Must come before Count, which would otherwise miss children not loaded yet. A search
        // therefore loads the whole section, folders that were never opened included.
        vst->Model()->LoadChildren(Node);
        for (int i = 0; i < Node->Count(); ++i)
            walk(Node->ChildAt(i));
    };
    for (int i = 0; i < vst->Model()->RootCount(); ++i)
        walk(vst->Model()->RootAt(i));
    size_t start = 0;
    // Find Next begins one past the focused node: focus at place 3 starts at 4. Without a focused
    // node it starts at 0, and there is no wrap to the top at the end.
    if (!First)
        if (TNavNode* focused = vst->FocusedNode())
            start = size_t(std::find(order.begin(), order.end(), focused) - order.begin()) + 1;
    for (size_t i = start; i < order.size(); ++i)
        if (QuickFindMatches(order[i]->Data() ? order[i]->Data()->Name : QString(), Term, Operator)) {
            vst->FocusAndSelect(order[i]);
            return true;
        }
    return false;
}

bool TChooseFolderForm::findInList(bool First, const QString& Term, int Operator)
{
    // A hidden list may belong to no folder at all, so it counts as having no match.
    if (vstListView->isHidden())
        return false;
    int start = 0;
    // Goes on after the current item, which is the one the last match made current.
    if (!First)
        if (QTreeWidgetItem* current = vstListView->currentItem())
            start = vstListView->indexOfTopLevelItem(current) + 1;
    for (int i = start; i < vstListView->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = vstListView->topLevelItem(i);
        // Searches the name column alone; a match in the details or the date isn't found.
        if (QuickFindMatches(item->text(0), Term, Operator)) {
            vstListView->clearSelection();
            vstListView->setCurrentItem(item);
            // Selecting the row runs vstListViewChange, so a match becomes the dialog's choice
            // just like a clicked row.
            item->setSelected(true);
            vstListView->scrollToItem(item, QAbstractItemView::PositionAtCenter);
            return true;
        }
    }
    return false;
}

bool TChooseFolderForm::FindNode(bool First)
{
    const QString term = edSearchTerm->text();
    // An empty term or a field that can't be searched ends quietly. The message below is kept for
    // a search that really ran.
    if (term.isEmpty() || !btnFindFirst->isEnabled())
        return false;
    const int field = cbSearchIn->currentIndex();
    // Field 0 searches the folder tree, and each other field searches the item list.
    const bool found = field == 0 ? findInTree(First, term, cbOperator->currentIndex())
                                  : findInList(First, term, cbOperator->currentIndex());
    if (!found)
        DynaMessOK(mkInformation, QStringLiteral("No matching result was found."));
    return found;
}

// ---- Settings

void TChooseFolderForm::LoadSettings()
{
    // Each value is optional: a missing one leaves what the constructor set. Key names and number
    // meanings have to match SaveSettings.
    TvelmRegistry registry(MainSettingsFile());
    if (!registry.OpenKey(kSettingsSection, false))
        return;
    auto has = [&](const QString& Key) { return registry.ValueExists(Key); };
    // For a maximized window the stored place isn't read, so restoring it gives the constructor's
    // size.
    if (has(QStringLiteral("Maximized")) && registry.ReadBool(QStringLiteral("Maximized"))) {
        setWindowState(windowState() | Qt::WindowMaximized);
    } else {
        QRect place = geometry();
        if (has(QStringLiteral("Top")))
            place.moveTop(registry.ReadInteger(QStringLiteral("Top")));
        if (has(QStringLiteral("Left")))
            place.moveLeft(registry.ReadInteger(QStringLiteral("Left")));
        if (has(QStringLiteral("Width")))
            place.setWidth(std::max(registry.ReadInteger(QStringLiteral("Width")), minimumWidth()));
        if (has(QStringLiteral("Height")))
            place.setHeight(std::max(registry.ReadInteger(QStringLiteral("Height")), minimumHeight()));
        // Moves and resizes separately, not with setGeometry, because SaveSettings stores x() and
        // y() with the window frame and width() and height() without it. setGeometry would leave
        // the frame out of the position, and the window would shift at each opening.
        move(place.topLeft());
        resize(place.size());
    }
    if (has(QStringLiteral("I8.checked")))
        TBXItem8->setChecked(registry.ReadBool(QStringLiteral("I8.checked")));
    if (has(QStringLiteral("I9.checked")))
        TBXItem9->setChecked(registry.ReadBool(QStringLiteral("I9.checked")));
    int sortColumn = vstListView->sortColumn();
    Qt::SortOrder order = vstListView->header()->sortIndicatorOrder();
    // Limits a damaged value to the three columns that exist.
    if (has(QStringLiteral("lv.sc")))
        sortColumn = std::clamp(registry.ReadInteger(QStringLiteral("lv.sc")), 0, 2);
    if (has(QStringLiteral("lv.sd")))
        order = registry.ReadInteger(QStringLiteral("lv.sd")) == 1 ? Qt::DescendingOrder : Qt::AscendingOrder;
    vstListView->sortByColumn(sortColumn, order);
    for (int n = 0; n < 3; ++n) {
        const QString width = QStringLiteral("lv.cw.%1").arg(n);
        const QString visible = QStringLiteral("lv.cv.%1").arg(n);
        if (has(width))
            vstListView->setColumnWidth(n, std::max(registry.ReadInteger(width), 10));
        // The value is stored as "visible" while Qt asks for "hidden", hence the negation here and
        // in SaveSettings.
        if (has(visible))
            vstListView->setColumnHidden(n, !registry.ReadBool(visible));
    }
    // Positions are applied from the lowest up so that each move lands where
    // it was stored.
    std::vector<std::pair<int, int>> positions;
    for (int n = 0; n < 3; ++n) {
        const QString position = QStringLiteral("lv.cp.%1").arg(n);
        if (has(position))
            positions.emplace_back(registry.ReadInteger(position), n);
    }
    std::sort(positions.begin(), positions.end());
    // With column 0 stored at place 2, column 1 at 0 and column 2 at 1, the moves give 1-0-2, then
    // 1-2-0, and column 0 is already in place. A place outside 0 to 2 is skipped.
    for (const auto& [position, column] : positions)
        if (position >= 0 && position < 3)
            vstListView->header()->moveSection(vstListView->header()->visualIndex(column), position);
    if (has(QStringLiteral("S1.shrunken")))
        FTreeShrunken = registry.ReadBool(QStringLiteral("S1.shrunken"));
    // At least 1, because ApplySplitterSizes takes 0 or less as "no size stored".
    if (has(QStringLiteral("vst.width")))
        FTreeWidth = std::max(1, registry.ReadInteger(QStringLiteral("vst.width")));
    if (has(QStringLiteral("S2.shrunken")))
        FListShrunken = registry.ReadBool(QStringLiteral("S2.shrunken"));
    if (has(QStringLiteral("PLV.height")))
        FListHeight = std::max(1, registry.ReadInteger(QStringLiteral("PLV.height")));
    if (has(QStringLiteral("st")))
        edSearchTerm->setText(registry.ReadString(QStringLiteral("st")));
    // The limit 2 is fixed here, so a longer operator list would need it raised for its later
    // entries to be restored.
    if (has(QStringLiteral("so")))
        cbOperator->setCurrentIndex(std::clamp(registry.ReadInteger(QStringLiteral("so")), 0, 2));
    for (int slot = 0; slot < kChooserSlotCount; ++slot) {
        // Key numbers start at 1, so slot 0 is "LSTI1". Changing the order of the slots would hand
        // stored folders to the wrong sections.
        const QString key = QStringLiteral("LSTI%1").arg(slot + 1);
        if (has(key))
            LastFolderIds[size_t(slot)] = registry.ReadInteger(key);
    }
    registry.CloseKey();
}

void TChooseFolderForm::SaveSettings()
{
    TvelmRegistry registry(MainSettingsFile());
    if (!registry.OpenKey(kSettingsSection, true))
        return;
    registry.WriteBool(QStringLiteral("Maximized"), isMaximized());
    // The size of a maximized window isn't written, so the last normal place stays stored.
    if (!isMaximized()) {
        registry.WriteInteger(QStringLiteral("Top"), y());
        registry.WriteInteger(QStringLiteral("Left"), x());
        registry.WriteInteger(QStringLiteral("Width"), width());
        registry.WriteInteger(QStringLiteral("Height"), height());
    }
    registry.WriteBool(QStringLiteral("I8.checked"), TBXItem8->isChecked());
    registry.WriteBool(QStringLiteral("I9.checked"), TBXItem9->isChecked());
    registry.WriteInteger(QStringLiteral("lv.sc"), vstListView->sortColumn());
    registry.WriteInteger(QStringLiteral("lv.sd"),
                          vstListView->header()->sortIndicatorOrder() == Qt::DescendingOrder ? 1 : 0);
    for (int n = 0; n < 3; ++n) {
        registry.WriteInteger(QStringLiteral("lv.cw.%1").arg(n), vstListView->columnWidth(n));
        registry.WriteInteger(QStringLiteral("lv.cp.%1").arg(n), vstListView->header()->visualIndex(n));
        registry.WriteBool(QStringLiteral("lv.cv.%1").arg(n), !vstListView->isColumnHidden(n));
    }
    // Before the window was ever shown the splitters have no sizes of their
    // own, so the stored ones stay as they are.
    if (FSplittersApplied) {
        const int treeWidth = S1->sizes().value(0);
        // A collapsed tree is recorded by the flag alone; the last real width stays stored beside
        // it. The list height below follows the same rule.
        registry.WriteBool(QStringLiteral("S1.shrunken"), treeWidth == 0);
        if (treeWidth > 0)
            registry.WriteInteger(QStringLiteral("vst.width"), treeWidth);
    }
    // A hidden list has no height of its own either.
    if (FListSizeApplied && !vstListView->isHidden()) {
        const int listHeight = S2->sizes().value(0);
        registry.WriteBool(QStringLiteral("S2.shrunken"), listHeight == 0);
        if (listHeight > 0)
            registry.WriteInteger(QStringLiteral("PLV.height"), listHeight);
    }
    registry.WriteString(QStringLiteral("st"), edSearchTerm->text());
    registry.WriteInteger(QStringLiteral("so"), cbOperator->currentIndex());
    for (int slot = 0; slot < kChooserSlotCount; ++slot)
        registry.WriteInteger(QStringLiteral("LSTI%1").arg(slot + 1), LastFolderIds[size_t(slot)]);
    registry.CloseKey();
}

// The splitters get real sizes at the first show. Later shows leave them as the user set them.
void TChooseFolderForm::showEvent(QShowEvent* Event)
{
    TWinMagnetForm::showEvent(Event);
    if (!FSplittersApplied)
        ApplySplitterSizes();
}

void TChooseFolderForm::ApplySplitterSizes()
{
    auto apply = [](QSplitter* Splitter, bool Shrunken, int Stored) {
        // The splitter takes in a child just shown only at its next layout.
        Splitter->refresh();
        const QList<int> sizes = Splitter->sizes();
        // Sizes are shared out within this total. With 700 and a stored 200 the panes get 200 and
        // 500; a stored 900 is cut to 700. With nothing stored and no collapse, the splitter keeps
        // its own division.
        const int total = sizes.value(0) + sizes.value(1);
        if (Shrunken)
            Splitter->setSizes({0, total});
        else if (Stored > 0)
            Splitter->setSizes({std::min(Stored, total), std::max(0, total - Stored)});
    };
    // This method can run twice, at the first show and again when the list first appears. The test
    // keeps the second run from undoing a tree width the user has changed since.
    if (!FSplittersApplied)
        apply(S1, FTreeShrunken, FTreeWidth);
    FSplittersApplied = true;
    // While the list is hidden FListSizeApplied stays false, which makes showList come back here
    // later.
    if (!vstListView->isHidden()) {
        apply(S2, FListShrunken, FListHeight);
        FListSizeApplied = true;
    }
}

void TChooseFolderForm::done(int Result)
{
    // Saved before the base class closes the dialog, while the window and its panes are still
    // shown and measured as the user left them.
    SaveSettings();
    TWinMagnetForm::done(Result);
}
