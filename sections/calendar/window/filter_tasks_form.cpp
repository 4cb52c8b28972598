// The task list filter dialog (see filter_tasks_form.h).
#include "sections/calendar/window/filter_tasks_form.h"

#include "app/datamodule/dm.h"
#include "app/folders/folder_types.h"
#include "data/front/velm_db_query.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/utils/date_texts.h"
#include "foundation/folders/folders.h"
#include "sections/calendar/taskpad/task_filter_file.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Lets the user keep named task list filters per calendar resource: a tree on the left picks a
// filter, and the controls on the right show and change it. Focusing a filter row reads it from
// the filter file into Props and the controls; changing a control gathers them all again and
// writes the whole filter at once. The drop-down buttons keep their value in a "Tag" property, and
// their text is only for display. Loading is set while code fills the tree or the controls, so
// that the change signals this causes do not write back. Tree rows carry their number, resource
// and section in the item data roles below.
constexpr int kNumberRole = Qt::UserRole;
constexpr int kResourceRole = Qt::UserRole + 1;
constexpr int kSectionRole = Qt::UserRole + 2;
// The number of the group row above a resource's filters. It has to stay above
// kMaxTaskFilterNumber, or the range checks would take the group for a filter; resource rows use
// -1 and filters count from 1.
constexpr int kGroupNumber = 1000;

// Runs in step with kDateMembers and DateButtons: index 1 is the label, the Props member and the
// button of the start date, so a new entry has to go to the same place in each.
const char* const kDateLabels[] = {"Due Date", "Start Date", "Completed Date", "Review Date",
                                   "Custom Date", "Last Activity Date", "Reminder Date"};
int TTaskFilterProps::* const kDateMembers[] = {
    &TTaskFilterProps::DueDate,    &TTaskFilterProps::StartDate,        &TTaskFilterProps::CompletedDate,
    &TTaskFilterProps::ReviewDate, &TTaskFilterProps::CustomDate,       &TTaskFilterProps::LastActivityDate,
    &TTaskFilterProps::ReminderDate};
const char* const kStatusLabels[] = {"Open", "Closed", "Completed", "In Progress", "Waiting For Something",
                                     "Waiting For Someone", "Deferred", "Not Started"};
// Same order as kStatusLabels and StatusBoxes; a swap in just one of them would store a tick under
// the wrong status.
bool TTaskFilterProps::* const kStatusMembers[] = {
    &TTaskFilterProps::StatusOpen,           &TTaskFilterProps::StatusClosed,
    &TTaskFilterProps::StatusCompleted,      &TTaskFilterProps::StatusInProgress,
    &TTaskFilterProps::StatusWaitingSomething, &TTaskFilterProps::StatusWaitingSomeone,
    &TTaskFilterProps::StatusDeferred,       &TTaskFilterProps::StatusNotStarted};
// The priority menu's items, in its order.
const std::pair<const char*, int> kPriorities[] = {{"Any", 0}, {"Urgent", 4}, {"Important", 2}, {"Low", 3}, {"Normal", 1}};

// Gives an empty text for a number outside 0 to 4, which callers take as a sign to leave the
// button's caption alone. The numbers are the stored ones and do not follow the menu's order,
// where Urgent (4) stands second.
QString priorityName(int Value)
{
    switch (Value) {
    case 0: return QStringLiteral("Any");
    case 1: return QStringLiteral("Normal");
    case 2: return QStringLiteral("Important");
    case 3: return QStringLiteral("Low");
    case 4: return QStringLiteral("Urgent");
    default: return QString();
    }
}

// The tree's order: by the captions, case ignored.
class TFilterNode : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // The tree's sorting calls this, and it compares text and not numbers, so "Filter 10" comes
    // before "Filter 2".
    bool operator<(const QTreeWidgetItem& Other) const override
    {
        return text(0).compare(Other.text(0), Qt::CaseInsensitive) < 0;
    }
};

// Falls back to an empty icon when the list is missing, the index lies outside it or the image
// cannot be made, so a row is still shown without its picture.
QIcon smallImage(TVelmPngImageList* List, int Index)
{
    if (!List || Index < 0 || Index >= List->Count())
        return {};
    try {
        return List->Icon(Index);
    } catch (const std::exception&) {
        return {};
    }
}

