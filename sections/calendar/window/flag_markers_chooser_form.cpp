// The task overlay's flag-marker chooser (see flag_markers_chooser_form.h).
#include "sections/calendar/window/flag_markers_chooser_form.h"

#include "app/datamodule/dm.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/panel.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/forms/dialog_header.h"
#include "foundation/launch/help_launcher.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

// Lets the user tick flag markers in a list and, on OK, stores the ticked ids in dm->DatabaseState
// as the task calendar overlay's filter. LoadFlags reads the rows from the database into FList,
// which holds the working state, and rebuildRows mirrors them into the tree. User edits come back
// through itemChanged, which finds the row by an index kept on each tree item. TeButton1Click
// writes the result, while reject first asks about changed names. LoadFlags has to run before the
// tree shows anything, as the constructor builds only empty controls.
std::function<void(TFlagMarkersChooserForm&)> TFlagMarkersChooserForm::Presenter;

namespace {
// Data role holding a tree item's position in FList, the link itemChanged follows back to the row.
constexpr int kRowRole = Qt::UserRole + 1;
}  // namespace

// ---- The rules.

void TFlagChoiceList::Fill(std::vector<TFlagChoiceItem> Rows, const std::vector<int>& Chosen)
{
    FItems = std::move(Rows);
    for (TFlagChoiceItem& item : FItems) {
        item.Checked = false;
        for (const int id : Chosen) {
            // A negative id ends the list: with Chosen {3, 7, -1, 9}, rows 3 and 7 are ticked and
            // 9 is not.
            if (id < 0)
                break;
            if (id == item.Id)
                item.Checked = true;
        }
    }
    FChanged = false;
}

// Leaves FChanged as it is, unlike Rename, so ticks alone do not bring up the question in
// FormCloseQuery. An index out of range is ignored.
void TFlagChoiceList::SetChecked(int Index, bool Checked)
{
    if (Index >= 0 && Index < static_cast<int>(FItems.size()))
        FItems[static_cast<size_t>(Index)].Checked = Checked;
}

void TFlagChoiceList::Rename(int Index, const QString& Name)
{
    if (Index < 0 || Index >= static_cast<int>(FItems.size()))
        return;
    FItems[static_cast<size_t>(Index)].Name = Name;
    FChanged = true;
}

// Returns the ticked ids in row order, closed by the -1 at which Fill stops reading. With rows 4
// and 12 ticked and 9 not, the result is {4, 12, -1}; with nothing ticked it is {-1}, so the
// result is never empty.
std::vector<int> TFlagChoiceList::ChosenIds() const
{
    std::vector<int> ids;
    ids.reserve(100);
    for (const TFlagChoiceItem& item : FItems) {
        if (!item.Checked)
            continue;
        // Grows in steps of 100 while keeping a place free for the closing -1: at a capacity of
        // 100, the step comes once 99 ids are stored.
        if (ids.size() + 1 >= ids.capacity())
            ids.reserve(ids.capacity() + 100);
        ids.push_back(item.Id);
    }
    ids.push_back(-1);
    return ids;
}

// Tells a real choice from an empty one, which ChosenIds cannot show by its size because of the
// closing -1.
bool TFlagChoiceList::FilterOn() const
{
    for (const TFlagChoiceItem& item : FItems)
        if (item.Checked)
            return true;
    return false;
}

// ---- The dialog.

