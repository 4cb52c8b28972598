// The folder chooser (see choose_item_folder_form.h).
#include "app/navigator/choose_item_folder_form.h"

#include "app/folders/nav_node_data.h"
#include "app/navigator/navigator_tree.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/folders/folders.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// Builds the dialog in the constructor, fills its tree the first time it is shown, and leaves the
// result in fields that the caller reads after it closes. The tree calls back into the form: nodes
// ask for their children and texts, and a selection change sets the chosen folder and enables or
// disables the buttons. Folder reads and writes go through FHost, which therefore has to outlive
// the form. FChosenId starts as the folder to preselect and from the first selection change on
// holds the current choice. A call to AskItemName belongs before the dialog is shown, because the
// first show decides where the focus goes.
const QString kPlacementSection = QStringLiteral("ChooseItemFolderForm");

// A Height of 0 leaves the panel free to grow with its layout; a positive one pins it.
QWidget* panel(QWidget* Parent, const char* Name, int Height)
{
    auto* widget = new QWidget(Parent);
    widget->setObjectName(QString::fromLatin1(Name));
    if (Height > 0)
        widget->setFixedHeight(Height);
    return widget;
}

} // namespace

TChooseItemFolderForm::TChooseItemFolderForm(TChooseFolderHost& Host, TFolderType TopType, TFolderType NewFolderType,
                                             int ChosenId)
    : TWinMagnetForm(QApplication::activeWindow(), Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                                                       Qt::WindowTitleHint),
      FHost(Host), FTopType(TopType), FNewFolderType(NewFolderType), FChosenId(ChosenId)
{
    setObjectName(QStringLiteral("ChooseItemFolderForm"));
    setWindowTitle(QStringLiteral("Choose A Folder"));
    resize(376, 436);
    // The minimum is wider than the size asked for just above, so the form starts 384 wide, not
    // 376, and 436 high.
    setMinimumSize(384, 350);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel2 = panel(this, "Panel2", 67);
    Panel2->setAutoFillBackground(true);
    auto* top = new QHBoxLayout(Panel2);
    auto* picture = new QLabel(Panel2);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setFixedSize(48, 48);
    // The picture is optional: with no image list, or an index outside 0 to Count() - 1, the label
    // keeps its 48 by 48 place but stays empty. The icon is taken at 16 pixels and enlarged three
    // times.
    if (TVelmPngImageList* images = Host.ChooserFolderImages()) {
        const int image = FolderTypeImageIndex(TopType);
        if (image >= 0 && image < images->Count())
            picture->setPixmap(images->Icon(image).pixmap(16, 16).scaled(48, 48, Qt::KeepAspectRatio,
                                                                          Qt::SmoothTransformation));
    }
    top->addWidget(picture);
    Label2 = new QLabel(QStringLiteral("Your item(s) will be placed in the selected location. You may create a new "
                                       "folder by clicking on \"Create New Folder\"."),
                        Panel2);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    top->addWidget(Label2, 1);
    layout->addWidget(Panel2);

    PanelItemName = panel(this, "PanelItemName", 41);
    auto* nameRow = new QHBoxLayout(PanelItemName);
    Label3 = new QLabel(QStringLiteral("Name of New Note"), PanelItemName);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edtItemName = new QLineEdit(PanelItemName);
    edtItemName->setObjectName(QStringLiteral("edtItemName"));
    Label3->setBuddy(edtItemName);
    nameRow->addWidget(Label3);
    nameRow->addWidget(edtItemName, 1);
    // A hidden widget takes no room in the layout, so the name row costs its 41 pixels only after
    // AskItemName shows it.
    PanelItemName->hide();
    layout->addWidget(PanelItemName);

    // This is the one panel without a fixed height, and it takes what the others leave. At a form
    // height of 436 that is 436 - 67 - 40 = 329, or 288 with the name row shown.
    QWidget* Panel1 = panel(this, "Panel1", 0);
    auto* middle = new QVBoxLayout(Panel1);
    middle->setContentsMargins(6, 6, 6, 6);
    // The form passes itself as the tree's handler while TeButton1 and btnOK are not yet created.
    // vstPlannersTreeChange uses both, so nodes must not be added or selected here; FormShow does
    // that later.
    vst = new TNavigatorTree(0, Panel1, this);
    vst->setObjectName(QStringLiteral("vst"));
    vst->SetImageLists(Host.ChooserFolderImages(), Host.ChooserFlagImages());
    // With this policy Qt also does not pass the context menu request on to the parent widgets.
    vst->setContextMenuPolicy(Qt::PreventContextMenu);
    vst->setDragEnabled(false);
    vst->setAcceptDrops(false);
    middle->addWidget(vst);
    layout->addWidget(Panel1, 1);

    QWidget* Panel4 = panel(this, "Panel4", 40);
    auto* bottom = new QHBoxLayout(Panel4);
    ButtonHelp = new QPushButton(QStringLiteral("&Help"), Panel4);
    ButtonHelp->setObjectName(QStringLiteral("ButtonHelp"));
    ButtonHelp->setToolTip(QStringLiteral("Help"));
    TeButton1 = new QPushButton(QStringLiteral("&Create New Folder"), Panel4);
    TeButton1->setObjectName(QStringLiteral("TeButton1"));
    // Both this button and OK start disabled and are switched on by vstPlannersTreeChange, so
    // neither can be clicked before a node is selected.
    TeButton1->setEnabled(false);
    btnOK = new QPushButton(QStringLiteral("&OK"), Panel4);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setEnabled(false);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), Panel4);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    bottom->addWidget(ButtonHelp);
    bottom->addStretch(1);
    bottom->addWidget(TeButton1);
    bottom->addWidget(btnOK);
    bottom->addWidget(btnCancel);
    layout->addWidget(Panel4);

    connect(TeButton1, &QPushButton::clicked, this, [this] { TeButton1Click(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Comes last because the stored size is checked against the minimum set above and replaces the
    // default size.
    readPlacement();
}

// Left to Qt, the tree would be deleted by the base class destructor, when this class's members
// and overrides are already gone. Deleting a QObject also takes it out of its parent, so Panel1
// does not delete it a second time.
TChooseItemFolderForm::~TChooseItemFolderForm()
{
    // The tree's handlers are this object: it goes first.
    delete vst;
    vst = nullptr;
}

void TChooseItemFolderForm::AskItemName(const QString& Caption, const QString& Name)
{
    Label3->setText(Caption);
    edtItemName->setText(Name);
    PanelItemName->show();
}

QString TChooseItemFolderForm::ItemName() const { return edtItemName->text(); }

// Each value is optional: one that is missing keeps what the constructor set. When the section
// cannot be opened, the whole default placement stays.
void TChooseItemFolderForm::readPlacement()
{
    TvelmRegistry registry(MainSettingsFile());
    if (!registry.OpenKey(kPlacementSection, false))
        return;
    if (registry.ValueExists(QStringLiteral("Maximized")) && registry.ReadBool(QStringLiteral("Maximized"))) {
        setWindowState(windowState() | Qt::WindowMaximized);
    } else {
        QRect place = geometry();
        if (registry.ValueExists(QStringLiteral("Top")))
            place.moveTop(registry.ReadInteger(QStringLiteral("Top")));
        if (registry.ValueExists(QStringLiteral("Left")))
            place.moveLeft(registry.ReadInteger(QStringLiteral("Left")));
        // A stored size below the minimum is raised to it: a width of 300 becomes 384, a height of
        // 300 becomes 350.
        if (registry.ValueExists(QStringLiteral("Width")))
            place.setWidth(std::max(registry.ReadInteger(QStringLiteral("Width")), minimumWidth()));
        if (registry.ValueExists(QStringLiteral("Height")))
            place.setHeight(std::max(registry.ReadInteger(QStringLiteral("Height")), minimumHeight()));
        // move() sets the position including the window frame, and x() and y() in writePlacement
        // report the same, so the window does not creep by the height of its title bar from one
        // opening to the next.
        move(place.topLeft());
        resize(place.size());
    }
    registry.CloseKey();
}

void TChooseItemFolderForm::writePlacement()
{
    TvelmRegistry registry(MainSettingsFile());
    if (!registry.OpenKey(kPlacementSection, true))
        return;
    registry.WriteBool(QStringLiteral("Maximized"), isMaximized());
    // A maximized window has the size of the screen, so only the flag is written and the stored
    // numbers of the last normal closing are left alone.
    if (!isMaximized()) {
        registry.WriteInteger(QStringLiteral("Top"), y());
        registry.WriteInteger(QStringLiteral("Left"), x());
        registry.WriteInteger(QStringLiteral("Width"), width());
        registry.WriteInteger(QStringLiteral("Height"), height());
    }
    registry.CloseKey();
}

void TChooseItemFolderForm::showEvent(QShowEvent* Event)
{
    TWinMagnetForm::showEvent(Event);
    // Qt sends a show event each time the window is shown again, for instance after being
    // minimized. Without the flag the tree would be rebuilt and the user's selection lost.
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

// Runs once, from the first show event. It rebuilds the tree from a single top node, and the
// levels below are loaded through the handlers and the host.
void TChooseItemFolderForm::FormShow()
{
    // The list needs one element type, hence the cast. Panel2 fills itself with the Window colour,
    // while item views draw their background with Base, so both roles are set.
    for (QWidget* widget : {Panel2, static_cast<QWidget*>(vst)}) {
        QPalette colours = widget->palette();
        colours.setColor(QPalette::Window, ToQColor(clWindow));
        colours.setColor(QPalette::Base, ToQColor(clWindow));
        widget->setPalette(colours);
    }
    TNavNodeData data;
    data.Id = FHost.ChooserTopFolderId(FTopType);
    data.Name = FolderTypeCaption(FTopType, false);
    data.FolderType = FTopType;
    data.ImageIndex = FolderTypeImageIndex(FTopType);
    data.FontName = vst->font().family();
    data.FontSize = vst->font().pointSize();
    // Copied before the tree is touched, because vstPlannersTreeChange overwrites FChosenId: a
    // change reported with no node while the tree is cleared would turn the preselection into -1.
    const int preset = FChosenId;
    vst->Model()->Clear();
    TNavNode* topNode = vst->Model()->AddChild(nullptr, data);
    vst->SetExpanded(topNode, true);
    if (preset != -1)
        FHost.ChooserSelectFolder(vst, preset);
    // isVisible() is true here only if AskItemName was called before the dialog was shown.
    if (PanelItemName->isVisible())
        edtItemName->setFocus();
}

// QDialog's accept() and reject() both end here, so OK and Cancel share this path. The placement
// is written first, while the window is still open.
void TChooseItemFolderForm::done(int Result)
{
    writePlacement();
    TWinMagnetForm::done(Result);
}

// The new folder goes under the focused node. FFoldersChanged is set only when the host returns a
// node, and once set it stays set, even if the dialog is then cancelled.
void TChooseItemFolderForm::TeButton1Click()
{
    TNavNode* focused = vst->FocusedNode();
    if (!FHost.ChooserFoldersOpen() || !focused)
        return;
    if (FHost.ChooserAddFolder(vst, focused, FNewFolderType))
        FFoldersChanged = true;
}

// An empty name keeps the dialog open and puts the cursor in the field. The folder needs no test,
// since OK is enabled only while a choosable one is selected.
void TChooseItemFolderForm::btnOKClick()
{
    if (PanelItemName->isVisible() && edtItemName->text().isEmpty()) {
        edtItemName->setFocus();
        return;
    }
    accept();
}

// ---- The tree

void TChooseItemFolderForm::vstPlannersTreeInitNode(TNavigatorTree*, TNavNode* Node)
{
    // Nodes of a negative type or of type 503, 602 or 702 return before the host is asked, so
    // their expand state is left as it was.
    const TNavNodeData* data = Node ? Node->Data() : nullptr;
    if (!data || data->FolderType < 0 || data->FolderType == 503 || data->FolderType == 602 ||
        data->FolderType == 702)
        return;
    Node->SetCanExpand(FHost.ChooserHasChildren(data->Id));
}

void TChooseItemFolderForm::vstPlannersTreeInitChildren(TNavigatorTree* Tree, TNavNode* Node)
{
    if (Node && Node->HasData() && FHost.ChooserFoldersOpen())
        FHost.ChooserLoadChildren(Tree, Node);
}

// Each node has two texts: the normal one is the name, the static one the item count. A folder
// with 12 items gives "(12)"; a count of 0 or an Id of 0 gives no static text.
void TChooseItemFolderForm::vstPlannersTreeGetText(TNavigatorTree*, TNavNode* Node, bool Static, QString& Text)
{
    Text.clear();
    const TNavNodeData* data = Node ? Node->Data() : nullptr;
    if (!data)
        return;
    if (!Static)
        Text = data->Name;
    else if (data->Id != 0 && data->NumOfItems > 0)
        Text = QStringLiteral("(%1)").arg(data->NumOfItems);
}

void TChooseItemFolderForm::vstPlannersTreePaintText(TNavigatorTree* Tree, TNavNode* Node, bool Static,
                                                     bool Selected, QFont& Font, QColor& Color)
{
    if (TNavigatorHandlers* paint = FHost.ChooserPaintHandlers())
        paint->vstPlannersTreePaintText(Tree, Node, Static, Selected, Font, Color);
}

int TChooseItemFolderForm::vstPlannersTreeMeasureItem(TNavigatorTree* Tree, TNavNode* Node, const QFont& Font)
{
    TNavigatorHandlers* paint = FHost.ChooserPaintHandlers();
    // Without paint handlers a row is 20 high, and vstPlannersTreeGetImageIndex answers -1 in the
    // same case.
    return paint ? paint->vstPlannersTreeMeasureItem(Tree, Node, Font) : 20;
}

int TChooseItemFolderForm::vstPlannersTreeGetImageIndex(TNavigatorTree* Tree, TNavNode* Node, TNavImageKind Kind)
{
    TNavigatorHandlers* paint = FHost.ChooserPaintHandlers();
    return paint ? paint->vstPlannersTreeGetImageIndex(Tree, Node, Kind) : -1;
}

void TChooseItemFolderForm::vstPlannersTreeBeforeCellPaint(TNavigatorTree* Tree, TNavNode* Node, QPainter& Painter,
                                                           const QRect& CellRect)
{
    if (TNavigatorHandlers* paint = FHost.ChooserPaintHandlers())
        paint->vstPlannersTreeBeforeCellPaint(Tree, Node, Painter, CellRect);
}

// Sorts by the Order field, and a node without data counts as 0. Orders 3 and 7 give -1, equal
// ones 0. Comparing instead of subtracting avoids overflow with large values.
int TChooseItemFolderForm::vstPlannersTreeCompareNodes(TNavigatorTree*, const TNavNode* A, const TNavNode* B)
{
    // The rows come in their order already; the level keeps it.
    const int a = A && A->Data() ? A->Data()->Order : 0;
    const int b = B && B->Data() ? B->Data()->Order : 0;
    return a < b ? -1 : (a > b ? 1 : 0);
}

void TChooseItemFolderForm::vstPlannersTreeCollapsed(TNavigatorTree*, TNavNode*) {}

// Keeps the choice and the buttons in step with the selection. A folder whose type cannot take
// items still allows a new folder beneath it, so TeButton1 is enabled while OK is not and the
// chosen id goes back to -1.
void TChooseItemFolderForm::vstPlannersTreeChange(TNavigatorTree*, TNavNode* Node)
{
    const TNavNodeData* data = Node ? Node->Data() : nullptr;
    if (!data) {
        FChosenId = FChosenType = -1;
        TeButton1->setEnabled(false);
        btnOK->setEnabled(false);
        return;
    }
    TeButton1->setEnabled(true);
    if (IsChoosableFolderType(data->FolderType)) {
        FChosenId = data->Id;
        FChosenType = data->FolderType;
        FChosenName = data->Name;
        FChosenImageIndex = data->ImageIndex;
        btnOK->setEnabled(true);
    } else {
        FChosenId = FChosenType = -1;
        FChosenName.clear();
        FChosenImageIndex = -1;
        btnOK->setEnabled(false);
    }
}

void TChooseItemFolderForm::vstPlannersTreeEditing(TNavigatorTree*, TNavNode* Node, bool& Allowed)
{
    const TNavNodeData* data = Node ? Node->Data() : nullptr;
    Allowed = data && FHost.ChooserFoldersOpen() && FHost.ChooserMayRename(*data);
}

// The conditions of vstPlannersTreeEditing are tested again, as they may have changed while the
// editor was open. An empty text leaves the old name.
void TChooseItemFolderForm::vstPlannersTreeNewText(TNavigatorTree*, TNavNode* Node, const QString& NewText)
{
    TNavNodeData* data = Node ? Node->Data() : nullptr;
    if (!data || NewText.isEmpty() || !FHost.ChooserFoldersOpen() || !FHost.ChooserMayRename(*data))
        return;
    // The node takes the new name only after the host reports success, so a failed rename keeps
    // showing the old one.
    if (FHost.ChooserRename(Node, NewText))
        data->Name = NewText;
    // Renaming the selected folder does not select it anew, so the copy returned by ChosenName()
    // is refreshed here.
    if (data->Id == FChosenId)
        FChosenName = data->Name;
}
