// The transaction editors' frame (see trans_editor_frame.h).
#include "sections/finance/transactions/trans_editor_frame.h"
#include "sections/finance/transactions/record_visits.h"

#include "app/datamodule/contacts_slice.h"
#include "app/datamodule/dm.h"
#include "app/datamodule/flag_marker_menu.h"
#include "app/dialogs/edit_category_list.h"
#include "app/folders/folder_types.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/launch/help_launcher.h"
#include "foundation/settings/velm_registry.h"
#include "platform/colorchoice/color_choice_button.h"
#include "foundation/folders/folders.h"
#include "sections/finance/transactions/finance_form.h"
#include "sections/finance/transactions/ledger_rules.h"
#include "sections/finance/transactions/sales_save_plan.h"
#include "app/choosers/choose_folder_form.h"
#include "app/choosers/item_chooser.h"
#include "sections/finance/frame/item_editor_shared.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QCursor>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <stdexcept>

namespace {

// One click's deferred menu at a time, in every editor.
bool gGridMessagePending = false;

// The function-local static is made on first use and handed out by reference: SetMenuRunner
// assigns through it and RunMenu reads it. While it is empty, menus run through QMenu::exec. One
// runner serves every editor.
std::function<QAction*(QMenu&, const QPoint&)>& menuRunner()
{
    static std::function<QAction*(QMenu&, const QPoint&)> runner;
    return runner;
}

// Lies in Qt's range for application events: QEvent::User is 1000, so this is 1118. The number is
// fixed here, not taken from registerEventType, so no other event that reaches an editor may use
// it.
const QEvent::Type kGridMessageEvent = QEvent::Type(QEvent::User + 118);

// Carries a cell click from GridMouseUp through the event queue to TTransEditorFrame::event, so
// the menu opens after the mouse release has been fully handled. Qt's queue owns a posted event
// and deletes it after delivery.
class TGridMessageEvent : public QEvent {
public:
    TGridMessageEvent(int Message, const QPersistentModelIndex& Cell)
        : QEvent(kGridMessageEvent), Message(Message), Cell(Cell)
    {
    }
    // The positive number CellClickMessage gave; zero and negative answers are never posted.
    int Message;
    // Persistent, so it follows its row when rows are inserted and turns invalid when the model is
    // reset. In that case event() drops the message.
    QPersistentModelIndex Cell;
};

// The finance right of editing contacts.
constexpr int kEditContactsRight = 35;

// The tests run from left to right, so a null module or a missing Folders table gives false before
// GetActive is reached.
bool editorFoldersOpen() { return dm && dm->Folders && dm->Folders->GetActive(); }

}  // namespace