TFlagMarkersChooserForm::TFlagMarkersChooserForm(QWidget* Owner)
    : TWinMagnetForm(Owner, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FlagMarkersChooserForm"));
    setWindowTitle(QStringLiteral("Choose Flag Markers"));
    setModal(true);
    setMinimumSize(333, 427);
    resize(325, 487);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    const TDialogHeader header = MakeDialogHeader(
        this, QStringLiteral("Flag Markers"),
        QStringLiteral("Choose the flag markers you want by placing a checkmark next to the flag."));
    HdrHlpPanel = header.Panel;
    HdrHlpTitle = header.Title;
    HdrHlpText = header.Text;
    layout->addWidget(HdrHlpPanel);

    vstFlags = new QTreeWidget(this);
    vstFlags->setObjectName(QStringLiteral("vstFlags"));
    vstFlags->setColumnCount(1);
    vstFlags->setHeaderLabels({QStringLiteral("Name")});
    vstFlags->setRootIsDecorated(false);
    vstFlags->setUniformRowHeights(true);
    vstFlags->setIconSize(QSize(16, 16));
    vstFlags->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked
                              | QAbstractItemView::DoubleClicked);
    QPalette listPalette = vstFlags->palette();
    listPalette.setColor(QPalette::Base, ToQColor(ThemePalette.Window));
    vstFlags->setPalette(listPalette);
    auto* middle = new QVBoxLayout;
    middle->setContentsMargins(8, 8, 8, 8);
    middle->addWidget(vstFlags, 1);
    layout->addLayout(middle, 1);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 0, 8, 8);
    ButtonHelp = new QPushButton(QStringLiteral("&Help"), this);
    ButtonHelp->setObjectName(QStringLiteral("ButtonHelp"));
    TeButton1 = new QPushButton(QStringLiteral("&OK"), this);
    TeButton1->setObjectName(QStringLiteral("TeButton1"));
    TeButton1->setDefault(true);
    TeButton2 = new QPushButton(QStringLiteral("&Cancel"), this);
    TeButton2->setObjectName(QStringLiteral("TeButton2"));
    bottom->addWidget(ButtonHelp);
    bottom->addStretch(1);
    bottom->addWidget(TeButton1);
    bottom->addWidget(TeButton2);
    layout->addLayout(bottom);

    connect(ButtonHelp, &QPushButton::clicked, this, [this] { ButtonHelpClick(); });
    connect(TeButton1, &QPushButton::clicked, this, [this] { TeButton1Click(); });
    connect(TeButton2, &QPushButton::clicked, this, [this] { reject(); });
    // One signal reports both a ticked box and an edited name; itemChanged compares the item with
    // its row to find out which it was.
    connect(vstFlags, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* Item) { itemChanged(Item); });

    // Centred on the screen.
    if (QScreen* screen = QApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

// Without a connected database the list is simply empty. Ticks come from the stored overlay
// choice, so calling this again drops edits that were not confirmed with OK.
void TFlagMarkersChooserForm::LoadFlags()
{
    std::vector<TFlagChoiceItem> rows;
    if (dm && dm->Connected()) {
        TVelmDBQuery query(dm->Zentv.get());
        query.GetSQL()->SetText("SELECT * FROM FlagMarkers ORDER BY Position;");
        query.Open();
        for (query.First(); !query.GetEof(); query.Next()) {
            TFlagChoiceItem item;
            item.Id = query.GetAsInteger("id");
            item.Name = query.GetAsWideString("Name");
            item.ShowOnHomePage = query.GetAsInteger("ShowOnHomePage") != 0;
            rows.push_back(item);
        }
        query.Close();
        // Pictures are looked up in a second pass, once the query is closed.
        for (TFlagChoiceItem& item : rows)
            item.ImageIndex = dm->GetFlagImageIndex(item.Id);
    }
    // Without dm the choice is just the end mark, so no row gets ticked.
    FList.Fill(std::move(rows), dm ? dm->DatabaseState.TaskFlagCalendarOverlay : std::vector<int>{-1});
    rebuildRows();
    if (dm)
        dm->ApplyLookToForm(this);
    FList.SetChanged(false);
}

void TFlagMarkersChooserForm::rebuildRows()
{
    // The items already belong to the tree while they are being filled, so setting their data,
    // flags or icon emits itemChanged. This flag makes the handler ignore those signals until the
    // rebuild is over.
    FRebuilding = true;
    vstFlags->setUpdatesEnabled(false);
    vstFlags->clear();
    const TColor window = ThemePalette.Window;
    TVelmPngImageList* images = dm ? dm->ImageListFlagMarkers : nullptr;
    int index = 0;
    for (const TFlagChoiceItem& row : FList.Items()) {
        auto* item = new QTreeWidgetItem(vstFlags, {row.Name});
        // The index equals the row's place in FList.Items(), so the tree must be rebuilt whenever
        // the list's rows or their order change.
        item->setData(0, kRowRole, index);
        item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, row.Checked ? Qt::Checked : Qt::Unchecked);
        // An index outside the image list, such as a negative one, leaves the row without an icon.
        if (images && row.ImageIndex >= 0 && row.ImageIndex < images->Count()) {
            try {
                item->setIcon(0, images->Icon(row.ImageIndex));
            } catch (const std::exception&) {
                // A picture that cannot be decoded leaves the row without one.
            }
        }
        // Every second row is shaded: indexes 1, 3, 5 get the window colour shifted by -8, the
        // others the plain one.
        item->setBackground(0, ToQColor(index % 2 == 1 ? ShiftColor(window, -8) : window));
        ++index;
    }
    vstFlags->setUpdatesEnabled(true);
    FRebuilding = false;
}

