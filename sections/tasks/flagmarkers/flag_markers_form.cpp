// The flag markers dialog (see flag_markers_form.h).
#include "sections/tasks/flagmarkers/flag_markers_form.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/tool_windows.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/panel.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/controls/pngimagelist/png_loading.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/forms/dialog_header.h"
#include "foundation/launch/help_launcher.h"
#include "foundation/winutils/icon_library_choice.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// Shows the flag markers in a one-column list and lets the user edit them on a working copy until
// Save. Each button handler changes FList first, marks the form modified and then has rebuildRows
// refill the view; typed names travel the other way, from the item through nameEdited into FList.
// Every item carries its FList index under this role, which ties the two together. SaveClick
// writes the copy inside a transaction and refreshes the shared flag cache, while reject asks
// before dropping changes. LoadFlags must run before the form is shown, since the constructor only
// builds the controls.
constexpr int kRowRole = Qt::UserRole + 1;
// Rights passed to HasPermission. They decide which buttons LoadFlags shows and whether existing
// names can be edited in place.
constexpr int kAddFlagMarkers = 58;
constexpr int kEditFlagMarkers = 59;
constexpr int kDeleteFlagMarkers = 60;

// Without a data module no right is held, so the editing buttons stay hidden.
bool holds(int Permission) { return dm && dm->HasPermission(Permission); }

// The button belongs to Parent, which deletes it. An empty Hint, the default, sets no tooltip.
QPushButton* makeButton(QWidget* Parent, const char* Name, const char* Caption, const char* Hint = "")
{
    auto* button = new QPushButton(QString::fromUtf8(Caption), Parent);
    button->setObjectName(QString::fromLatin1(Name));
    if (*Hint)
        button->setToolTip(QString::fromUtf8(Hint));
    return button;
}

}  // namespace