// QMenu reads a single ampersand as the mark of a shortcut letter, so "Parts & Labour" must go in
// as "Parts && Labour" to show one. Text is taken by value, so the caller's string stays as it
// was.
QString MenuItemText(QString Text) { return Text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

// Gives an empty icon when there is no module, no list or no such index, so callers can pass the
// result on without a test. Valid indexes run from 0 to Count() - 1.
QIcon SmallListIcon(int Index)
{
    if (!dm || !dm->ImageListSmall || Index < 0 || Index >= dm->ImageListSmall->Count())
        return {};
    return dm->ImageListSmall->Icon(Index);
}

// ---- The lines model

TTransLinesModel::TTransLinesModel(int ColumnCount, QObject* Parent)
    : QAbstractTableModel(Parent), FColumnCount(ColumnCount)
{
}

// A valid parent has no children. The view is a tree view, and this is what keeps the lines a flat
// list.
int TTransLinesModel::rowCount(const QModelIndex& Parent) const { return Parent.isValid() ? 0 : LineCount(); }
int TTransLinesModel::columnCount(const QModelIndex& Parent) const { return Parent.isValid() ? 0 : FColumnCount; }

// Everything about a column (text, icon, shade, alignment) comes from the model's column
// functions; this only maps Qt's roles to them. Edit and display text are the same string, which
// setData relies on to tell a changed text from an untouched one.
QVariant TTransLinesModel::data(const QModelIndex& Index, int Role) const
{
    if (!Index.isValid() || Index.row() >= LineCount())
        return {};
    const int column = Index.column();
    switch (Role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return CellText(Index.row(), column);
    case Qt::DecorationRole: return ColumnHasIcon(column) ? QVariant(SmallListIcon(kGridCellIcon)) : QVariant();
    case Qt::BackgroundRole:
        // Worked out on each call from the current theme colours, so a repaint is enough to show a
        // changed theme.
        return ColumnShaded(column) ? QVariant(ToQColor(ShiftColor(ThemePalette.Window, -8))) : QVariant();
    case Qt::TextAlignmentRole:
        // Alignment flags go back as a plain int, since a role's value has to fit in a QVariant.
        return int((ColumnRightAligned(column) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    default: return {};
    }
}

// Only the horizontal header has texts. Titles over right-aligned columns are right-aligned too,
// and the others fall back to the header's own default.
QVariant TTransLinesModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation != Qt::Horizontal)
        return {};
    if (Role == Qt::DisplayRole)
        return ColumnTitle(Section);
    if (Role == Qt::TextAlignmentRole && ColumnRightAligned(Section))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

// The editable flag is what GridMouseUp tests before it opens a cell editor, so a column that
// takes no edits can't be opened by a click either.
Qt::ItemFlags TTransLinesModel::flags(const QModelIndex& Index) const
{
    if (!Index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (ColumnTakesEdits(Index.column()))
        flags |= Qt::ItemIsEditable;
    return flags;
}

// Stores nothing and emits no dataChanged. The new text goes to OnEdited, and that handler has to
// put it into the line and have the row redrawn, for example through RowChanged.
bool TTransLinesModel::setData(const QModelIndex& Index, const QVariant& Value, int Role)
{
    if (Role != Qt::EditRole || !Index.isValid() || !ColumnTakesEdits(Index.column()))
        return false;
    // Compared with the cell's present text because the grid commits an open editor whenever it is
    // closed by EndEdit, also when nothing was typed.
    const QString text = Value.toString();
    // Only a changed text counts as an edit.
    if (text == CellText(Index.row(), Index.column()))
        return false;
    if (OnEdited)
        OnEdited(Index.row(), Index.column(), text);
    return true;
}

// Repaints a whole row, from column 0 to FColumnCount - 1, because one edit may alter other cells
// of the line. A row outside the list is ignored.
void TTransLinesModel::RowChanged(int Row)
{
    if (Row >= 0 && Row < LineCount())
        emit dataChanged(index(Row, 0), index(Row, FColumnCount - 1));
}

// Replace must swap the lines inside this call, between the two reset signals. Afterwards all
// earlier indexes are invalid, the persistent one in a waiting grid message included, and the view
// has lost its current cell.
void TTransLinesModel::ResetLines(const std::function<void()>& Replace)
{
    beginResetModel();
    Replace();
    endResetModel();
}

void TTransLinesModel::AppendLineWith(const std::function<void()>& Append)
{
    // Taken before Append runs, because Qt wants the new row announced first. With 3 lines, row 3
    // is announced, so Append must add exactly one line, and at the end.
    const int row = LineCount();
    beginInsertRows({}, row, row);
    Append();
    endInsertRows();
}

// MaxLength gives the longest text of a column. It may be empty, and then createEditor sets no
// limit.
TLineCellDelegate::TLineCellDelegate(std::function<int(int Column)> MaxLength, QObject* Parent)
    : QStyledItemDelegate(Parent), FMaxLength(std::move(MaxLength))
{
}

// The base class picks the editor by the type of the cell's edit value. A text gives a line edit,
// which gets a fixed object name and its column's length limit; any other editor is returned
// unchanged.
QWidget* TLineCellDelegate::createEditor(QWidget* Parent, const QStyleOptionViewItem& Option,
                                         const QModelIndex& Index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(Parent, Option, Index);
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        edit->setObjectName(QStringLiteral("LineCellEdit"));
        if (FMaxLength)
            edit->setMaxLength(FMaxLength(Index.column()));
    }
    return editor;
}

// ---- The line grid

TTransLineGrid::TTransLineGrid(TTransEditorFrame* Frame) : QTreeView(Frame), FFrame(Frame)
{
    setObjectName(QStringLiteral("vstTrans"));
    // This and the next line make the tree view act as a plain list, with no branch marks and
    // nothing to open or fold.
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Only the edit key opens an editor by itself. Clicks are left out on purpose of this setting:
    // GridMouseUp decides whether a click edits the cell or brings up a menu.
    setEditTriggers(QAbstractItemView::EditKeyPressed);
    header()->setSectionsMovable(true);
    header()->setStretchLastSection(false);
    setStyleSheet(QStringLiteral("QTreeView::item { height: 22px; }"));
}

bool TTransLineGrid::Editing() const { return state() == QAbstractItemView::EditingState; }

// Closes an open cell editor and keeps its text, which goes through the delegate to the model's
// setData and on to OnEdited. Commands that read or change the lines call this first, or they
// would miss what is still being typed.
void TTransLineGrid::EndEdit()
{
    if (!Editing())
        return;
    // The editor is normally the widget at the current cell. If none is found there, the focused
    // widget is tried instead.
    QWidget* editor = indexWidget(currentIndex());
    if (!editor)
        editor = QApplication::focusWidget();
    // The focused widget may belong to another part of the window, or be the grid itself. Only a
    // widget inside the grid is committed.
    if (editor && editor != this && isAncestorOf(editor)) {
        // The commit has to come before the close, since closing alone drops the typed text.
        // NoHint keeps the view from opening the next cell.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void TTransLineGrid::mouseReleaseEvent(QMouseEvent* Event)
{
    // The view finishes its own handling of the release first, so the focus and any editor that
    // GridMouseUp sets afterwards stay in place.
    QTreeView::mouseReleaseEvent(Event);
    FFrame->GridMouseUp(Event->position().toPoint(), Event->button());
}

// Draws the cells first and the lines over them, so that neither a selection nor a shaded column
// hides the grid.
void TTransLineGrid::drawRow(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const
{
    QTreeView::drawRow(Painter, Option, Index);
    // Horizontal and vertical grid lines.
    Painter->save();
    Painter->setPen(palette().color(QPalette::Mid));
    const QRect row = Option.rect;
    Painter->drawLine(row.left(), row.bottom(), row.right(), row.bottom());
    for (int section = 0; section < header()->count(); ++section) {
        if (header()->isSectionHidden(section))
            continue;
        // The right edge of a section, in viewport coordinates, so it holds when the columns were
        // moved or the grid is scrolled. A section at 40 that is 60 wide gets its line at 99.
        const int right = header()->sectionViewportPosition(section) + header()->sectionSize(section) - 1;
        Painter->drawLine(right, row.top(), right, row.bottom());
    }
    Painter->restore();
}

// ---- Creating

TTransEditorFrame::TTransEditorFrame(const TTransEditorMember& Member, QWidget* Owner)
    : TWinMagnetForm(Owner, Qt::Window), FMember(Member)
{
    // Remembers which database the window belongs to. LoadItem and InitNewTransaction take it
    // again, and FromOpenDatabase compares it with the one that is open.
    FDatabaseIdentity = dm ? dm->OpenDatabaseIdentity() : QString();
    // The window frees itself once it has closed, so whoever opened it must not keep a plain
    // pointer past that.
    setAttribute(Qt::WA_DeleteOnClose);
    // A window of its own on the taskbar, not owned by the MiniBar.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(Member.Caption);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 6);
    layout->setSpacing(4);
    buildHeader();
    layout->addWidget(PanelHeader);
    BodyLayout = new QVBoxLayout;
    BodyLayout->setContentsMargins(8, 0, 8, 0);
    layout->addLayout(BodyLayout, 1);
    // Without a grid vstTrans is not made, which is why the methods that also serve editors
    // without lines test it for null.
    if (Member.HasGrid)
        buildGrid();
    // Comes last because it appends the button panel to the bottom of the layout, below the body.
    buildButtons();
    // These three put the empty captions on the buttons that buildHeader made, so they must follow
    // it. They don't go through Changed, so a fresh window counts as unmodified.
    ShowFolder(0);
    ShowFlag(0);
    ShowContact(0);
}

// FPosted tells whether the shared flag was set by this editor. Closing one editor therefore
// leaves a click alone that still waits in another.
TTransEditorFrame::~TTransEditorFrame()
{
    // A message this editor posted dies with it; the next click must not
    // find the flag set for ever.
    if (FPosted)
        gGridMessagePending = false;
}

void TTransEditorFrame::buildHeader()
{
    // Has to come first: the controls below take PanelHeader as their parent and are placed in the
    // grid it returns.
    HeaderGrid = AddEditorHeader(this, PanelHeader, 8, 4);

    auto* referenceRow = new QHBoxLayout;
    edTransactionRef = new QLineEdit(PanelHeader);
    edTransactionRef->setObjectName(QStringLiteral("edTransactionRef"));
    // Limits text set by code as well as typed text, so a generated reference is held to the same
    // width.
    edTransactionRef->setMaxLength(kTransactionRefWidth);
    // textEdited fires for typing only, not for setText. Loading a transaction thus doesn't mark
    // it as changed, and GenerateReference has to call Changed itself.
    connect(edTransactionRef, &QLineEdit::textEdited, this, [this] { Changed(); });
    btnGenerateRef = new QToolButton(PanelHeader);
    btnGenerateRef->setObjectName(QStringLiteral("btnGenerateRef"));
    btnGenerateRef->setText(QStringLiteral("#"));
    btnGenerateRef->setToolTip(QStringLiteral("Generate a New Reference Number"));
    connect(btnGenerateRef, &QToolButton::clicked, this, [this] { GenerateReference(); });
    referenceRow->addWidget(edTransactionRef, 1);
    referenceRow->addWidget(btnGenerateRef);
    HeaderGrid->addWidget(BuddyLabel(PanelHeader, QStringLiteral("&Reference"), edTransactionRef), 0, 0);
    HeaderGrid->addLayout(referenceRow, 0, 1);

    eb_ItemFolder = new QToolButton(PanelHeader);
    eb_ItemFolder->setObjectName(QStringLiteral("eb_ItemFolder"));
    eb_ItemFolder->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    eb_ItemFolder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(eb_ItemFolder, &QToolButton::clicked, this, [this] { ChooseFolderClick(); });
    HeaderGrid->addWidget(BuddyLabel(PanelHeader, QStringLiteral("Folder"), eb_ItemFolder), 1, 0);
    HeaderGrid->addWidget(eb_ItemFolder, 1, 1);

    auto* flagRow = new QHBoxLayout;
    TBXSubmenuItem31 = new QToolButton(PanelHeader);
    TBXSubmenuItem31->setObjectName(QStringLiteral("TBXSubmenuItem31"));
    TBXSubmenuItem31->setPopupMode(QToolButton::InstantPopup);
    TBXSubmenuItem31->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    TBXSubmenuItem31->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    FlagMenu = new QMenu(TBXSubmenuItem31);
    FlagMenu->setObjectName(QStringLiteral("FlagMenu"));
    TBXSubmenuItem31->setMenu(FlagMenu);
    // Filled again each time it opens, so that it shows the current markers and the flag chosen
    // now.
    connect(FlagMenu, &QMenu::aboutToShow, this, [this] { fillFlagMenu(); });
    btnEditFlagMarkers = new QToolButton(PanelHeader);
    btnEditFlagMarkers->setObjectName(QStringLiteral("btnEditFlagMarkers"));
    btnEditFlagMarkers->setText(QStringLiteral("..."));
    btnEditFlagMarkers->setToolTip(QStringLiteral("Edit Flag Markers"));
    connect(btnEditFlagMarkers, &QToolButton::clicked, this, [this] { EditFlagMarkers(); });
    flagRow->addWidget(TBXSubmenuItem31, 1);
    flagRow->addWidget(btnEditFlagMarkers);
    HeaderGrid->addWidget(BuddyLabel(PanelHeader, QStringLiteral("Flag"), TBXSubmenuItem31), 2, 0);
    HeaderGrid->addLayout(flagRow, 2, 1);

    edBackColor = new TColorChoiceButton(PanelHeader);
    edBackColor->setObjectName(QStringLiteral("edBackColor"));
    edBackColor->ChooseMore = ColorDialogChooser(this);
    edBackColor->OnChanged = [this] { Changed(); };
    HeaderGrid->addWidget(BuddyLabel(PanelHeader, QStringLiteral("Color"), edBackColor), 3, 0);
    HeaderGrid->addWidget(edBackColor, 3, 1, Qt::AlignLeft);

    cbContact = new QToolButton(PanelHeader);
    cbContact->setObjectName(QStringLiteral("cbContact"));
    // The button has two parts: a click on its face picks a contact, and the arrow opens the menu
    // with the other commands.
    cbContact->setPopupMode(QToolButton::MenuButtonPopup);
    cbContact->setToolButtonStyle(Qt::ToolButtonTextOnly);
    cbContact->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ContactMenu = new QMenu(cbContact);
    actEditContact = ContactMenu->addAction(QStringLiteral("Edit Contact"));
    actEditContact->setObjectName(QStringLiteral("actEditContact"));
    actLocateContact = ContactMenu->addAction(QStringLiteral("Locate Contact"));
    actLocateContact->setObjectName(QStringLiteral("actLocateContact"));
    actClearContact = ContactMenu->addAction(QStringLiteral("Clear Contact"));
    actClearContact->setObjectName(QStringLiteral("actClearContact"));
    cbContact->setMenu(ContactMenu);
    // The commands depend on the chosen contact and on the user's rights, both of which can change
    // while the window is open, so they are set just before the menu shows.
    connect(ContactMenu, &QMenu::aboutToShow, this, [this] { UpdateContactActions(); });
    connect(cbContact, &QToolButton::clicked, this, [this] { ChooseContactClick(); });
    connect(actEditContact, &QAction::triggered, this, [this] { EditContact(); });
    connect(actLocateContact, &QAction::triggered, this, [this] { LocateContact(); });
    connect(actClearContact, &QAction::triggered, this, [this] { ClearContact(); });
    // Takes both columns and has no label, since the button's own caption says what it is for when
    // no contact is chosen.
    HeaderGrid->addWidget(cbContact, 4, 0, 1, 2);
    HeaderGrid->setColumnStretch(1, 1);
}

void TTransEditorFrame::buildGrid()
{
    auto* tools = new QHBoxLayout;
    tools->setContentsMargins(0, 0, 0, 0);
    actAddNewLine = new QAction(QStringLiteral("Add New Line"), this);
    actAddNewLine->setObjectName(QStringLiteral("actAddNewLine"));
    actAddNewLine->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Insert));
    actDeleteLine = new QAction(QStringLiteral("Delete Line"), this);
    actDeleteLine->setObjectName(QStringLiteral("actDeleteLine"));
    actDeleteLine->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    // Adding the actions to the window as well as to the buttons lets their shortcuts work
    // wherever the focus is in the window.
    addAction(actAddNewLine);
    addAction(actDeleteLine);
    connect(actAddNewLine, &QAction::triggered, this, [this] { AddNewLine(); });
    connect(actDeleteLine, &QAction::triggered, this, [this] { DeleteLine(); });
    btnAddNewLine = new QToolButton(this);
    btnAddNewLine->setObjectName(QStringLiteral("btnAddNewLine"));
    // The button takes its text and its enabled state from the action, so only the action needs to
    // be changed.
    btnAddNewLine->setDefaultAction(actAddNewLine);
    btnDeleteLine = new QToolButton(this);
    btnDeleteLine->setObjectName(QStringLiteral("btnDeleteLine"));
    btnDeleteLine->setDefaultAction(actDeleteLine);
    tools->addWidget(btnAddNewLine);
    tools->addWidget(btnDeleteLine);
    tools->addStretch(1);
    BodyLayout->addLayout(tools);
    // The grid has no model yet. The concrete editor must set one before a line is added, and its
    // column 0 must be "Num", because the code for clicks and new lines treats column 1 as the
    // first usable one.
    vstTrans = new TTransLineGrid(this);
    BodyLayout->addWidget(vstTrans, 1);
}

void TTransEditorFrame::buildButtons()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("PanelButtons"));
    auto* buttons = new QHBoxLayout(panel);
    buttons->setContentsMargins(8, 4, 8, 0);
    btnHelp = new QPushButton(QStringLiteral("&Help"), panel);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    btnSave = new QPushButton(QStringLiteral("&Save"), panel);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    SetSaveButton(btnSave);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), panel);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Enter in a box must not press a button.
    for (QPushButton* button : {btnHelp, btnSave, btnCancel})
        button->setAutoDefault(false);
    buttons->addWidget(btnHelp);
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    // The cast holds because the constructor made this layout as a QVBoxLayout before calling
    // here.
    static_cast<QVBoxLayout*>(layout())->addWidget(panel);
    // Copied into a local so that the click handler holds its own string.
    const QString topic = FMember.HelpTopic;
    connect(btnHelp, &QPushButton::clicked, this, [topic] { ShowHelpTopic(topic); });
    connect(btnSave, &QPushButton::clicked, this, [this] { SaveButtonClick(); });
    // Goes through closeEvent, so unsaved changes are asked about first.
    connect(btnCancel, &QPushButton::clicked, this, [this] { close(); });
}