// Carries a user's edit from the tree into FList. The tick and the name are tested separately, so
// a signal that changes neither leaves the list untouched.
void TFlagMarkersChooserForm::itemChanged(QTreeWidgetItem* Item)
{
    if (FRebuilding || !Item)
        return;
    const int index = Item->data(0, kRowRole).toInt();
    if (index < 0 || index >= static_cast<int>(FList.Items().size()))
        return;
    const TFlagChoiceItem& row = FList.Items()[static_cast<size_t>(index)];
    const bool checked = Item->checkState(0) == Qt::Checked;
    if (checked != row.Checked)
        FList.SetChecked(index, checked);
    if (Item->text(0) != row.Name) {
        FList.Rename(index, Item->text(0));
        TeButton1->setEnabled(true);
    }
}

void TFlagMarkersChooserForm::TeButton1Click()
{
    // Without an active FlagMarkers table nothing is stored and the dialog stays open.
    if (!dm || !dm->FlagMarkers || !dm->FlagMarkers->GetActive())
        return;
    FList.SetChanged(false);
    // Both values are set before accept, so they are in place when Run returns true. The flag
    // comes from the same ticks as the ids: with none ticked, the ids are {-1} and the filter is
    // off.
    dm->DatabaseState.TaskFlagCalendarOverlay = FList.ChosenIds();
    dm->DatabaseState.TaskFlagCalendarOverlayActive = FList.FilterOn();
    accept();
}

void TFlagMarkersChooserForm::ButtonHelpClick()
{
    ShowHelpTopic(QStringLiteral("Flag Markers"));
}

// Returns true when the dialog may close. Once a name has changed, only the mrYesSlot answer
// allows it; the other answers keep the dialog open with the edits intact.
bool TFlagMarkersChooserForm::FormCloseQuery()
{
    if (!FList.Changed())
        return true;
    return DynaMessThreeButtons(mkWarning,
                                QStringLiteral("The Flags have been changed. Are you sure you want to cancel any changes?"),
                                QString(), QStringLiteral("&Cancel Changes"), QStringLiteral("Do &Not Cancel"),
                                QStringLiteral("&Abort"))
           == mrYesSlot;
}

// Cancel, Esc and the window's close button all arrive here, since QDialog routes the last two
// through reject. The question is therefore asked in one place, and OK, which calls accept, passes
// it by.
void TFlagMarkersChooserForm::reject()
{
    if (FormCloseQuery())
        QDialog::reject();
}

// Returns true only if the dialog was accepted. A set Presenter takes the place of the modal loop
// and must itself bring about accept, for instance through TeButton1Click.
bool TFlagMarkersChooserForm::Run()
{
    if (!Presenter)
        return exec() == QDialog::Accepted;
    // exec resets the result itself, but the Presenter path does not, so an Accepted left from an
    // earlier run would otherwise be reported again.
    setResult(QDialog::Rejected);
    Presenter(*this);
    return result() == QDialog::Accepted;
}