TFlagMarkersForm::TFlagMarkersForm(QWidget* Owner)
    : TWinMagnetForm(Owner, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FlagMarkersForm"));
    setWindowTitle(QStringLiteral("Flag Markers"));
    setModal(true);
    setMinimumSize(333, 427);
    resize(360, 460);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    const TDialogHeader header = MakeDialogHeader(
        this, QStringLiteral("Flag Markers"),
        QStringLiteral("Flag Markers mark the items of every section for quick reference."));
    HdrHlpPanel = header.Panel;
    HdrHlpTitle = header.Title;
    HdrHlpText = header.Text;
    layout->addWidget(HdrHlpPanel);

    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(8, 8, 8, 8);
    vstFlags = new QTreeWidget(this);
    vstFlags->setObjectName(QStringLiteral("vstFlags"));
    vstFlags->setColumnCount(1);
    vstFlags->setHeaderLabels({QStringLiteral("Name")});
    vstFlags->setRootIsDecorated(false);
    vstFlags->setUniformRowHeights(true);
    vstFlags->setIconSize(QSize(16, 16));
    vstFlags->setSelectionBehavior(QAbstractItemView::SelectRows);
    vstFlags->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Names are edited with the edit key or by a click on a row already selected. The triggers
    // work only on items that rebuildRows made editable.
    vstFlags->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    QPalette listPalette = vstFlags->palette();
    listPalette.setColor(QPalette::Base, ToQColor(ThemePalette.Window));
    vstFlags->setPalette(listPalette);
    middle->addWidget(vstFlags, 1);

    auto* side = new QVBoxLayout;
    btnAdd = makeButton(this, "btnAdd", "&Add", "Add a new flag marker");
    btnRename = makeButton(this, "btnRename", "&Rename", "Rename the selected flag marker");
    btnDelete = makeButton(this, "btnDelete", "&Delete", "Delete the selected flag marker");
    btnChangeIcon = makeButton(this, "btnChangeIcon", "Change &Icon", "Change Icon of Selected Flag Marker");
    btnUp = makeButton(this, "btnUp", "&Up", "Move Up");
    btnDown = makeButton(this, "btnDown", "D&own", "move Down");
    for (QPushButton* button : {btnAdd, btnRename, btnDelete, btnChangeIcon})
        side->addWidget(button);
    side->addSpacing(12);
    side->addWidget(btnUp);
    side->addWidget(btnDown);
    side->addStretch(1);
    middle->addLayout(side);
    layout->addLayout(middle, 1);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 0, 8, 8);
    btnHelp = makeButton(this, "btnHelp", "&Help");
    btnSave = makeButton(this, "btnSave", "&Save");
    btnSave->setDefault(true);
    btnCancel = makeButton(this, "btnCancel", "&Cancel");
    bottom->addWidget(btnHelp);
    bottom->addStretch(1);
    bottom->addWidget(btnSave);
    bottom->addWidget(btnCancel);
    layout->addLayout(bottom);

    connect(btnAdd, &QPushButton::clicked, this, [this] { AddClick(); });
    connect(btnRename, &QPushButton::clicked, this, [this] { RenameClick(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { DeleteClick(); });
    connect(btnChangeIcon, &QPushButton::clicked, this, [this] { ChangeIconClick(); });
    connect(btnUp, &QPushButton::clicked, this, [this] { UpClick(); });
    connect(btnDown, &QPushButton::clicked, this, [this] { DownClick(); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { HelpClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { SaveClick(); });
    // Cancel goes through reject, as Escape and the window's close button do, so the question
    // about unsaved changes cannot be bypassed.
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
    // Both signals are needed because FocusedRow depends on the current item and on its selection,
    // and either can change without the other.
    connect(vstFlags, &QTreeWidget::currentItemChanged, this, [this] { selectionChanged(); });
    connect(vstFlags, &QTreeWidget::itemSelectionChanged, this, [this] { selectionChanged(); });
    // This signal also fires when code changes an item's flags, icon or background, so nameEdited
    // has to sort out the real renames.
    connect(vstFlags, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* Item) { nameEdited(Item); });
    selectionChanged();
}

// Starts again from an empty list, so a reload drops unsaved edits. When the table is not open the
// list stays empty. Errors from the read are not caught here and reach the caller.
void TFlagMarkersForm::LoadFlags()
{
    FList = TFlagMarkerList();
    if (dm && dm->Connected() && dm->FlagMarkers && dm->FlagMarkers->GetActive())
        FList.Load(dm->Zentv.get());
    const bool mayAdd = holds(kAddFlagMarkers), mayEdit = holds(kEditFlagMarkers),
               mayDelete = holds(kDeleteFlagMarkers);
    btnAdd->setVisible(mayAdd);
    for (QPushButton* button : {btnRename, btnChangeIcon, btnUp, btnDown})
        button->setVisible(mayEdit);
    btnDelete->setVisible(mayDelete);
    // Any one of the three rights is enough to have something to save. With none of them the
    // dialog is a plain view.
    btnSave->setVisible(mayAdd || mayEdit || mayDelete);
    rebuildRows(-1);
    FModified = false;
    // rebuildRows has already updated the buttons, but with the old FModified. The second call
    // turns Save off after the reset above.
    selectionChanged();
}

// Refills the view from FList and puts the focus on FocusIndex, or on nothing for -1. All former
// items are deleted, so no QTreeWidgetItem pointer may be kept across this call.
void TFlagMarkersForm::rebuildRows(int FocusIndex)
{
    // Set before the first change to the view, because setting up the items fires itemChanged and
    // nameEdited must ignore it.
    FRebuilding = true;
    vstFlags->clear();
    const bool mayEdit = holds(kEditFlagMarkers);
    const TColor window = ThemePalette.Window;
    QTreeWidgetItem* focus = nullptr;
    int shown = 0;
    for (int index = 0; index < FList.Count(); ++index) {
        const TFlagMarkerRow& row = FList.At(index);
        auto* item = new QTreeWidgetItem(vstFlags, {row.Name});
        // The list index is stored with the item and handed back by FocusedRow and SelectedRows,
        // so the handlers can pass it straight to FList.
        item->setData(0, kRowRole, index);
        if (!row.Icon.isNull())
            item->setIcon(0, QIcon(QPixmap::fromImage(
                                 row.Icon.scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation))));
        // A row added here is named in place even without the right to rename.
        if (mayEdit || row.Id < 0)
            item->setFlags(item->flags() | Qt::ItemIsEditable);
        // Hidden rows still get an item. setHidden works only on an item already in a view, which
        // the constructor call above has seen to.
        item->setHidden(row.Hidden);
        if (!row.Hidden)
            item->setBackground(0, ToQColor(shown++ % 2 == 1 ? ShiftColor(window, -8) : window));
        if (index == FocusIndex)
            focus = item;
    }
    if (focus) {
        vstFlags->setCurrentItem(focus);
        // The list allows several selected rows, so the selection is emptied and set again to
        // leave exactly the focused one.
        vstFlags->clearSelection();
        focus->setSelected(true);
        vstFlags->scrollToItem(focus);
    }
    FRebuilding = false;
    // Signals during the refill may have judged a half-filled list, so the buttons are worked out
    // once more from the final state.
    selectionChanged();
}

int TFlagMarkersForm::FocusedRow() const
{
    // The view makes its first row current when it takes the focus; a row
    // counts as focused once the user selected it.
    QTreeWidgetItem* item = vstFlags->currentItem();
    // The number returned is an index into FList, not an id of the table. Callers treat -1 as
    // nothing to do.
    return item && !item->isHidden() && item->isSelected() ? item->data(0, kRowRole).toInt() : -1;
}

// Makes the row with this list index the current and only selected one. A hidden or unknown index
// leaves the focus and the selection as they are.
void TFlagMarkersForm::FocusRow(int Index)
{
    for (int place = 0; place < vstFlags->topLevelItemCount(); ++place) {
        QTreeWidgetItem* item = vstFlags->topLevelItem(place);
        if (item->data(0, kRowRole).toInt() != Index || item->isHidden())
            continue;
        vstFlags->setCurrentItem(item);
        vstFlags->clearSelection();
        item->setSelected(true);
        vstFlags->scrollToItem(item);
    }
}

// The indexes come out in ascending order, because rebuildRows creates the items in list order.
std::vector<int> TFlagMarkersForm::SelectedRows() const
{
    std::vector<int> rows;
    for (int place = 0; place < vstFlags->topLevelItemCount(); ++place) {
        QTreeWidgetItem* item = vstFlags->topLevelItem(place);
        if (item->isSelected() && !item->isHidden())
            rows.push_back(item->data(0, kRowRole).toInt());
    }
    return rows;
}

// The one place that derives the buttons' enabled state, from the focus and FModified. Visibility
// is a separate matter, set by the rights in LoadFlags.
void TFlagMarkersForm::selectionChanged()
{
    const bool focused = FocusedRow() >= 0;
    btnAdd->setEnabled(true);
    for (QPushButton* button : {btnRename, btnDelete, btnUp, btnDown})
        button->setEnabled(focused);
    // The icon library is a desktop tool of its own: until it is there no
    // icon can be chosen.
    btnChangeIcon->setEnabled(focused && IconLibraryAvailable());
    // Save follows the modified mark and not the selection, so a change stays savable when no row
    // is focused.
    btnSave->setEnabled(FModified);
}

void TFlagMarkersForm::setModified()
{
    FModified = true;
    btnSave->setEnabled(true);
}

void TFlagMarkersForm::nameEdited(QTreeWidgetItem* Item)
{
    // During a refill the items are only being set up, and their texts already come from FList.
    if (FRebuilding || !Item)
        return;
    const int index = Item->data(0, kRowRole).toInt();
    // An equal name means that something else about the item changed or the edit left the text as
    // it was. Neither may mark the form modified.
    if (index < 0 || index >= FList.Count() || FList.At(index).Name == Item->text(0))
        return;
    FList.Rename(index, Item->text(0));
    setModified();
}

// commitData is a protected slot of the view, so it is called by name. It writes the typed text
// into the item, which fires itemChanged, and nameEdited then carries the name into FList.
void TFlagMarkersForm::commitOpenEditor()
{
    // An in-place edit still open counts as accepted.
    if (QWidget* editor = vstFlags->indexWidget(vstFlags->currentIndex()))
        QMetaObject::invokeMethod(vstFlags, "commitData", Q_ARG(QWidget*, editor));
}

void TFlagMarkersForm::AddClick()
{
    const int index = FList.Add();
    setModified();
    // The refill has to come before the edit, as it creates the new row's item and makes it
    // current. The row stays in the list under its default name if the user leaves the edit.
    rebuildRows(index);
    if (QTreeWidgetItem* item = vstFlags->currentItem()) {
        vstFlags->setFocus(Qt::OtherFocusReason);
        vstFlags->editItem(item, 0);
    }
}

void TFlagMarkersForm::RenameClick()
{
    // The current item alone is not enough: FocusedRow also requires it to be selected and shown,
    // the same condition that enables the button.
    if (QTreeWidgetItem* item = vstFlags->currentItem(); item && FocusedRow() >= 0) {
        vstFlags->setFocus(Qt::OtherFocusReason);
        vstFlags->editItem(item, 0);
    }
}

// Deletes all selected rows after one question, although a focused row is required to start. The
// rows are only hidden in FList, and the table loses them at the save.
void TFlagMarkersForm::DeleteClick()
{
    const int focused = FocusedRow();
    if (focused < 0)
        return;
    if (DynaMessCustom2(mkWarning,
                        QStringLiteral("Are you sure you want to delete this Flag Marker? Any database items that "
                                       "are flagged with this marker will be incorrectly marked."),
                        QString(), QStringLiteral("&Delete "), QStringLiteral("Do &Not Delete")) != mrYesSlot)
        return;
    // Hiding rows does not shift indexes, so the collected numbers stay right while the loop below
    // works through them.
    std::vector<int> rows = SelectedRows();
    if (rows.empty())
        rows.push_back(focused);
    for (int row : rows)
        FList.Delete(row);
    setModified();
    // The focus goes to the next row still shown, else the last one before.
    int next = -1;
    // With rows 0 to 4 and row 2 deleted, next becomes 1, then 3, and the loop stops there. With
    // row 4 deleted it ends at 3. When no row is left it stays -1 and nothing is focused.
    for (int index = 0; index < FList.Count(); ++index) {
        if (FList.At(index).Hidden)
            continue;
        next = index;
        if (index > focused)
            break;
    }
    rebuildRows(next);
}

// A cancelled choice or a null icon returns before anything changes, so the form is not marked
// modified.
void TFlagMarkersForm::ChangeIconClick()
{
    const int index = FocusedRow();
    if (index < 0)
        return;
    QImage icon;
    if (!ChooseIconFromLibrary(&icon) || icon.isNull())
        return;
    FList.SetIcon(index, icon);
    setModified();
    rebuildRows(index);
}

// Moves the focused row alone, even when several are selected, and the refill then leaves just
// that row selected. At the top the index comes back unchanged and the form is not marked.
void TFlagMarkersForm::UpClick()
{
    const int index = FocusedRow();
    if (index < 0)
        return;
    const int moved = FList.MoveUp(index);
    if (moved != index)
        setModified();
    rebuildRows(moved);
}

void TFlagMarkersForm::DownClick()
{
    const int index = FocusedRow();
    if (index < 0)
        return;
    // A swap with a hidden neighbour counts as a move as well: the form is marked modified
    // although the visible order stays the same.
    const int moved = FList.MoveDown(index);
    if (moved != index)
        setModified();
    rebuildRows(moved);
}

void TFlagMarkersForm::HelpClick()
{
    // A help outlet set on the data module takes the request in place of the help launcher.
    if (dm && dm->HelpOutlet)
        dm->HelpOutlet(QStringLiteral("Flag Markers"));
    else
        ShowHelpTopic(QStringLiteral("Flag Markers"));
}

bool TFlagMarkersForm::SaveClick()
{
    // Has to come first, since the text of an open edit reaches FList only through this call and
    // would be missing from the save.
    commitOpenEditor();
    if (!dm || !dm->Zentv || !dm->FlagMarkers || !dm->FlagMarkers->GetActive())
        return false;
    // Cleared ahead of the write. Each failure path below sets it again, so that Save stays
    // enabled and Cancel still asks.
    FModified = false;
    // All of it or none of it: a write refused half-way is rolled back and
    // the rows stay here for another try.
    dm->StartTransaction();
    try {
        // False means that the table was closed and nothing was written, so the transaction is
        // ended without a message and the dialog stays open.
        if (!FList.Save(*dm->Zentv, *dm->FlagMarkers)) {
            dm->RollbackTransaction();
            FModified = true;
            return false;
        }
        dm->Zentv->LastError.clear();
        // A refused commit is turned into an exception, so it takes the same way out as a refused
        // write: rollback, modified mark and message.
        if (!dm->CommitTransaction())
            throw std::runtime_error(dm->Zentv->LastError.empty() ? std::string("The flag markers could not be saved.")
                                                                  : dm->Zentv->LastError);
    } catch (const std::exception& failure) {
        try {
            dm->RollbackTransaction();
        } catch (const std::exception&) {
            // The first failure is the one the user is told about.
        }
        FModified = true;
        // Brings the buttons back in line with the restored modified mark before the message
        // appears.
        selectionChanged();
        // Shown only after the rollback, so no transaction stays open while the message waits for
        // the user.
        DynaMessOK(mkError, QString::fromUtf8(failure.what()));
        return false;
    }
    // Every later lookup sees the new names and icons: the pictures start
    // again from the empty flag and the cache is read anew.
    LoadSmallIcon(dm->ImageListFlagMarkers, QStringLiteral("FLAGMARK_0000"));
    dm->FlagImageMap.assign(kFlagImageMapSize, 0);
    dm->FillFlagCache();
    // Closes with the yes result directly and does not pass through reject, so no question about
    // changes appears.
    done(mrYesSlot);
    return true;
}

// Only the first answer drops the changes. Both others return with the dialog still open and the
// edits kept. Without changes it closes at once.
void TFlagMarkersForm::reject()
{
    if (FModified &&
        DynaMessThreeButtons(mkWarning,
                             QStringLiteral("The Flags have been changed. Are you sure you want to cancel any changes?"),
                             QString(), QStringLiteral("&Cancel Changes"), QStringLiteral("Do &Not Cancel"),
                             QStringLiteral("&Abort")) != mrYesSlot)
        return;
    QDialog::reject();
}

void TFlagMarkersForm::showEvent(QShowEvent* Event)
{
    TWinMagnetForm::showEvent(Event);
    if (FCentred)
        return;
    // Centring happens at the first showing only, so a place the user moved the window to survives
    // hiding and showing it again.
    FCentred = true;
    if (QScreen* screen = this->screen() ? this->screen() : QApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        // The available area leaves out the taskbar, and the frame includes the title bar. A 360
        // by 490 frame in an area of 1920 by 1040 at the origin gets its top left corner at 780,
        // 275.
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

// Registers a factory under the form's class name. Each call of it builds a new form and loads it,
// so the editor starts from the table's current rows.
void RegisterFlagMarkersEditor()
{
    RegisterToolWindow(QStringLiteral("TFlagMarkersForm"), []() -> QWidget* {
        // The unique_ptr owns the form until loading has succeeded. When LoadFlags throws, the
        // form is deleted, the user sees the text and the factory returns null.
        auto form = std::make_unique<TFlagMarkersForm>(QApplication::activeWindow());
        try {
            form->LoadFlags();
        } catch (const std::exception& failure) {
            DynaMessOK(mkError, QString::fromUtf8(failure.what()));
            return nullptr;
        }
        // From here on the caller holds the form, so the pointer gives up its ownership.
        return form.release();
    });
}