// ---- The editor fields

void TTransEditorFrame::SetLinkRequest(const TItemLinkRequest& Request)
{
    // A kind of 0 means that no link is wanted. Otherwise the values wait here until
    // SaveTransaction has created the header row, because the link needs the new id.
    LinkOnSave = Request.LinkKind != 0;
    LinkFromType = Request.FromIdType;
    LinkFromId = Request.FromId;
    LinkToType = Request.NewKind;
}

void TTransEditorFrame::Changed()
{
    // Updating is set while code fills the fields, so that only the user's changes make the window
    // ask on closing.
    if (!Updating)
        FModified = true;
}

// Starts from a reference made of the current time and lets FreeReference look for one that no row
// carries. No own ids are passed, so the reference stored for this very transaction counts as
// taken too, and a new one will differ from it.
QString TTransEditorFrame::freeReferenceOfNow() const
{
    const QString base = ReferenceOfTime(Now());
    if (!dm)
        return base;
    return FreeReference(base, [](const QString& Reference) { return ReferenceTaken(*dm, Reference); });
}

void TTransEditorFrame::LoadItem()
{
    // Taken before the rows are read, so that it names the database they come from.
    FDatabaseIdentity = dm ? dm->OpenDatabaseIdentity() : QString();
    LoadTransaction();
}