// Makes a button that is nothing but the handle of its menu: a press opens the menu at once. The
// menu belongs to the button and goes with it.
QToolButton* dropButton(QWidget* Parent, const char* Name)
{
    auto* button = new QToolButton(Parent);
    button->setObjectName(QLatin1String(Name));
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setMinimumWidth(220);
    button->setMenu(new QMenu(button));
    return button;
}

}  // namespace

// Builds the controls and connects them, but leaves the tree empty and the filter controls
// disabled; FormShow fills the tree later.
TFilterTasks::TFilterTasks(QWidget* Owner) : TWinMagnetForm(Owner, Qt::Dialog), FFile(std::make_unique<TTaskFilterFile>())
{
    setObjectName(QStringLiteral("TFilterTasks"));
    setWindowTitle(QStringLiteral("Task's List Filter"));
    Props = TTaskFilterFile::ReadDefaults();
    Props.StatusClosed = false;
    auto* column = new QVBoxLayout(this);
    auto* headerPanel = new QWidget(this);
    headerPanel->setObjectName(QStringLiteral("HeaderPanel"));
    // A plain child widget does not paint its background by itself, so without this the header
    // colour set below would not show.
    headerPanel->setAutoFillBackground(true);
    QPalette headerColours = headerPanel->palette();
    headerColours.setColor(QPalette::Window, ToQColor(ShiftColor(ThemePalette.BtnFace, 16)));
    headerPanel->setPalette(headerColours);
    auto* headerLayout = new QVBoxLayout(headerPanel);
    Explanation = new QLabel(QStringLiteral("These filters only affects the Tasks List in the Calendar. It doesn't affect "
                                            "the tasks overlaid in the calendar view or the tasks section. Each Resource "
                                            "can have its own filters."),
                             headerPanel);
    Explanation->setWordWrap(true);
    headerLayout->addWidget(Explanation);
    column->addWidget(headerPanel);

    auto* body = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    vstResources = new QTreeWidget(this);
    vstResources->setObjectName(QStringLiteral("vstResources"));
    vstResources->setHeaderHidden(true);
    vstResources->setMinimumWidth(220);
    // Editing starts from the edit key or from editItem in the New and Rename commands, so a click
    // or double click on a row does not open it.
    vstResources->setEditTriggers(QAbstractItemView::EditKeyPressed);
    left->addWidget(vstResources, 1);
    auto* treeButtons = new QHBoxLayout;
    actAddFilter = new QAction(QStringLiteral("&New"), this);
    actAddFilter->setToolTip(QStringLiteral("Add a New Filter"));
    actRename = new QAction(QStringLiteral("&Rename"), this);
    actRename->setToolTip(QStringLiteral("Rename Selected Filter"));
    actDeleteFilter = new QAction(QStringLiteral("&Delete"), this);
    actDeleteFilter->setToolTip(QStringLiteral("Delete Selected Filter"));
    for (QAction* action : {actAddFilter, actRename, actDeleteFilter}) {
        auto* button = new QToolButton(this);
        // The button takes its text, hint and enabled state from the action, so
        // UpdateFilterActions has to deal with the actions alone.
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        treeButtons->addWidget(button);
    }
    treeButtons->addStretch(1);
    left->addLayout(treeButtons);
    body->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    auto* dates = new QGroupBox(QStringLiteral(" Dates "), this);
    auto* dateGrid = new QGridLayout(dates);
    for (int i = 0; i < 7; ++i) {
        dateGrid->addWidget(new QLabel(QLatin1String(kDateLabels[i]), dates), i, 0);
        DateButtons[size_t(i)] = dropButton(dates, "slDueDate");
        DateButtons[size_t(i)]->setObjectName(QStringLiteral("DateKind%1").arg(i));
        QMenu* menu = DateButtons[size_t(i)]->menu();
        // The range 0 to 17 matches the check in SetDateKind; a further kind has to be added in
        // both places.
        for (int kind = 0; kind <= 17; ++kind) {
            QAction* item = menu->addAction(DateFilterName(kind));
            // Row and kind are captured by value, since the loop variables are gone by the time an
            // entry is chosen.
            connect(item, &QAction::triggered, this, [this, i, kind] { SetDateKind(i, kind); });
        }
        dateGrid->addWidget(DateButtons[size_t(i)], i, 1);
    }
    right->addWidget(dates);
    auto* statuses = new QGroupBox(QStringLiteral(" Status "), this);
    auto* statusGrid = new QGridLayout(statuses);
    for (int i = 0; i < 8; ++i) {
        StatusBoxes[size_t(i)] = new QCheckBox(QLatin1String(kStatusLabels[i]), statuses);
        // Fills two columns row by row: index 3, In Progress, goes to row 1, column 1.
        statusGrid->addWidget(StatusBoxes[size_t(i)], i / 2, i % 2);
        // The signal also comes when showValues ticks the boxes. Without the Loading check, a
        // filter being shown would be written back while part of the controls still held the
        // previous one.
        connect(StatusBoxes[size_t(i)], &QCheckBox::toggled, this, [this, i](bool On) {
            if (!Loading)
                SetStatus(i, On);
        });
    }
    right->addWidget(statuses);
    auto* others = new QGroupBox(QStringLiteral(" Other Properties "), this);
    auto* otherGrid = new QGridLayout(others);
    cbFolder = dropButton(others, "cbFolder");
    cbGenericType = dropButton(others, "cbGenericType");
    cbGenericCategory = dropButton(others, "cbGenericCategory");
    cbPriority = dropButton(others, "cbPriority");
    const std::pair<const char*, QToolButton*> rows[] = {
        {"Folder", cbFolder}, {"Type", cbGenericType}, {"Category", cbGenericCategory}, {"Priority", cbPriority}};
    int row = 0;
    for (const auto& [label, button] : rows) {
        otherGrid->addWidget(new QLabel(QLatin1String(label), others), row, 0);
        // The row advances only here, after the label has been placed, so that label and button
        // share a line.
        otherGrid->addWidget(button, row++, 1);
    }
    right->addWidget(others);
    right->addStretch(1);
    body->addLayout(right);
    column->addLayout(body, 1);

    // The folder, type, category and priority menus.
    QMenu* folders = cbFolder->menu();
    connect(folders->addAction(QStringLiteral("Choose Folder...")), &QAction::triggered, this, [this] {
        if (!dm)
            return;
        const int chosen = dm->ChooseFolder(TFolderType(300), cbFolder->property("Tag").toInt(), TFolderType(301));
        // A negative result means that no folder was chosen and leaves the filter as it is; 0 is
        // accepted as any folder.
        if (chosen >= 0)
            SetFolder(chosen);
    });
    connect(folders->addAction(QStringLiteral("Any Folder (depends on permissions)")), &QAction::triggered, this,
            [this] { SetFolder(0); });
    // Both menus are rebuilt each time they open, so they show the types as stored now and mark
    // the current one.
    connect(cbGenericType->menu(), &QMenu::aboutToShow, this, [this] { buildTypeMenu(cbGenericType->menu(), false); });
    connect(cbGenericCategory->menu(), &QMenu::aboutToShow, this,
            [this] { buildTypeMenu(cbGenericCategory->menu(), true); });
    QMenu* priorities = cbPriority->menu();
    priorities->setTitle(QStringLiteral("Any Priority"));
    for (const auto& [caption, value] : kPriorities) {
        // A plain copy for the lambda, because before C++20 a structured binding cannot be
        // captured.
        const int number = value;
        connect(priorities->addAction(QLatin1String(caption)), &QAction::triggered, this, [this, number] { SetPriority(number); });
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    column->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, [this] { TeButton1Click(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    connect(actAddFilter, &QAction::triggered, this, [this] { actAddFilterExecute(); });
    connect(actDeleteFilter, &QAction::triggered, this, [this] { actDeleteFilterExecute(); });
    // Only opens the editor in the row. The typed text comes back through itemChanged below, which
    // does the renaming.
    connect(actRename, &QAction::triggered, this, [this] {
        if (QTreeWidgetItem* item = vstResources->currentItem(); item && actRename->isEnabled())
            vstResources->editItem(item, 0);
    });
    // Follows the focus: a filter row is loaded and its controls enabled, while a resource row,
    // with -1, disables them. During a tree fill LoadFilter returns at once because Loading is
    // set.
    connect(vstResources, &QTreeWidget::currentItemChanged, this, [this] {
        UpdateFilterActions();
        const TFilterTreeItem* node = FocusedNode();
        if (node && node->Number >= 0 && node->Number <= kMaxTaskFilterNumber) {
            LoadFilter();
            enableFilterControls(true);
        } else {
            enableFilterControls(false);
        }
    });
    // Turns text typed into a row into a rename. The signal comes for any change of an item, so
    // changes made by code and those to other rows are left out first.
    connect(vstResources, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* Item) {
        if (Loading || Item != vstResources->currentItem())
            return;
        const TFilterTreeItem node = nodeOf(Item);
        const QString stored = FFile->FilterName(node.Number, node.ResourceID);
        // The row already matches the file, so there is nothing to rename.
        if (Item->text(0) == stored)
            return;
        const QString typed = Item->text(0);
        // Putting the old name back changes the item again; with Loading set, that second signal
        // is ignored and the handler does not call itself endlessly.
        Loading = true;
        Item->setText(0, stored);  // back until the file holds the new name
        Loading = false;
        // Shows the new name only after the file has accepted it, so a refused rename leaves the
        // old one in the tree.
        RenameFocused(typed);
    });
    resize(640, 470);
    enableFilterControls(false);
    LoadPlacement();
}

// Defined here, where TTaskFilterFile is a complete type, as destroying the object held in FFile
// requires.
TFilterTasks::~TFilterTasks() = default;

// ---- The tree.

TFilterTreeItem TFilterTasks::nodeOf(const QTreeWidgetItem* Item) const
{
    // A missing item gives a default node, so callers test the item pointer as well and do not
    // rely on the number alone.
    TFilterTreeItem node;
    if (!Item)
        return node;
    node.Number = Item->data(0, kNumberRole).toInt();
    node.Caption = Item->text(0);
    node.ResourceID = Item->data(0, kResourceRole).toString();
    node.Section = Item->data(0, kSectionRole).toInt();
    return node;
}

// Describes the focused row, or returns null when there is none. The result points to one buffer
// per thread that the next call overwrites, so anything needed for longer has to be copied first.
const TFilterTreeItem* TFilterTasks::FocusedNode() const
{
    static thread_local TFilterTreeItem focused;
    QTreeWidgetItem* item = vstResources->currentItem();
    if (!item)
        return nullptr;
    focused = nodeOf(item);
    return &focused;
}

// Adds a row under Parent, or at the top level when Parent is null; the tree owns the item from
// then on. Setting its text and data sends itemChanged, so callers add rows with Loading set.
QTreeWidgetItem* TFilterTasks::addNode(QTreeWidgetItem* Parent, const TFilterTreeItem& Node)
{
    auto* item = Parent ? new TFilterNode(Parent) : new TFilterNode(vstResources);
    item->setText(0, Node.Caption);
    item->setData(0, kNumberRole, Node.Number);
    item->setData(0, kResourceRole, Node.ResourceID);
    item->setData(0, kSectionRole, Node.Section);
    // Resource rows have a negative number and take their picture from the users' list; groups and
    // filters take theirs from the small images.
    if (Node.Number < 0)
        item->setIcon(0, smallImage(dm ? dm->ImageListUsers : nullptr, Node.ImageIndex));
    else
        item->setIcon(0, smallImage(dm ? dm->ImageListSmall : nullptr, Node.ImageIndex));
    // Only filters can be renamed.
    if (Node.Number >= 1 && Node.Number <= kMaxTaskFilterNumber)
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    return item;
}

// The tree is filled here and not in the constructor, so that ResourceID, SelectedFilter and the
// other choices made in between take effect.
void TFilterTasks::FormShow() { LoadFilterTree(); }

// Rebuilds the tree from the resources and the filter file and focuses the row that matches
// SelectedFilter and ResourceID. A caller that wants a particular filter focused sets these two
// first.
void TFilterTasks::LoadFilterTree()
{
    Loading = true;
    vstResources->setUpdatesEnabled(false);
    vstResources->clear();
    QTreeWidgetItem* focus = nullptr;
    const std::vector<Tdm::TdvResData> resources = dm ? dm->CalendarResources : std::vector<Tdm::TdvResData>{};
    try {
        for (const Tdm::TdvResData& resource : resources) {
            // Without AllResources only the rows of the dialog's own resource are shown.
            if (!AllResources && resource.ResourceID != ResourceID)
                continue;
            // Section 0 keeps the New command disabled on a resource row; it works on the group
            // and the filters, which have section 1.
            QTreeWidgetItem* node = addNode(nullptr, {-1, resource.Caption, resource.ResourceID, resource.ImageIndex, 0});
            if (!ShowListFilters)
                continue;
            QTreeWidgetItem* group = nullptr;
            // Adds the group row at the first filter of kind 1 and does nothing on later calls, so
            // a resource without such filters gets no empty group.
            auto ensureGroup = [&] {
                if (!group)
                    group = addNode(node, {kGroupNumber, QStringLiteral("Calendar Task List Filters"), resource.ResourceID, 187, 1});
            };
            // A resource seen for the first time gets a default filter, and the count is therefore
            // read only after this.
            if (FFile->NumOfFilters(resource.ResourceID) <= 0)
                FFile->EnsureDefaultFilter(resource.ResourceID);
            const int count = FFile->NumOfFilters(resource.ResourceID);
            for (int n = 1; n <= count; ++n) {
                if (FFile->FilterKind(n, resource.ResourceID) != 1)
                    continue;
                ensureGroup();
                const QString name = FFile->FilterName(n, resource.ResourceID);
                // A filter without a name gets no row, though its group has been made by then.
                if (name.isEmpty())
                    continue;
                QTreeWidgetItem* filter = addNode(group, {n, name, resource.ResourceID, 440, 1});
                // Both parts have to match, because the numbers start at 1 again for each
                // resource.
                if (n == SelectedFilter && resource.ResourceID == ResourceID)
                    focus = filter;
            }
        }
    } catch (const std::exception& error) {
        // The error ends the fill, but the rows added so far stay, and the lines below still run
        // and switch updates and signals on again.
        DynaMessOK(mkError, QString::fromLocal8Bit(error.what()));
    }
    vstResources->sortItems(0, Qt::AscendingOrder);
    vstResources->expandAll();
    vstResources->setUpdatesEnabled(true);
    // Has to come before setCurrentItem: that call sends the signal that loads the filter, and
    // LoadFilter does nothing while Loading is set.
    Loading = false;
    if (focus) {
        vstResources->setCurrentItem(focus);
        vstResources->scrollToItem(focus, QAbstractItemView::PositionAtCenter);
    } else {
        enableFilterControls(false);
    }
    // Called directly as well, since no focus signal comes when no row was picked.
    UpdateFilterActions();
}

// Focuses the row with this number and resource and reports whether there is one; otherwise the
// focus stays where it was. Number -1 finds the resource's own row.
bool TFilterTasks::FocusNode(int Number, const QString& Resource)
{
    for (QTreeWidgetItemIterator it(vstResources); *it; ++it) {
        const TFilterTreeItem node = nodeOf(*it);
        if (node.Number == Number && node.ResourceID == Resource) {
            vstResources->setCurrentItem(*it);
            return true;
        }
    }
    return false;
}

void TFilterTasks::UpdateFilterActions()
{
    const TFilterTreeItem* node = FocusedNode();
    const bool filter = node && node->Number >= 1 && node->Number <= kMaxTaskFilterNumber;
    // New needs just a section, so it also works on the group row; Rename and Delete need a real
    // filter.
    actAddFilter->setEnabled(node && node->Section >= 1 && node->Section <= 99);
    actRename->setEnabled(filter);
    actDeleteFilter->setEnabled(filter);
}

// ---- One filter.

void TFilterTasks::enableFilterControls(bool Enabled)
{
    for (QToolButton* button : DateButtons)
        button->setEnabled(Enabled);
    for (QCheckBox* box : StatusBoxes)
        box->setEnabled(Enabled);
    for (QToolButton* button : {cbFolder, cbGenericType, cbGenericCategory, cbPriority})
        button->setEnabled(Enabled);
}

// Gives "Any" for 0 and below. Without the data module or its table the name stays empty.
QString TFilterTasks::typeName(bool Categories, int Id) const
{
    if (Id <= 0)
        return QStringLiteral("Any");
    QString name;
    if (dm) {
        TVelmDBTable* table = Categories ? dm->TaskCategories.get() : dm->TaskTypes.get();
        if (table)
            dm->GetTypeName(table, Id, name, false);
    }
    return name;
}

// Copies Props into the controls. Ticking the boxes sends their toggled signal, so the caller has
// to set Loading first, as LoadFilter does.
void TFilterTasks::showValues()
{
    for (int i = 0; i < 7; ++i) {
        // The pointer to member picks the field by index: for i = 0 this reads Props.DueDate.
        const int kind = Props.*kDateMembers[i];
        DateButtons[size_t(i)]->setText(DateFilterName(kind));
        DateButtons[size_t(i)]->setProperty("Tag", kind);
    }
    for (int i = 0; i < 8; ++i)
        StatusBoxes[size_t(i)]->setChecked(Props.*kStatusMembers[i]);
    QString folder = QStringLiteral("Any");
    if (Props.FolderId > 0 && dm)
        dm->GetFolderName(Props.FolderId, folder);
    cbFolder->setText(folder);
    cbFolder->setProperty("Tag", Props.FolderId);
    cbGenericType->setText(typeName(false, Props.GenericType));
    cbGenericType->setProperty("Tag", Props.GenericType);
    cbGenericCategory->setText(typeName(true, Props.GenericCategory));
    cbGenericCategory->setProperty("Tag", Props.GenericCategory);
    // A value outside 0 .. 4 leaves the caption the button had.
    const QString priority = priorityName(Props.Priority);
    if (!priority.isEmpty())
        cbPriority->setText(priority);
    // Keeps the number even when it has no caption: a stored 9 leaves the text alone and is
    // written back as 9 at the next save.
    cbPriority->setProperty("Tag", Props.Priority);
}

// Reads the focused filter into Props and the controls. It does nothing on rows that are not
// filters or while Loading is set.
void TFilterTasks::LoadFilter()
{
    if (Loading)
        return;
    QTreeWidgetItem* item = vstResources->currentItem();
    const TFilterTreeItem node = nodeOf(item);
    if (!item || node.Number < 0 || node.Number > kMaxTaskFilterNumber)
        return;
    Loading = true;
    try {
        Props = FFile->ReadFilter(node.Number, node.ResourceID);
    } catch (const std::exception& error) {
        // A filter that cannot be read is shown with the default values, and the failure only goes
        // to the log.
        Props = TTaskFilterFile::ReadDefaults();
        qWarning("The task filter could not be read: %s", error.what());
    }
    // Remembered so that a later LoadFilterTree can focus the same filter again.
    ResourceID = node.ResourceID;
    SelectedFilter = node.Number;
    // Brings the row in line with the name in the file; Loading is set, so this does not count as
    // typing.
    if (!Props.Name.isEmpty())
        item->setText(0, Props.Name);
    showValues();
    enableFilterControls(true);
    Loading = false;
}

// Collects the controls into Props and writes the focused filter as a whole, whichever control
// changed. The controls therefore have to belong to the focused row, which LoadFilter sees to.
void TFilterTasks::SaveToFilterProps()
{
    if (Loading)
        return;
    QTreeWidgetItem* item = vstResources->currentItem();
    const TFilterTreeItem node = nodeOf(item);
    if (!item || node.Number < 0 || node.Number > kMaxTaskFilterNumber)
        return;
    for (int i = 0; i < 7; ++i)
        Props.*kDateMembers[i] = DateButtons[size_t(i)]->property("Tag").toInt();
    for (int i = 0; i < 8; ++i)
        Props.*kStatusMembers[i] = StatusBoxes[size_t(i)]->isChecked();
    Props.FolderId = cbFolder->property("Tag").toInt();
    Props.IncludeSubfolders = false;
    Props.GenericType = cbGenericType->property("Tag").toInt();
    Props.GenericCategory = cbGenericCategory->property("Tag").toInt();
    Props.Priority = cbPriority->property("Tag").toInt();
    // The name comes from the row's caption, so a caption that differed from the file would be
    // stored along with the rest.
    Props.Name = node.Caption;
    try {
        FFile->WriteFilter(node.Number, node.ResourceID, Props);
    } catch (const std::exception& error) {
        DynaMessOK(mkError, QString::fromLocal8Bit(error.what()));
    }
}

// Sets one date condition and saves; SetDateKind(1, 5), for example, gives the start date kind 5.
// An index or kind out of range changes nothing.
void TFilterTasks::SetDateKind(int Index, int Kind)
{
    if (Index < 0 || Index >= 7 || Kind < 0 || Kind > 17)
        return;
    DateButtons[size_t(Index)]->setText(DateFilterName(Kind));
    DateButtons[size_t(Index)]->setProperty("Tag", Kind);
    SaveToFilterProps();
}

void TFilterTasks::SetStatus(int Index, bool On)
{
    if (Index < 0 || Index >= 8)
        return;
    // Ticking the box sends toggled, whose handler calls this method again; then the state agrees
    // and the call falls through to the save. Returning here keeps it to one write for each
    // change.
    if (StatusBoxes[size_t(Index)]->isChecked() != On) {
        StatusBoxes[size_t(Index)]->setChecked(On);  // its toggle writes
        return;
    }
    SaveToFilterProps();
}

void TFilterTasks::SetGenericType(int Id)
{
    // A negative id is stored as 0, which matches the "Any" that typeName gives for it.
    cbGenericType->setProperty("Tag", std::max(0, Id));
    cbGenericType->setText(typeName(false, Id));
    SaveToFilterProps();
}

void TFilterTasks::SetGenericCategory(int Id)
{
    cbGenericCategory->setProperty("Tag", std::max(0, Id));
    cbGenericCategory->setText(typeName(true, Id));
    SaveToFilterProps();
}

void TFilterTasks::SetPriority(int Value)
{
    const QString caption = priorityName(Value);
    // An unknown number is dropped before either the tag or the caption changes, and nothing is
    // written.
    if (caption.isEmpty())
        return;
    cbPriority->setProperty("Tag", Value);
    cbPriority->setText(caption);
    SaveToFilterProps();
}

// Takes 0 or less as any folder. A positive id shows the folder's name, or "Any" when there is no
// data module to ask.
void TFilterTasks::SetFolder(int FolderId)
{
    QString name = QStringLiteral("Any");
    if (FolderId > 0 && dm)
        dm->GetFolderName(FolderId, name);
    cbFolder->setProperty("Tag", std::max(0, FolderId));
    cbFolder->setText(name);
    SaveToFilterProps();
}

// Fills the type or category menu from its table, in Position order. Clearing removes the old
// entries together with their connections, so choosing an entry runs a single handler.
void TFilterTasks::buildTypeMenu(QMenu* Menu, bool Categories)
{
    Menu->clear();
    QToolButton* button = Categories ? cbGenericCategory : cbGenericType;
    const int current = button->property("Tag").toInt();
    QAction* any = Menu->addAction(Categories ? QStringLiteral("Any Category") : QStringLiteral("Any Type"));
    if (Categories)
        any->setIcon(smallImage(dm ? dm->ImageListSmall : nullptr, 138));
    connect(any, &QAction::triggered, this, [this, Categories] { Categories ? SetGenericCategory(0) : SetGenericType(0); });
    Menu->addSeparator();
    // Without an open database the menu offers just the "Any" entry and Cancel.
    if (dm && dm->Zentv && dm->Connected()) {
        try {
            TVelmDBQuery query(dm->Zentv.get());
            query.GetSQL()->SetText(Categories ? "SELECT * FROM TaskCategories ORDER BY Position;"
                                               : "SELECT * FROM TaskTypes ORDER BY Position;");
            query.Open();
            for (query.First(); !query.GetEof(); query.Next()) {
                const int id = query.GetAsInteger("id");
                QString caption = query.GetAsWideString("Name");
                // A single ampersand in a menu text marks a shortcut letter and is not drawn;
                // doubled, a name such as "R&D" appears as written.
                caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
                QAction* item = Menu->addAction(caption);
                QPixmap swatch(12, 12);
                swatch.fill(ToQColor(TColor(query.GetAsInteger("Color"))));
                item->setIcon(QIcon(swatch));
                // The type the filter uses now is shown in bold.
                if (id == current) {
                    QFont bold = item->font();
                    bold.setBold(true);
                    item->setFont(bold);
                }
                connect(item, &QAction::triggered, this,
                        [this, Categories, id] { Categories ? SetGenericCategory(id) : SetGenericType(id); });
            }
            query.Close();
        } catch (const std::exception& error) {
            // A failed read is only logged; the entries added before it stay usable.
            qWarning("The task types could not be read: %s", error.what());
        }
    }
    Menu->addSeparator();
    // Has no handler: choosing it just closes the menu.
    Menu->addAction(QStringLiteral("Cancel"));
}

// ---- The commands.

void TFilterTasks::actAddFilterExecute()
{
    const TFilterTreeItem* node = FocusedNode();
    if (!node || node->Section < 1 || node->Section > 99)
        return;
    // Copied now, because LoadFilterTree calls FocusedNode again and overwrites what node points
    // to.
    const QString resource = node->ResourceID;
    try {
        // On failure the assignment does not happen, so the earlier selection stays valid.
        SelectedFilter = FFile->AddFilter(resource);
    } catch (const std::exception& error) {
        DynaMessOK(mkError, QString::fromLocal8Bit(error.what()));
        return;
    }
    // Together with the new SelectedFilter this makes the reload focus the filter just added.
    ResourceID = resource;
    LoadFilterTree();
    // Opens the new row for typing straight away, so that the user can replace its first name.
    if (QTreeWidgetItem* item = vstResources->currentItem())
        vstResources->editItem(item, 0);
}

// Renames the focused filter in the file first and in the tree afterwards, and returns false with
// the row unchanged when the file refuses. Text of nothing but spaces is rejected; other text is
// stored as typed, outer spaces included.
bool TFilterTasks::RenameFocused(const QString& Text)
{
    QTreeWidgetItem* item = vstResources->currentItem();
    const TFilterTreeItem node = nodeOf(item);
    if (!item || node.Number < 1 || node.Number > kMaxTaskFilterNumber || Text.trimmed().isEmpty())
        return false;
    try {
        if (!FFile->RenameFilter(node.Number, node.ResourceID, Text))
            return false;
    } catch (const std::exception& error) {
        DynaMessOK(mkError, QString::fromLocal8Bit(error.what()));
        return false;
    }
    Loading = true;
    item->setText(0, Text);
    Props.Name = Text;
    // The new name may belong elsewhere in the order, so the rows of this group are sorted again;
    // Loading covers the signals this sends.
    if (item->parent())
        item->parent()->sortChildren(0, Qt::AscendingOrder);
    Loading = false;
    vstResources->setCurrentItem(item);
    vstResources->scrollToItem(item);
    return true;
}

// Deletes the focused filter without asking. The file comes first, so after an error the row is
// still there.
void TFilterTasks::actDeleteFilterExecute()
{
    QTreeWidgetItem* item = vstResources->currentItem();
    const TFilterTreeItem node = nodeOf(item);
    if (!item || node.Number < 1 || node.Number > kMaxTaskFilterNumber)
        return;
    try {
        FFile->DeleteFilter(node.Number, node.ResourceID);
    } catch (const std::exception& error) {
        DynaMessOK(mkError, QString::fromLocal8Bit(error.what()));
        return;
    }
    // Looked up before the item is deleted, since its place in the tree is lost with it. For the
    // first filter of a group this is the group row.
    QTreeWidgetItem* before = vstResources->itemAbove(item);
    delete item;
    if (before)
        vstResources->setCurrentItem(before);
}

// Writes the controls once more and closes with success. With no filter focused the save does
// nothing, and the dialog still closes.
void TFilterTasks::TeButton1Click()
{
    SaveToFilterProps();
    accept();
}

// ---- The placement.

void TFilterTasks::LoadPlacement()
{
    // The position is a convenience, so a failure to read it is logged and the dialog opens where
    // it would without one.
    try {
        TvelmRegistry registry(MainSettingsFile());
        if (!registry.KeyExists(QStringLiteral("FilterTasksForm")) || !registry.OpenKey(QStringLiteral("FilterTasksForm"), false))
            return;
        // Both values have to be there; half a position is not used.
        if (registry.ValueExists(QStringLiteral("Top")) && registry.ValueExists(QStringLiteral("Left")))
            move(registry.ReadInteger(QStringLiteral("Left")), registry.ReadInteger(QStringLiteral("Top")));
        registry.CloseKey();
    } catch (const std::exception& error) {
        qWarning("The filter dialog's place could not be read: %s", error.what());
    }
}

void TFilterTasks::SavePlacement()
{
    // A maximized or minimized window has no position worth restoring, so the one saved earlier is
    // kept.
    if (windowState() != Qt::WindowNoState)
        return;
    try {
        TvelmRegistry registry(MainSettingsFile());
        // Unlike in LoadPlacement, the key is created when it does not exist yet.
        if (!registry.OpenKey(QStringLiteral("FilterTasksForm"), true))
            return;
        registry.WriteInteger(QStringLiteral("Top"), y());
        registry.WriteInteger(QStringLiteral("Left"), x());
        registry.CloseKey();
        registry.UpdateFile();
    } catch (const std::exception& error) {
        qWarning("The filter dialog's place could not be saved: %s", error.what());
    }
}