bool TTransEditorFrame::HoldsRecord(int Id) const
{
    // An id means something only within its database. After a switch, the same number may stand
    // for another record, so both parts must hold.
    return TransactionId == Id && FromOpenDatabase();
}

bool TTransEditorFrame::FromOpenDatabase() const
{
    // False without a data module, so callers need no separate test for that.
    return dm && FDatabaseIdentity == dm->OpenDatabaseIdentity();
}

void TTransEditorFrame::InitNewTransaction()
{
    FDatabaseIdentity = dm ? dm->OpenDatabaseIdentity() : QString();
    // Set around the filling so that no control's change signal marks the new transaction as
    // changed.
    Updating = true;
    const int last = dm ? dm->DatabaseState.LastFinanceFolderId : 0;
    // Starts in the folder used last. With none remembered it stays 0, the button asks for a
    // folder, and SaveTransaction asks again before writing.
    ShowFolder(last > 0 ? last : 0);
    ShowContact(0);
    edTransactionRef->setText(freeReferenceOfNow());
    Updating = false;
    // An untouched new transaction can be closed without a question, although its reference is
    // already filled in.
    FModified = false;
}

// ---- Header commands

void TTransEditorFrame::GenerateReference()
{
    // setText doesn't raise textEdited, hence the call of Changed that follows.
    edTransactionRef->setText(freeReferenceOfNow());
    Changed();
}

void TTransEditorFrame::ShowFolder(int Id)
{
    // Negative ids become 0, so FFolderId is either 0 for none or a positive id. SaveTransaction
    // depends on that when it tests for a folder.
    FFolderId = std::max(0, Id);
    QString name;
    if (dm && FFolderId > 0)
        dm->GetFolderName(FFolderId, name);
    eb_ItemFolder->setText(FFolderId > 0 && !name.isEmpty() ? name : QStringLiteral("Choose a folder"));
}

// A negative answer from the chooser leaves everything as it is.
void TTransEditorFrame::ChooseFolderClick()
{
    if (!dm)
        return;
    const int chosen = dm->ChooseFolder(TFolderType(kFinanceTopFolderType), -1, TFolderType(FMember.NewFolderType));
    if (chosen < 0)
        return;
    // Must be worked out before ShowFolder, which overwrites FFolderId. Picking the same folder
    // again refreshes the caption but doesn't count as a change.
    const bool changed = chosen != FFolderId;
    ShowFolder(chosen);
    if (changed)
        Changed();
}

void TTransEditorFrame::ShowFlag(int Id)
{
    FFlagId = std::max(0, Id);
    ShowFlagOnButton(*TBXSubmenuItem31, FFlagId);
}

void TTransEditorFrame::fillFlagMenu()
{
    FillFlagMarkerMenu(FlagMenu, true, FFlagId, [this](int Id) { ChooseFlag(Id); }, QStringLiteral("Not Flagged"));
}

void TTransEditorFrame::ChooseFlag(int FlagId)
{
    // Compared in the form ShowFlag will store: -1 over a present 0 is no change, since both mean
    // not flagged.
    const bool changed = std::max(0, FlagId) != FFlagId;
    ShowFlag(FlagId);
    if (changed)
        Changed();
}

void TTransEditorFrame::EditFlagMarkers()
{
    if (!dm || !dm->FlagMarkers || !dm->FlagMarkers->GetActive() || !dm->actLaunchFlagMarkers)
        return;
    dm->actLaunchFlagMarkers->trigger();
    // The marker shown may have been renamed or altered meanwhile, so the button is drawn again
    // for the same id.
    ShowFlag(FFlagId);
}

// Besides answering, it leaves the Contacts table standing on the row found. ShowContact reads the
// name from there directly afterwards, so nothing may move the table in between.
bool TTransEditorFrame::ContactRowExists(int Id) const
{
    return Id > 0 && dm && dm->Contacts && dm->Contacts->GetActive() &&
           dm->Contacts->Locate("id", TVariant::FromInteger(Id));
}

void TTransEditorFrame::ShowContact(int Id)
{
    // The id is kept even if its row can't be found; the button then shows the general caption
    // instead of a name.
    FContactId = std::max(0, Id);
    if (ContactRowExists(FContactId))
        cbContact->setText(dm->Contacts->GetAsWideString("FileAs"));
    else
        cbContact->setText(FMember.ContactCaption);
    // Tells the concrete editor which text is now on the button. ClearContact and
    // SetContactCaptions do the same after they change it.
    ContactCaptionShown(cbContact->text());
}

void TTransEditorFrame::SetContactCaptions(const QString& Caption, const QString& Cleared)
{
    FMember.ContactCaption = Caption;
    FMember.ClearedContactCaption = Cleared;
    // With a contact chosen, the button keeps that name, and the new captions show only when the
    // contact is changed or cleared.
    if (FContactId <= 0) {
        cbContact->setText(Caption);
        ContactCaptionShown(Caption);
    }
}

void TTransEditorFrame::UpdateContactActions()
{
    const bool chosen = FContactId > 0;
    // EditContact tests the same right again, since the action's state was set when the menu last
    // opened.
    actEditContact->setEnabled(chosen && dm && dm->SignedIn() && dm->HasPermission(kEditContactsRight));
    actLocateContact->setEnabled(chosen);
    actClearContact->setEnabled(chosen);
}

// Returns the id picked, or -1 when the folders are closed, the dialog was cancelled or the pick
// has another type than Kind. Section 600 admits contacts and 1500 resources.
int TTransEditorFrame::ChooseRecord(int Section, int Kind, const QString& Heading)
{
    if (!editorFoldersOpen())
        return -1;
    TChooseFolderForm chooser(*dm);
    chooser.AllowContacts = Section == 600;
    chooser.AllowResources = Section == 1500;
    chooser.LockToSection(Section);
    chooser.SetHeading(Heading);
    // The section may hold entries of other types. Accepting the dialog on one of those counts as
    // no choice.
    if (RunChooseFolderForm(chooser) != QDialog::Accepted || chooser.SelectedType != Kind)
        return -1;
    return chooser.SelectedId;
}

void TTransEditorFrame::ChooseContactClick()
{
    // An id of 0 passes this test but is turned down by SetChosenContact, which asks for an
    // existing row.
    if (const int id = ChooseRecord(600, 602, FMember.ContactChooserLabel); id >= 0)
        SetChosenContact(id);
}

// False, with nothing changed, when the contact has no row.
bool TTransEditorFrame::SetChosenContact(int ContactId)
{
    if (!ContactRowExists(ContactId))
        return false;
    // Compared before ShowContact replaces the old id.
    const bool changed = ContactId != FContactId;
    ShowContact(ContactId);
    // Runs also when the same contact is picked again, so the concrete editor can react to every
    // pick. Only a different contact marks the transaction as changed.
    ContactChosen(ContactId);
    if (changed)
        Changed();
    return true;
}

void TTransEditorFrame::EditContact()
{
    // All conditions are tested here again, so the method holds up when it is called other than
    // from the menu.
    if (!dm || !dm->Connected() || !dm->SignedIn() || !dm->HasPermission(kEditContactsRight) || FContactId <= 0)
        return;
    if (TContactsSlice* contacts = dm->ContactsSlice())
        contacts->EditContact(FContactId);
}

void TTransEditorFrame::LocateContact()
{
    if (dm && FContactId > 0)
        VisitContact(FContactId, QStringLiteral("Contact cannot be found in the Contacts section."));
}

void TTransEditorFrame::ClearContact()
{
    const bool changed = FContactId > 0;
    // Set directly and not through ShowContact(0), which would put up the general caption instead
    // of the one for a cleared contact.
    FContactId = 0;
    cbContact->setText(FMember.ClearedContactCaption);
    ContactCaptionShown(FMember.ClearedContactCaption);
    if (changed)
        Changed();
}

// ---- Lines

void TTransEditorFrame::FillFinanceListMenu(QMenu& Menu, TFinanceList List, int DefaultId,
                                            const std::function<void(int, const QString&)>& Choose,
                                            const std::function<void()>& AfterManage)
{
    const bool types = List == TFinanceList::Types;
    // The menu is rebuilt from nothing, so it can be filled again each time it is about to show.
    Menu.clear();
    QAction* manage = Menu.addAction(SmallListIcon(kManageListIcon), types ? QStringLiteral("Manage Finance Types")
                                                                           : QStringLiteral("Manage Finance Categories"));
    // AfterManage is copied into the handler, because the handler runs after this function has
    // returned.
    connect(manage, &QAction::triggered, this, [types, AfterManage] {
        if (!dm)
            return;
        const bool changed = EditCategoryList(types ? dm->FinanceTransTypes.get() : dm->FinanceTransCategories.get(),
                                              types ? QStringLiteral("Finance Types") : QStringLiteral("Finance Categories"),
                                              true, false);
        if (changed && AfterManage)
            AfterManage();
    });
    Menu.addSeparator();
    // Without a connection the menu holds only the manage command and "Cancel".
    if (dm && dm->Connected()) {
        TVelmDBQuery query(dm->Zentv.get());
        query.GetSQL()->SetText(types ? "SELECT * FROM FinanceTransTypes ORDER BY Position;"
                                      : "SELECT * FROM FinanceTransCategories ORDER BY Position;");
        query.Open();
        for (query.First(); !query.GetEof(); query.Next()) {
            const int id = query.GetAsInteger("id");
            const QString name = MenuItemText(query.GetAsWideString("Name"));
            QPixmap swatch(12, 12);
            // The stored colour can be a negative number. Going through uint32_t keeps its bits,
            // so -16777208 becomes 0xFF000008.
            swatch.fill(ToQColor(TColor(uint32_t(query.GetAsInteger("Color")))));
            QAction* item = Menu.addAction(QIcon(swatch), name);
            item->setData(id);
            // The default entry stands out in the menu. An id of 0 or below means that none is
            // marked.
            if (id == DefaultId && DefaultId > 0)
                Menu.setDefaultAction(item);
            connect(item, &QAction::triggered, this, [Choose, id, name] { Choose(id, name); });
        }
    }
    Menu.addSeparator();
    // Has no handler, so picking it just closes the menu.
    Menu.addAction(QStringLiteral("Cancel"));
}

// The row of the current line, or -1 when there is no grid, no current cell or the current line is
// marked deleted.
int TTransEditorFrame::FocusedLine() const
{
    const QModelIndex current = vstTrans ? vstTrans->currentIndex() : QModelIndex();
    return current.isValid() && !LineDeleted(current.row()) ? current.row() : -1;
}

int TTransEditorFrame::FocusedColumn() const
{
    const QModelIndex current = vstTrans ? vstTrans->currentIndex() : QModelIndex();
    return current.isValid() ? current.column() : -1;
}

void TTransEditorFrame::LineChanged(int Row)
{
    if (auto* model = vstTrans ? dynamic_cast<TTransLinesModel*>(vstTrans->model()) : nullptr)
        model->RowChanged(Row);
    // Repaints all that is visible, which also covers a grid whose model isn't a TTransLinesModel.
    if (vstTrans)
        vstTrans->viewport()->update();
}

void TTransEditorFrame::RunGridMenu(const QString& Name, const std::function<void(QMenu&)>& Fill)
{
    // Lives for this one showing only. Its entries and their connections go with it when the
    // method returns.
    QMenu menu(this);
    menu.setObjectName(Name);
    Fill(menu);
    if (QAction* chosen = RunMenu(menu, QCursor::pos()); chosen && menu.actions().contains(chosen))
        chosen->trigger();
}

void TTransEditorFrame::AddNewLine()
{
    if (!vstTrans)
        return;
    // Text still being typed is stored in its line before the list grows.
    vstTrans->EndEdit();
    AppendLine();
    const int row = LineCount() - 1;
    if (row < 0)
        return;
    // Column 1, because "Num" in column 0 never takes the focus.
    const QModelIndex cell = vstTrans->model()->index(row, 1);
    vstTrans->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    vstTrans->scrollTo(cell);
    vstTrans->setFocus(Qt::OtherFocusReason);
    FModified = true;
}

// Marks the line and hides its row, but takes nothing out of the list. Row numbers stay valid for
// the other lines, and a line with a stored row is still there at saving time, so that its row can
// be deleted.
void TTransEditorFrame::DeleteLine()
{
    if (!vstTrans || vstTrans->Editing())
        return;
    const QModelIndex current = vstTrans->currentIndex();
    if (!current.isValid() || LineDeleted(current.row()))
        return;
    const int row = current.row();
    // The line to move to: the first shown line after this one, else the
    // last one before it.
    int next = -1;
    for (int n = row + 1; n < LineCount() && next < 0; ++n)
        if (!LineDeleted(n))
            next = n;
    for (int n = row - 1; n >= 0 && next < 0; --n)
        if (!LineDeleted(n))
            next = n;
    MarkLineDeleted(row);
    vstTrans->setRowHidden(row, QModelIndex(), true);
    if (next >= 0) {
        // Stays in the same column, but never in "Num".
        const QModelIndex cell = vstTrans->model()->index(next, std::max(1, current.column()));
        vstTrans->selectionModel()->setCurrentIndex(cell,
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        // No line is left to show. This clears the current cell as well as the selection, so
        // FocusedLine gives -1.
        vstTrans->selectionModel()->clear();
    }
    // Called after the mark is set, so an override already sees the line as deleted.
    LinesDeleted();
    FModified = true;
}

// ---- Deferred grid menus

void TTransEditorFrame::SetMenuRunner(std::function<QAction*(QMenu&, const QPoint&)> Runner)
{
    // Replaces the runner for all editors at once. An empty function brings back the normal menus.
    menuRunner() = std::move(Runner);
}

QAction* TTransEditorFrame::RunMenu(QMenu& Menu, const QPoint& At)
{
    // Works on a copy, so a runner that calls SetMenuRunner doesn't destroy the function that is
    // still running.
    const std::function<QAction*(QMenu&, const QPoint&)> run = menuRunner();
    return run ? run(Menu, At) : Menu.exec(At);
}

bool TTransEditorFrame::GridMessagePending() { return gGridMessagePending; }

void TTransEditorFrame::GridMouseUp(const QPoint& Position, Qt::MouseButton Button)
{
    if (!vstTrans)
        return;
    // Done before any other test, so a click with any button, or beside the lines, also ends an
    // open edit and keeps its text.
    vstTrans->EndEdit();
    if (gGridMessagePending || Button != Qt::LeftButton)
        return;
    QModelIndex cell = vstTrans->indexAt(Position);
    if (!cell.isValid())
        return;
    // "Num" never takes the focus: its row's first column does.
    if (cell.column() == 0)
        cell = cell.siblingAtColumn(1);
    vstTrans->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const QRect rect = vstTrans->visualRect(cell);
    const int iconWidth = vstTrans->iconSize().isValid() ? vstTrans->iconSize().width() : 16;
    // The icon's width plus 6 pixels counts as the icon. With the cell's left edge at 100 and a
    // width of 16, x from 100 to 121 hits it and 122 doesn't.
    const bool onIcon = Position.x() >= rect.left() && Position.x() < rect.left() + iconWidth + 6;
    // The concrete editor decides what the click means: above 0 is a message to post, 0 opens the
    // cell for editing if its column allows that, and below 0 does neither.
    const int message = CellClickMessage(cell, onIcon);
    if (message > 0) {
        // Both flags are set: the shared one holds back further clicks in every editor, and
        // FPosted lets the destructor know that it must release it.
        gGridMessagePending = true;
        FPosted = true;
        QCoreApplication::postEvent(this, new TGridMessageEvent(message, QPersistentModelIndex(cell)));
    } else if (message == 0 && (cell.flags() & Qt::ItemIsEditable)) {
        vstTrans->edit(cell);
    }
}

// Takes up the message GridMouseUp posted and passes other events on to the base class.
bool TTransEditorFrame::event(QEvent* Event)
{
    if (Event->type() == kGridMessageEvent) {
        auto* message = static_cast<TGridMessageEvent*>(Event);
        // Cleared before the message is handled. A menu runs its own event loop, and the flag
        // would otherwise block clicks for as long as it is open.
        gGridMessagePending = false;
        FPosted = false;
        // The menu or chooser serves the cell that was clicked, even when a
        // click meanwhile moved the focus.
        if (message->Cell.isValid() && vstTrans) {
            const QModelIndex cell(message->Cell);
            vstTrans->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect |
                                                                  QItemSelectionModel::Rows);
            HandleGridMessage(message->Message, cell);
        }
        return true;
    }
    return TWinMagnetForm::event(Event);
}

// ---- Saving

bool TTransEditorFrame::ValidateFrame()
{
    TTransCheckInput input;
    input.Reference = edTransactionRef->text();
    input.HasGrid = FMember.HasGrid;
    input.LineCount = LineCount();
    // Counts the lines that give the save something to do: deleted ones that have a stored row,
    // and kept ones with content. A stored deleted line, a new deleted line, a filled line and a
    // blank line give a DetailCount of 2 with a LineCount of 4.
    for (int n = 0; n < LineCount(); ++n)
        if (LineDeleted(n) ? LineStoredId(n) > 0 : LineHasContentAt(n))
            ++input.DetailCount;
    const TTransCheck check = CheckTransaction(input);
    if (check == TTransCheck::Ok)
        return true;
    DynaMessOK(mkError, TransCheckMessage(check));
    // The focus moves only to a box that can take it.
    if (check == TTransCheck::NoReference && edTransactionRef->isEnabled() && edTransactionRef->isVisible())
        edTransactionRef->setFocus(Qt::OtherFocusReason);
    return false;
}

bool TTransEditorFrame::SaveButtonClick()
{
    // Brings the text of an open cell into its line, so that it is both checked and saved.
    if (vstTrans)
        vstTrans->EndEdit();
    // The checks run first and the window stays open on any failure. After a successful save
    // FModified is false, so close() asks nothing.
    if (!ValidateFrame() || !SaveTransaction())
        return false;
    close();
    return true;
}

bool TTransEditorFrame::SaveTransaction()
{
    if (!dm || !dm->Connected())
        return false;
    // Its id, lines and folder belong to the database it came from.
    if (!FromOpenDatabase()) {
        DynaMessOK(mkError, QStringLiteral("Unable to save this transaction because the database it came from has been closed."));
        return false;
    }
    // A transaction can't be written without a folder, so one is asked for now. Cancelling that
    // ends the save before anything is written.
    if (FFolderId <= 0) {
        const int chosen =
            dm->ChooseFolder(TFolderType(kFinanceTopFolderType), -1, TFolderType(FMember.NewFolderType));
        if (chosen < 0)
            return false;
        ShowFolder(chosen);
    }
    // The concrete editor writes its rows and reports the outcome. Everything after the switch
    // runs only for Saved.
    const TSaveResult result = WriteRows();
    switch (result.Outcome) {
    case TSaveOutcome::NotConnected: return false;
    case TSaveOutcome::Refused:
        DynaMessOK(mkError, result.Message);
        // Of the refusals, only a reference already in use can be put right in the reference box,
        // so only that one moves the focus there.
        if (result.Message == ReferenceTakenMessage())
            edTransactionRef->setFocus(Qt::OtherFocusReason);
        return false;
    case TSaveOutcome::Vanished:
        DynaMessOK(mkError, result.Message);
        // Nothing is left to save to, so the flag is dropped first and the coming close asks no
        // question.
        FModified = false;
        CloseLater();
        return false;
    case TSaveOutcome::Failed:
        DynaMessOK(mkError, QStringLiteral("The transaction was not saved; nothing of it was written.") +
                                (result.Message.isEmpty() ? QString() : QStringLiteral("\r\n\r\n") + result.Message));
        return false;
    case TSaveOutcome::Saved: break;
    }
    // Set before the steps below, which use the id for the link, the text index and the finance
    // list. For a new transaction this is where it first gets its id.
    TransactionId = result.TransactionId;
    RowsSaved(result);
    dm->MarkFullTextChange(QStringLiteral("FinanceTrans"), Now());
    // In mode 1 the text index is brought up to date at once; in other modes only the change mark
    // above is left.
    const bool indexNow = dm->Options.IndexBuildMode == 1;
    if (result.Created) {
        if (LinkOnSave && TransactionId > 0) {
            dm->AddLinkRecord(LinkFromType, LinkFromId, TransactionId, LinkToType);
            dm->RefreshAllRelatedLinks();
            // The link is made once, and later saves from the same window don't add another.
            LinkOnSave = false;
        }
        if (indexNow)
            dm->UpdateFullTextIndex(QStringLiteral("FinanceTrans"), TransactionId, false);
    } else if (indexNow) {
        dm->UpdateFullTextIndex(QStringLiteral("FinanceTrans"), TransactionId, true);
    }
    FModified = false;
    // The cast gives null when section 12 has no finance window, and then there is no list to
    // refresh.
    if (auto* finance = dynamic_cast<TFinanceForm*>(dm->SectionWindow(12))) {
        // The reload comes before the search, so that a transaction just created can be found in
        // the list.
        finance->ReloadItemList();
        dm->LocateFinanceTransNode(finance->List, TransactionId);
    }
    return true;
}

// ---- Showing, closing, placement

void TTransEditorFrame::CloseLater()
{
    QPointer<TTransEditorFrame> self(this);
    // A timer of 0 closes the window from the event loop, after SaveTransaction and its callers
    // have returned. The pointer guards against the window being gone by then.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->close();
    });
}

void TTransEditorFrame::showEvent(QShowEvent* Event)
{
    TWinMagnetForm::showEvent(Event);
    if (dm)
        dm->ApplyLookToForm(this);
}

// Whether the window may close; it returns false when the user wants to keep the changes.
bool TTransEditorFrame::FormCloseQuery()
{
    // Ends the edit before FModified is looked at, so that text still in an open cell counts as a
    // change.
    if (vstTrans)
        vstTrans->EndEdit();
    if (!MayDropEditorChanges(FModified,
                              QStringLiteral("This record hasn't been saved. Are you sure you want to cancel changes?")))
        return false;
    // Cleared so that a second close request doesn't ask again.
    FModified = false;
    SaveWindowPlacement();
    return true;
}

void TTransEditorFrame::closeEvent(QCloseEvent* Event)
{
    if (!FormCloseQuery()) {
        Event->ignore();
        return;
    }
    // Not the dialog's own handler, which would reject (hide) instead of
    // letting the window close and be freed.
    QWidget::closeEvent(Event);
}

void TTransEditorFrame::reject()
{
    // Esc closes through the close question like "&Cancel".
    close();
}

void TTransEditorFrame::LoadWindowPlacement()
{
    // A failure to read the settings is logged and the window opens without the stored placement,
    // since that is no reason to keep the user from the record.
    try {
        TvelmRegistry registry(MainSettingsFile());
        // False: a missing key is not created just by reading, and the window keeps its defaults.
        if (!registry.OpenKey(FMember.SettingsSection, false))
            return;
        // Starts from the present geometry, so each value that isn't stored keeps its default.
        QRect place = geometry();
        if (registry.ValueExists(QStringLiteral("MainWindow.Top")))
            place.moveTop(registry.ReadInteger(QStringLiteral("MainWindow.Top")));
        if (registry.ValueExists(QStringLiteral("MainWindow.Left")))
            place.moveLeft(registry.ReadInteger(QStringLiteral("MainWindow.Left")));
        // A stored width below the minimum is raised to it; the height is treated the same way.
        if (registry.ValueExists(QStringLiteral("MainWindow.Width")))
            place.setWidth(std::max(minimumWidth(), registry.ReadInteger(QStringLiteral("MainWindow.Width"))));
        if (registry.ValueExists(QStringLiteral("MainWindow.Height")))
            place.setHeight(std::max(minimumHeight(), registry.ReadInteger(QStringLiteral("MainWindow.Height"))));
        // Without a stored position the window opens over its opener.
        if (registry.ValueExists(QStringLiteral("MainWindow.Top")) || registry.ValueExists(QStringLiteral("MainWindow.Left")))
            setGeometry(place);
        else
            resize(place.size());
        // The column widths need the grid's model to be set already, because without one the
        // header has no sections and the loop does nothing.
        if (!vstTrans)
            return;
        for (int column = 0; column < vstTrans->header()->count(); ++column) {
            const QString key = QStringLiteral("vstTrans.ListViewColWid.%1").arg(column);
            // At least 8 pixels, so that a column stored with a width of 0 can still be seen and
            // dragged wider.
            if (registry.ValueExists(key))
                vstTrans->header()->resizeSection(column, std::max(8, registry.ReadInteger(key)));
        }
    } catch (const std::exception& failure) {
        qWarning("The transaction editor's placement was not read: %s", failure.what());
    }
}

// Called from FormCloseQuery once the close is settled, while the window still has its size. A
// failure is logged and doesn't stop the closing.
void TTransEditorFrame::SaveWindowPlacement()
{
    try {
        TvelmRegistry registry(MainSettingsFile());
        // True creates the key on the first save.
        if (!registry.OpenKey(FMember.SettingsSection, true))
            return;
        // A maximised window keeps the place it had before.
        if (!isMaximized()) {
            registry.WriteInteger(QStringLiteral("MainWindow.Top"), y());
            registry.WriteInteger(QStringLiteral("MainWindow.Left"), x());
            registry.WriteInteger(QStringLiteral("MainWindow.Width"), width());
            registry.WriteInteger(QStringLiteral("MainWindow.Height"), height());
        }
        if (!vstTrans)
            return;
        // Outside the test for a maximised window, so column widths are stored in either state.
        // They are keyed by the column's own number, which stays the same when the user moves
        // columns.
        for (int column = 0; column < vstTrans->header()->count(); ++column)
            registry.WriteInteger(QStringLiteral("vstTrans.ListViewColWid.%1").arg(column),
                                  vstTrans->header()->sectionSize(column));
    } catch (const std::exception& failure) {
        qWarning("The transaction editor's placement was not saved: %s", failure.what());
    }
}
