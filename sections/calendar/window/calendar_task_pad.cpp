// The calendar's task pad (see calendar_task_pad.h): the list and its
// model and painting, the fill, the task commands, the menus, the balloon,
// the folder choice and the drop on the scheduler.
#include "sections/calendar/window/calendar_task_pad.h"

#include "app/datamodule/dm.h"
#include "app/folders/folder_types.h"
#include "app/links/link_schemes.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/dialogs/balloon.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/utils/text_utils.h"
#include "platform/scheduler/date_navigator.h"
#include "platform/scheduler/scheduler_control.h"
#include "platform/scheduler/scheduler_event.h"
#include "sections/calendar/data/calendar_data.h"
#include "sections/calendar/taskpad/task_filter_file.h"
#include "sections/calendar/window/calendar_form.h"
#include "sections/calendar/window/filter_tasks_form.h"
#include "sections/tasks/list/task_rows.h"
#include "sections/tasks/window/task_delete.h"
#include "sections/tasks/window/task_list_delegate.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>

// Fills and runs the task list beside the calendar. FillTaskPad is the centre: it gathers the
// resource, the navigator's days, the filter, the folder and the ticks into query options, reads
// the rows, loads them into the model and sorts them; the delegate then paints what the model
// answers. Commands work on the focused or selected rows through the data module's task table,
// then repaint or refill. FTaskPadTaskId carries the focused task between focus changes and
// commands and counts only while FQueryOpen is set. The view's and the scheduler's viewports are
// watched through one event filter, for the balloon and for drops.
std::function<bool(TFilterTasks&)> TCalendarTaskPad::FilterDialogPresenter;

namespace {

// The form's RecordTabsTag must have this value before the pad reads anything; under another tab
// FillTaskPad leaves the list empty, and the navigator's changes start no fill.
constexpr int kTasksTab = 3;
// The permission number that UpdateTaskPadActions asks for before it shows and enables "Add Task".
constexpr int kAddTasks = 28;
// Applied when a folder is chosen: an eleventh entry pushes the oldest one off the end of the
// history.
constexpr int kMaxFolderEntries = 10;

// Both clNone and 0 mean that the task has no background of its own, so a stored black is not
// painted. The cast lets a negative stored value compare equal to the unsigned clNone.
bool ownBackground(int Color) { return uint32_t(Color) != clNone && Color != 0; }

// The palette's red and navy, lighter on dark palettes.
QColor overdueRed() { return ThemePalette.DarkTheme ? QColor(255, 110, 110) : QColor(Qt::red); }
QColor dueTodayNavy() { return ThemePalette.DarkTheme ? QColor(120, 150, 255) : QColor(0, 0, 128); }

// Paints the pad's cells: the task's own background, the progress bar of
// column 9, then the text over them.
class TTaskPadDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Works in two layers: first the progress bar or the task's background, then the style's own
    // item drawing for text, picture, selection and focus. The order matters, as the second layer
    // must come out on top of the first.
    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        const QRect cell = Option.rect;
        if (Index.column() == tcPercentage) {
            PaintTaskProgressBar(*Painter, cell, Index.data(kTaskPadPercentRole).toDouble());
        } else {
            const QVariant back = Index.data(Qt::BackgroundRole);
            // A selected row keeps the style's highlight instead of the task's own colour.
            if (back.isValid() && !(Option.state & QStyle::State_Selected))
                Painter->fillRect(cell, back.value<QColor>());
        }
        QStyleOptionViewItem option = Option;
        initStyleOption(&option, Index);
        // initStyleOption took the background role into the option. Left there, the style would
        // fill the cell again and cover the progress bar just painted.
        option.backgroundBrush = Qt::NoBrush;
        // The model's colour replaces the normal text colour only; selected text keeps the
        // palette's highlighted text colour, which stays readable on the highlight.
        if (!(option.state & QStyle::State_Selected))
            option.palette.setColor(QPalette::Text, Index.data(Qt::ForegroundRole).value<QColor>());
        QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &option, Painter, option.widget);
    }
};

// Empty without a data module and for ids of 0 or less, so callers can pass the "all folders"
// value -1 without a check of their own.
QString folderName(int FolderId)
{
    QString name;
    if (dm && FolderId > 0)
        dm->GetFolderName(FolderId, name);
    return name;
}

}  // namespace

// ---- The model.

TTaskPadModel::TTaskPadModel(QObject* Parent) : QAbstractTableModel(Parent) {}

// The reset makes the view drop its current row and selection, and the selection model sends no
// signal for that. Whoever loads rows must therefore reset the focused task id, as ClearTaskPad
// does. Pointers handed out by At end here too.
void TTaskPadModel::Load(std::vector<TTaskPadItem> Rows)
{
    beginResetModel();
    FRows = std::move(Rows);
    endResetModel();
}

void TTaskPadModel::Clear() { Load({}); }

// Descending order turns the comparison round instead of reversing the result, so rows that
// compare equal keep the order they had before. Sorting by one column and then another thus leaves
// the first order inside equal groups. A column outside the range changes nothing.
void TTaskPadModel::Sort(int Column, bool Ascending)
{
    if (Column < 0 || Column >= kTaskPadColumnCount)
        return;
    // The rows move but persistent indexes are not mapped to their new places, so the view's
    // current index stays at its row number and may then stand on another task. headerClicked
    // remembers the task's id for this reason.
    emit layoutAboutToBeChanged();
    // The comparison caches looked-up names in the rows, hence the casts.
    std::stable_sort(FRows.begin(), FRows.end(), [&](const TTaskPadItem& A, const TTaskPadItem& B) {
        const int order = CompareTaskPadItems(const_cast<TTaskPadItem&>(A), const_cast<TTaskPadItem&>(B), Column, FContext);
        return Ascending ? order < 0 : order > 0;
    });
    emit layoutChanged();
}

// Announces a change of the whole grid, for changes written straight into the rows or into
// HighlightOverdue. An empty list has no last row to name, hence the check.
void TTaskPadModel::Repaint()
{
    if (!FRows.empty())
        emit dataChanged(index(0, 0), index(int(FRows.size()) - 1, kTaskPadColumnCount - 1));
}

// The pointer leads into the row vector: Load ends it, and after Sort it may show another task.
// Use it at once and don't keep it.
TTaskPadItem* TTaskPadModel::At(int Row)
{
    return Row >= 0 && Row < int(FRows.size()) ? &FRows[size_t(Row)] : nullptr;
}

// The rows have no children, and the tree view asks for those of each row; without the parent
// check every row would appear to hold the whole list again.
int TTaskPadModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(FRows.size()); }

int TTaskPadModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kTaskPadColumnCount; }

QVariant TTaskPadModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(FRows.size()))
        return {};
    TTaskPadItem& item = FRows[size_t(index.row())];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return TaskPadCellText(item, column, FContext);
    case Qt::DecorationRole: {
        TVelmPngImageList* list = dm ? dm->ImageListSmall : nullptr;
        int image = TaskPadCellImage(item, column);
        // A flagged task swaps both the list and the index, so the range check below tests the
        // index against the list it belongs to.
        if (column == tcFlag && dm && item.FlagId > 0) {
            list = dm->ImageListFlagMarkers;
            image = dm->GetFlagImageIndex(item.FlagId);
        }
        // An index outside the list, or a picture that fails to load, leaves the cell without one.
        // An exception must not leave data(), which Qt calls while painting.
        if (list && image >= 0 && image < list->Count()) {
            try {
                return list->Icon(image);
            } catch (const std::exception&) {
                return {};
            }
        }
        return {};
    }
    case Qt::TextAlignmentRole:
        return int((TaskPadColumnInfo(column).RightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    case Qt::FontRole: {
        QFont font;
        // The letters become bits: 1 bold, 2 italic, 4 underline, 8 strike-out. A value of 5, for
        // instance, gives bold and underlined.
        const uint8_t style = FontStyleLettersToFlags(item.FontStyle);
        font.setBold(style & 1);
        font.setItalic(style & 2);
        font.setUnderline(style & 4);
        font.setStrikeOut(style & 8);
        return font;
    }
    case Qt::ForegroundRole: {
        // The due marks come before the task's own font colour, so with highlighting on an overdue
        // task is red whatever colour it was given. They compare with the day stored in the
        // context at the last fill.
        if (HighlightOverdue) {
            const TTaskPadDueMark mark = TaskPadDueMark(item, FContext.Today);
            if (mark == TTaskPadDueMark::Overdue)
                return overdueRed();
            if (mark == TTaskPadDueMark::Today)
                return dueTodayNavy();
        }
        // Only a plain colour with an empty top byte is taken. 0, clNone and values such as
        // 0xFF000008 fall through to the theme's window text, which keeps the text readable on
        // dark palettes.
        if (item.FontColor != 0 && uint32_t(item.FontColor) != clNone && (uint32_t(item.FontColor) & 0xFF000000u) == 0)
            return ToQColor(TColor(item.FontColor));
        return ToQColor(ThemePalette.WindowText);
    }
    case Qt::BackgroundRole:
        if (ownBackground(item.BackColor))
            return ToQColor(TColor(item.BackColor));
        return {};
    // The list shows no tooltips on its cells; ShowRowBalloon tells about the task under the
    // mouse.
    case Qt::ToolTipRole:
        return {};
    case kTaskPadPercentRole:
        return item.PercentComplete;
    case kTaskPadIdRole:
        return item.Id;
    default:
        return {};
    }
}

QVariant TTaskPadModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kTaskPadColumnCount)
        return {};
    const TTaskColumnInfo& info = TaskPadColumnInfo(section);
    switch (role) {
    // A picture column still gives its meaning through the tooltip, which is answered from the
    // hint below.
    case Qt::DisplayRole:
        // The two picture columns show their picture alone.
        return info.HeaderImage >= 0 ? QString() : QString::fromLatin1(info.Caption);
    case Qt::ToolTipRole:
        return QString::fromLatin1(info.Hint);
    case Qt::DecorationRole:
        if (info.HeaderImage >= 0 && dm && dm->ImageListSmall && info.HeaderImage < dm->ImageListSmall->Count()) {
            try {
                return dm->ImageListSmall->Icon(info.HeaderImage);
            } catch (const std::exception&) {
                return {};
            }
        }
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags TTaskPadModel::flags(const QModelIndex& index) const
{
    // Rows can be dragged out but take no drops, which matches the view's DragOnly mode.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled : Qt::NoItemFlags;
}

QStringList TTaskPadModel::mimeTypes() const { return {QLatin1String(kTaskPadMimeType)}; }

// Carries one task: the first valid index decides, and the other indexes of a selected row are
// further columns of the same task. The id travels as decimal text, 42 as "42", and eventFilter
// reads it back with toInt. Null means that no drag starts; otherwise the caller owns the object.
QMimeData* TTaskPadModel::mimeData(const QModelIndexList& indexes) const
{
    for (const QModelIndex& index : indexes)
        if (index.isValid() && index.row() < int(FRows.size())) {
            auto* mime = new QMimeData;
            mime->setData(QLatin1String(kTaskPadMimeType), QByteArray::number(FRows[size_t(index.row())].Id));
            return mime;
        }
    return nullptr;
}

// ---- The pad.

TCalendarTaskPad::TCalendarTaskPad(TCalendarForm* Form, QWidget* Parent) : QWidget(Parent), FForm(Form)
{
    setObjectName(QStringLiteral("TaskPad"));
    // The navigator's change handlers read this filter, so it holds the defaults until the first
    // fill loads the chosen one.
    FTaskFilter = TTaskFilterFile::ReadDefaults();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    TaskListToolbar = new QToolBar(QStringLiteral("Task List Toolbar"), this);
    TaskListToolbar->setObjectName(QStringLiteral("TBXToolbar20"));
    // Tag 0: the toolbar stays in its own dock, which no calendar toolbar joins.
    TaskListToolbar->setProperty("Tag", 0);
    TaskListToolbar->setMovable(false);
    TaskListToolbar->setIconSize(QSize(16, 16));
    column->addWidget(TaskListToolbar);

    vstTaskPad = new QTreeView(this);
    vstTaskPad->setObjectName(QStringLiteral("vstTaskPad"));
    vstTaskPad->setRootIsDecorated(false);
    // All rows have one height, so the view measures a single row and long lists stay quick.
    vstTaskPad->setUniformRowHeights(true);
    vstTaskPad->setAllColumnsShowFocus(true);
    vstTaskPad->setSelectionMode(QAbstractItemView::SingleSelection);
    vstTaskPad->setSelectionBehavior(QAbstractItemView::SelectRows);
    vstTaskPad->setDragEnabled(true);
    vstTaskPad->setDragDropMode(QAbstractItemView::DragOnly);
    // Without tracking, mouse moves arrive only with a button held, and the balloon would not
    // follow the pointer over the rows.
    vstTaskPad->setMouseTracking(true);
    vstTaskPad->setContextMenuPolicy(Qt::CustomContextMenu);
    Model = new TTaskPadModel(this);
    // The lookups test dm and its tables on each call rather than once here, and answer with an
    // empty name when either is absent.
    Model->Context().Lookups.TypeName = [](int Id) {
        QString name;
        if (dm && dm->TaskTypes)
            dm->GetTypeName(dm->TaskTypes.get(), Id, name, false);
        return name;
    };
    Model->Context().Lookups.CategoryName = [](int Id) {
        QString name;
        if (dm && dm->TaskCategories)
            dm->GetTypeName(dm->TaskCategories.get(), Id, name, false);
        return name;
    };
    Model->Context().Lookups.FlagName = [](int Id) {
        QString name;
        if (dm)
            dm->GetFlagName(Id, false, name);
        return name;
    };
    Model->Context().Lookups.FolderName = folderName;
    vstTaskPad->setModel(Model);
    vstTaskPad->setItemDelegate(new TTaskPadDelegate(vstTaskPad));
    QHeaderView* header = vstTaskPad->header();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setStretchLastSection(false);
    // The built-in widths and visibility; LoadSettings later replaces those for which a value is
    // stored.
    for (int n = 0; n < kTaskPadColumnCount; ++n) {
        header->resizeSection(n, TaskPadColumnInfo(n).Width);
        vstTaskPad->setColumnHidden(n, !TaskPadColumnInfo(n).Visible);
    }
    header->setSortIndicator(FSortColumn, Qt::DescendingOrder);
    connect(header, &QHeaderView::sectionClicked, this, [this](int Section) { headerClicked(Section); });
    if (dm)
        dm->AttachListHeaderMenu(vstTaskPad);
    // Must follow setModel, which gives the view a new selection model; a connection made earlier
    // would listen to the old one.
    connect(vstTaskPad->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { focusChanged(); });
    // The rights are asked again before the edit, since the connection or the permissions may have
    // changed since the row got the focus.
    connect(vstTaskPad, &QAbstractItemView::doubleClicked, this, [this] {
        if (focusedItem()) {
            UpdateTaskPadActions();
            if (actEditTask->isEnabled())
                actEditTaskExecute();
        }
    });
    connect(vstTaskPad, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
        // A right click selects the row under it.
        const QModelIndex index = vstTaskPad->indexAt(At);
        if (index.isValid())
            vstTaskPad->setCurrentIndex(index);
        // The actions are brought up to date after the row change, so that the menu offers the
        // commands for the row just clicked.
        UpdateTaskPadActions();
        pmTaskPad->popup(vstTaskPad->viewport()->mapToGlobal(At));
    });
    // Mouse events go to the viewport and not to the view itself, so the balloon's moves and
    // leaves are caught there.
    vstTaskPad->viewport()->installEventFilter(this);
    column->addWidget(vstTaskPad, 1);
    // Without a connection object there is no query, and FillTaskPad then stops before it reads.
    if (dm && dm->Zentv)
        FTaskPadQuery = std::make_unique<TVelmDBQuery>(dm->Zentv.get());

    // The actions must exist before UpdateTaskPadActions, which uses each of them without a check.
    makeMenus();
    if (FForm && FForm->cxScheduler1) {
        // The scheduler's viewport has to accept drops for drag events to be sent to it at all;
        // eventFilter then picks out those that carry a task.
        FForm->cxScheduler1->viewport()->setAcceptDrops(true);
        FForm->cxScheduler1->viewport()->installEventFilter(this);
    }
    UpdateTaskPadActions();
}

// The balloon belongs to the data module and outlives the pad, so one still showing a task of this
// list is taken down here.
TCalendarTaskPad::~TCalendarTaskPad() { HideBalloon(); }

QAction* TCalendarTaskPad::makeAction(const char* Name, const QString& Caption)
{
    auto* action = new QAction(Caption, this);
    action->setObjectName(QLatin1String(Name));
    return action;
}

void TCalendarTaskPad::makeMenus()
{
    actAddTask = makeAction("actAddTask", QStringLiteral("Add Task"));
    actEditTask = makeAction("actEditTask", QStringLiteral("Edit Task"));
    actDeleteTask = makeAction("actDeleteTask", QStringLiteral("Delete Task"));
    actMarkTaskAsDone = makeAction("actMarkTaskAsDone", QStringLiteral("Mark Task as Closed"));
    actMarkTaskAsNotDone = makeAction("actMarkTaskAsNotDone", QStringLiteral("Mark Task as Open"));
    actLocateTask = makeAction("actLocateTask", QStringLiteral("Locate Task in Folders"));
    actShowTasks = makeAction("actShowTasks", QStringLiteral("Show Tasks"));
    actShowTasks->setToolTip(QStringLiteral("Task List Filter"));
    actShowAllTasks = makeAction("actShowAllTasks", QStringLiteral("All Tasks"));
    actIncludeOverdueTasks = makeAction("actIncludeOverdueTasks", QStringLiteral("Always Include Overdue Tasks"));
    actHighlightOverdueTasks = makeAction("actHighlightOverdueTasks", QStringLiteral("Highlight Overdue Tasks In Red"));
    actShowTaskBalloon = makeAction("actShowTaskBalloon", QStringLiteral("Show Task List Balloon"));
    for (QAction* tick : {actShowAllTasks, actIncludeOverdueTasks, actHighlightOverdueTasks, actShowTaskBalloon})
        tick->setCheckable(true);
    // The starting state; LoadSettings sets the tick from the form's Kept values.
    actShowTaskBalloon->setChecked(true);
    actEditTask->setShortcut(QKeySequence(Qt::Key_Return));
    actDeleteTask->setShortcut(QKeySequence::Delete);
    // Return and Delete act only while the list itself has the focus, so they stay free for the
    // scheduler and for edit fields. A widget shortcut works just on widgets the action was added
    // to, hence addAction on the list.
    for (QAction* keyed : {actEditTask, actDeleteTask}) {
        keyed->setShortcutContext(Qt::WidgetShortcut);
        vstTaskPad->addAction(keyed);
    }

    connect(actAddTask, &QAction::triggered, this, [] {
        if (!dm)
            return;
        // The data module's own add action does the work. Its enabled state is refreshed first, so
        // the check below doesn't go by an old one.
        dm->UpdateActions();
        if (QAction* add = dm->Action(QStringLiteral("actAddNewTask")); add && add->isEnabled())
            add->trigger();
    });
    connect(actEditTask, &QAction::triggered, this, [this] { actEditTaskExecute(); });
    connect(actDeleteTask, &QAction::triggered, this, [this] { actDeleteTaskExecute(); });
    connect(actMarkTaskAsDone, &QAction::triggered, this, [this] { MarkSelectedTasks(tckMarkAsClosed); });
    connect(actMarkTaskAsNotDone, &QAction::triggered, this, [this] { MarkSelectedTasks(tckMarkAsOpen); });
    connect(actLocateTask, &QAction::triggered, this, [this] { actLocateTaskExecute(); });
    connect(actShowTasks, &QAction::triggered, this, [this] { actShowTasksExecute(); });
    connect(actShowAllTasks, &QAction::triggered, this, [this] {
        FSelectedFilter = 0;
        // A click on the ticked action would untick it. The tick is put back, so a second click
        // refills the list and leaves the mode on; choosing a filter turns it off. setChecked
        // sends no triggered signal, so this does not run again.
        actShowAllTasks->setChecked(true);
        FillTaskPad();
    });
    // This tick changes which tasks are read and needs a new fill, while the highlight below
    // changes colours alone and needs only a repaint.
    connect(actIncludeOverdueTasks, &QAction::triggered, this, [this] { FillTaskPad(); });
    connect(actHighlightOverdueTasks, &QAction::triggered, this, [this] {
        Model->HighlightOverdue = actHighlightOverdueTasks->isChecked();
        Model->Repaint();
    });
    connect(actShowTaskBalloon, &QAction::triggered, this, [this] {
        // The tick is kept with the form's values, from which LoadSettings takes it back;
        // SaveSettings does not write it.
        if (FForm)
            FForm->Kept.ShowTaskBalloon = actShowTaskBalloon->isChecked();
        HideBalloon();
    });

    // "Show Tasks": the button runs the dialog, its arrow opens the filters.
    ShowTasksMenu = new QMenu(QStringLiteral("Show Tasks"), this);
    ShowTasksMenu->setObjectName(QStringLiteral("SpTBXSubmenuItem20"));
    // The menu is built anew at each opening, so filters added or renamed since the last time show
    // up.
    connect(ShowTasksMenu, &QMenu::aboutToShow, this, [this] { BuildShowTasksMenu(); });
    ShowTasksButton = new QToolButton(TaskListToolbar);
    ShowTasksButton->setObjectName(QStringLiteral("btnShowTasks"));
    // As default action it gives the button its text and hint, so setShowTasksCaption changes the
    // button through the action.
    ShowTasksButton->setDefaultAction(actShowTasks);
    ShowTasksButton->setMenu(ShowTasksMenu);
    ShowTasksButton->setPopupMode(QToolButton::MenuButtonPopup);
    FolderMenu = new QMenu(QStringLiteral("Folder..."), this);
    FolderMenu->setObjectName(QStringLiteral("TaskPadFolderMenu"));
    connect(FolderMenu, &QMenu::aboutToShow, this, [this] { BuildFolderMenu(); });
    FolderButton = new QToolButton(TaskListToolbar);
    FolderButton->setObjectName(QStringLiteral("btnTaskPadFolder"));
    FolderButton->setText(QStringLiteral("Folder..."));
    FolderButton->setToolTip(QStringLiteral("Choose and Select a Task Folder..."));
    FolderButton->setMenu(FolderMenu);
    FolderButton->setPopupMode(QToolButton::MenuButtonPopup);
    connect(FolderButton, &QToolButton::clicked, this, [this] { ChooseTaskPadFolder(); });

    TaskListToolbar->addActions({actAddTask, actEditTask, actDeleteTask});
    TaskListToolbar->addSeparator();
    TaskListToolbar->addActions({actMarkTaskAsDone, actMarkTaskAsNotDone});
    TaskListToolbar->addSeparator();
    TaskListToolbar->addWidget(ShowTasksButton);
    TaskListToolbar->addWidget(FolderButton);

    auto fill = [this](QMenu* Menu) {
        Menu->addActions({actAddTask, actEditTask, actDeleteTask});
        Menu->addSeparator();
        Menu->addActions({actMarkTaskAsDone, actMarkTaskAsNotDone});
        Menu->addSeparator();
    };
    pmTaskPad = new QMenu(this);
    pmTaskPad->setObjectName(QStringLiteral("pmTaskPad"));
    fill(pmTaskPad);
    // The same menu object serves the button's arrow and this submenu, so both show the same
    // entries and the same title.
    pmTaskPad->addMenu(ShowTasksMenu);
    pmTaskPad->addSeparator();
    pmTaskPad->addAction(actLocateTask);
    pmTaskPad->addSeparator();
    // No handler is connected: choosing it just closes the menu.
    pmTaskPad->addAction(QStringLiteral("Cancel"));
    connect(pmTaskPad, &QMenu::aboutToShow, this, [this] { UpdateTaskPadActions(); });

    smTasks = new QMenu(QStringLiteral("Tas&ks"), this);
    smTasks->setObjectName(QStringLiteral("smTasks"));
    fill(smTasks);
    smTasks->addAction(actLocateTask);
    smTasks->addSeparator();
    smTasks->addActions({actShowTasks, actShowAllTasks, actIncludeOverdueTasks, actHighlightOverdueTasks});
    smTasks->addSeparator();
    smTasks->addAction(actShowTaskBalloon);
    connect(smTasks, &QMenu::aboutToShow, this, [this] { UpdateTaskPadActions(); });
    if (FForm && FForm->tbMainMenu()) {
        // The tasks menu goes in front of the tools menu when the main menu has one, and to the
        // end otherwise.
        QMenu* tools = FForm->tbMainMenu()->findChild<QMenu*>(QStringLiteral("smTools"));
        if (tools)
            FForm->tbMainMenu()->insertMenu(tools->menuAction(), smTasks);
        else
            FForm->tbMainMenu()->addMenu(smTasks);
    }
}

// ---- Rights and states.

bool TCalendarTaskPad::tasksTableActive() const { return dm && dm->TaskEvents && dm->TaskEvents->GetActive(); }

// Null when nothing has the focus. The pointer comes from At and has its short life.
TTaskPadItem* TCalendarTaskPad::focusedItem()
{
    const QModelIndex current = vstTaskPad->currentIndex();
    return current.isValid() ? Model->At(current.row()) : nullptr;
}

std::vector<int> TCalendarTaskPad::selectedIds() const
{
    std::vector<int> ids;
    // Rows without a positive id are left out, so callers get ids that can name a record.
    for (const QModelIndex& index : vstTaskPad->selectionModel()->selectedRows())
        if (TTaskPadItem* item = Model->At(index.row()); item && item->Id > 0)
            ids.push_back(item->Id);
    return ids;
}

// The one place that sets the commands' states from the connection, the rights, the focus and the
// selection. It is called after each focus change and fill and before the menus open; a change to
// one of these inputs elsewhere needs a call as well.
void TCalendarTaskPad::UpdateTaskPadActions()
{
    const bool connected = dm && dm->Connected();
    const bool add = connected && dm->HasPermission(kAddTasks);
    const bool edit = dm && dm->HasPermission(prEditTasks);
    const bool remove = dm && dm->HasPermission(prDeleteTasks);
    const bool section = dm && dm->HasPermission(prTasks);
    const bool focused = vstTaskPad->currentIndex().isValid();
    const bool selected = !selectedIds().empty();
    actAddTask->setEnabled(add);
    actAddTask->setVisible(dm && dm->HasPermission(kAddTasks));
    // Goes by the stored task id and not by the view's focus, because actEditTaskExecute opens
    // that id; it is -1 while no fill has succeeded.
    const bool editable = connected && FTaskPadTaskId >= 0 && edit;
    actEditTask->setEnabled(editable);
    actEditTask->setVisible(editable);
    actDeleteTask->setEnabled(focused && remove);
    actDeleteTask->setVisible(focused && remove);
    for (QAction* mark : {actMarkTaskAsDone, actMarkTaskAsNotDone}) {
        // Without the right to edit, the two marks disappear; with the right but no selection they
        // stay visible and greyed.
        mark->setEnabled(selected && edit);
        mark->setVisible(edit);
    }
    actLocateTask->setEnabled(focused && section);
    actLocateTask->setVisible(section);
    actShowTasks->setEnabled(section);
    actShowTasks->setVisible(section);
    ShowTasksButton->setVisible(section);
    // With "All Tasks" on, both overdue choices are greyed; otherwise the highlight also needs the
    // include tick. Greying leaves the ticks as they are, and FillTaskPad goes on reading them.
    const bool all = actShowAllTasks->isChecked();
    actIncludeOverdueTasks->setEnabled(!all);
    actHighlightOverdueTasks->setEnabled(actIncludeOverdueTasks->isChecked() && !all);
}

void TCalendarTaskPad::focusChanged()
{
    const TTaskPadItem* item = focusedItem();
    // A row counts only while the list comes from a completed fill; otherwise the id says "none"
    // and editing stays off.
    FTaskPadTaskId = FQueryOpen && item ? item->Id : -1;
    UpdateTaskPadActions();
}

// A click on the sorted column turns the direction; a click on another column keeps it. Sorted
// ascending by 2, a click on 2 gives 2 descending, and a click on 4 then gives 4 descending.
void TCalendarTaskPad::headerClicked(int Section)
{
    if (Section == FSortColumn)
        FSortAscending = !FSortAscending;
    FSortColumn = Section;
    vstTaskPad->header()->setSortIndicator(FSortColumn, FSortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
    // Taken before the sort, after which the focused row number may hold another task; FocusTask
    // then looks the same task up again.
    const int id = FTaskPadTaskId;
    Model->Sort(FSortColumn, FSortAscending);
    if (id > 0)
        FocusTask(id);
}

// ---- Filling.

QString TCalendarTaskPad::PadResourceID() const
{
    // The database's current resource goes first, then the one selected in the scheduler; empty
    // when there is neither.
    if (dm && !dm->DatabaseState.CurrentResourceID.isEmpty())
        return dm->DatabaseState.CurrentResourceID;
    return FForm && FForm->cxScheduler1 ? FForm->cxScheduler1->SelectedResourceID() : QString();
}

TTaskPadDays TCalendarTaskPad::padDays() const
{
    TTaskPadDays days;
    days.Today = Today();
    if (FForm && FForm->DateNavigator) {
        std::vector<TDateTime> selected = FForm->DateNavigator->Model().Selection();
        // Only the two ends are kept, so the days are sorted first. A selection with gaps such as
        // the 9th, 3rd and 5th gives the range from the 3rd to the 9th.
        std::sort(selected.begin(), selected.end());
        if (!selected.empty()) {
            days.HasSelection = true;
            days.FirstSelected = selected.front();
            days.LastSelected = selected.back();
        }
        days.FirstShown = FForm->DateNavigator->FirstDate();
        days.LastShown = FForm->DateNavigator->LastDate();
    }
    return days;
}

// The caption has two homes, the menu's title for the context submenu and the action's text for
// the button and the main menu; both are set here so they stay alike.
void TCalendarTaskPad::setShowTasksCaption(const QString& Caption, const QString& Hint)
{
    ShowTasksMenu->setTitle(Caption);
    ShowTasksMenu->setToolTip(Hint);
    actShowTasks->setText(Caption);
    actShowTasks->setToolTip(Hint);
}

void TCalendarTaskPad::ClearTaskPad()
{
    Model->Clear();
    // Done by hand, as the model's reset sends no focus change that would clear the id.
    FTaskPadTaskId = -1;
    HideBalloon();
}

void TCalendarTaskPad::LoadTaskPadFilter(const QString& ResourceID)
{
    // The defaults are set first, so an empty resource, filter number 0 and a failed read all end
    // with them and never with the filter of the resource before.
    FTaskFilter = TTaskFilterFile::ReadDefaults();
    if (ResourceID.isEmpty())
        return;
    try {
        TTaskFilterFile file;
        // The number is taken from the file at each filtered fill. A newly chosen filter must
        // therefore be saved before FillTaskPad runs, or the old number comes back.
        FSelectedFilter = file.SelectedFilter(ResourceID);
        if (FSelectedFilter > 0)
            FTaskFilter = file.ReadFilter(FSelectedFilter, ResourceID);
    } catch (const std::exception& error) {
        // An unreadable file reads as empty: every default.
        qWarning("The task filters could not be read: %s", error.what());
    }
}

// Reads the list anew from the current state. It clears first, so each early return leaves an
// empty list, no focused task and a closed query rather than rows of an earlier resource or tab.
// The focus is not restored afterwards.
void TCalendarTaskPad::FillTaskPad()
{
    ClearTaskPad();
    FQueryOpen = false;
    if (!FForm || FForm->RecordTabsTag != kTasksTab || !dm || !dm->Connected() || !FTaskPadQuery)
        return;
    const QString resource = PadResourceID();
    // A database without calendar resources keeps its tasks without one.
    const bool withoutResource = resource.isEmpty() && dm->CalendarResources.empty();
    // With calendar resources present but none chosen, it isn't known whose tasks to show, so the
    // list stays empty.
    if (resource.isEmpty() && !withoutResource)
        return;
    TTaskPadQueryOptions options;
    options.ResourceID = resource;
    options.WithoutResource = withoutResource;
    options.AllTasks = actShowAllTasks->isChecked();
    options.IncludeOverdue = actIncludeOverdueTasks->isChecked();
    options.Folder = FTaskPadFolder;
    options.Days = padDays();
    if (options.AllTasks) {
        // With all tasks asked for, no filter is loaded and the options keep their initial one;
        // the caption goes back to the plain text.
        setShowTasksCaption(QStringLiteral("Show Tasks"), QStringLiteral("Task List Filter"));
    } else {
        LoadTaskPadFilter(resource);
        setShowTasksCaption(TaskPadFilterCaption(FTaskFilter.Name), FTaskFilter.Name);
        options.Filter = FTaskFilter;
    }
    LastStatement = BuildTaskPadStatement(options);
    ++Fills;
    // The last argument turns a resource id into its caption; an id unknown to the data module
    // gives an empty text.
    const TTaskPadRead read = ReadTaskPad(*dm->Zentv, *FTaskPadQuery, LastStatement, options, [](const QString& Id) {
        const Tdm::TdvResData* data = dm ? dm->FindResourceData(Id) : nullptr;
        return data ? data->Caption : QString();
    });
    // A read error is logged and the fill goes on, so the rows read before it are still shown.
    LastError = read.Error;
    if (!read.Error.isEmpty())
        qWarning("The task pad stopped reading: %s", qPrintable(read.Error));
    // Set before the rows come in, because focusChanged takes a task's id only while this is true.
    FQueryOpen = true;
    // The day and the highlight are in place before Load, so the first painting already compares
    // due dates with today.
    Model->Context().Today = Today();
    Model->HighlightOverdue = actHighlightOverdueTasks->isChecked();
    Model->Load(read.Rows);
    Model->Sort(FSortColumn, FSortAscending);
    UpdateTaskPadActions();
}

// Writes the new values into the listed row without a new read. The row is neither moved nor
// checked against the filter, so it keeps its place until the next sort or fill. A task that isn't
// listed changes nothing.
void TCalendarTaskPad::UpdateTaskPadItem(int TaskId, const QString& Subject, TDateTime StartDate, TDateTime DueDate)
{
    for (TTaskPadItem& item : Model->Rows())
        if (item.Id == TaskId) {
            item.Subject = Subject;
            item.StartDate = StartDate;
            item.DueDate = DueDate;
            return;
        }
}

// True when the data module finds the task among the listed rows, false for one that the filter or
// folder leaves out.
bool TCalendarTaskPad::FocusTask(int TaskId)
{
    return dm && dm->LocateTaskNode(vstTaskPad, TaskId).isValid();
}

void TCalendarTaskPad::DateNavigatorPeriodChanged()
{
    const TTaskFilterProps& f = FTaskFilter;
    // A date condition of kind 2 depends on the days the navigator shows. One such condition among
    // the seven is enough for a new fill; without one, or with all tasks shown, turning the month
    // can't change the list and no query is run.
    const int kinds[] = {f.DueDate, f.StartDate, f.CompletedDate, f.ReviewDate, f.CustomDate, f.LastActivityDate, f.ReminderDate};
    if (!actShowAllTasks->isChecked() && std::find(std::begin(kinds), std::end(kinds), 2) != std::end(kinds) &&
        FForm && FForm->RecordTabsTag == kTasksTab)
        FillTaskPad();
}

void TCalendarTaskPad::DateNavigatorSelectionChanged()
{
    const TTaskFilterProps& f = FTaskFilter;
    // Kind 1 is the counterpart for the navigator's selected days, so clicking a day refills only
    // when the filter in use looks at the selection.
    const int kinds[] = {f.DueDate, f.StartDate, f.CompletedDate, f.ReviewDate, f.CustomDate, f.LastActivityDate, f.ReminderDate};
    if (!actShowAllTasks->isChecked() && std::find(std::begin(kinds), std::end(kinds), 1) != std::end(kinds) &&
        FForm && FForm->RecordTabsTag == kTasksTab)
        FillTaskPad();
}

// Gives the list as text the way it looks: the columns in their order on screen, after any moving,
// with hidden ones left out and the cells joined by " | ".
QStringList TCalendarTaskPad::ListedRows()
{
    QStringList lines;
    QHeaderView* header = vstTaskPad->header();
    for (int row = 0; row < Model->rowCount(); ++row) {
        QStringList cells;
        for (int visual = 0; visual < header->count(); ++visual) {
            const int column = header->logicalIndex(visual);
            if (!vstTaskPad->isColumnHidden(column))
                cells.append(Model->index(row, column).data().toString());
        }
        lines.append(cells.join(QStringLiteral(" | ")));
    }
    return lines;
}

// ---- The task commands.

void TCalendarTaskPad::MarkSelectedTasks(int Operation)
{
    // Other task operations are refused here, since the row update below fits just these two.
    if ((Operation != tckMarkAsClosed && Operation != tckMarkAsOpen) || !focusedItem() || !tasksTableActive())
        return;
    try {
        for (const QModelIndex& index : vstTaskPad->selectionModel()->selectedRows()) {
            TTaskPadItem* item = Model->At(index.row());
            if (!item || item->Id <= 0)
                continue;
            TTaskProgress written;
            // A row whose write fails keeps its old values, so the list goes on showing what the
            // table holds.
            if (!WriteTaskProgress(*dm->TaskEvents, item->Id, Operation, dm->Options.TaskAutoClosedOnComplete,
                                   Today(), written))
                continue;
            // The written values are copied into the row in place of a new fill. The task keeps
            // its row and selection, even when the filter would now leave it out.
            item->Done = written.Done;
            item->Status = written.Status;
            item->PercentComplete = written.PercentComplete;
            item->CompletedDate = written.CompletedDate;
        }
    } catch (const std::exception& error) {
        // An error ends the loop, but tasks written before it stay changed. The repaint and the
        // scheduler's reload below therefore run in this case too.
        DynaMessOK(mkError, QString::fromLocal8Bit(error.what()));
    }
    Model->Repaint();
    // The tasks the calendar overlays follow the change.
    dm->LoadTasksIntoScheduler();
}

void TCalendarTaskPad::actEditTaskExecute()
{
    if (!dm || !dm->Connected() || FTaskPadTaskId < 0 || !dm->SignedIn())
        return;
    // The data module's edit tells a missing row, raises an open editor of
    // the task or opens a new one.
    dm->EditItem(Tdm::TEditCommand::Task, FTaskPadTaskId);
}

void TCalendarTaskPad::actDeleteTaskExecute()
{
    // The focus and an open task table are both needed; the ids deleted below come from the
    // selection.
    if (!focusedItem() || !tasksTableActive())
        return;
    // The same option is handed to the question in ClearFolderHistory, so the two confirmations
    // share one setting. Any answer but the first button keeps the tasks.
    if (DynaMessCustom2DontShow(dm->Options.ConfirmDeleteItem, mkConfirmation,
                                QStringLiteral("Are you sure you want to delete the selected tasks?"), QString(),
                                QStringLiteral("&Delete"), QStringLiteral("Do &Not Delete")) != mrYesSlot)
        return;
    DeleteTasksWithTheirLinks(selectedIds());
    // The id is dropped at once, so that nothing run by the calls below can act on a task that is
    // gone.
    FTaskPadTaskId = -1;
    dm->RemoveDeletedReminders();
    dm->LoadTasksIntoScheduler();
    // The deleted tasks leave the list at once.
    FillTaskPad();
}

void TCalendarTaskPad::actLocateTaskExecute()
{
    TTaskPadItem* item = focusedItem();
    if (!item || item->Id <= 0 || !tasksTableActive())
        return;
    TVelmDBTable& tasks = *dm->TaskEvents;
    // Locate does two jobs: it tells whether the task still exists and puts the table on its
    // record, from which the folder is read below. The list itself may be older than the table.
    if (!tasks.Locate("id", TVariant::FromInteger(item->Id))) {
        DynaMessOK(mkError, QStringLiteral("Unable to locate this Task record because it no longer exists in the database."));
        return;
    }
    // The link names the folder first and the task second, so task 345 in folder 12 ends in
    // 12/345.
    dm->OpenLink(QStringLiteral("task://%1/%2").arg(tasks.GetAsInteger("FolderId")).arg(item->Id), true,
                 TLinkSource::Program);
}

// ---- The filters.

void TCalendarTaskPad::BuildShowTasksMenu()
{
    QMenu* menu = ShowTasksMenu;
    // Deletes the entries made for the last opening. The shared actions belong to the pad and are
    // only taken out of the menu, to be added again below.
    menu->clear();
    // Comes before the first entry, which copies its enabled state from actShowTasks.
    UpdateTaskPadActions();
    QAction* edit = menu->addAction(QStringLiteral("Edit or Create New Filters..."));
    edit->setEnabled(actShowTasks->isEnabled());
    connect(edit, &QAction::triggered, this, [this] { actShowTasksExecute(); });
    menu->addSeparator();
    menu->addAction(actShowAllTasks);
    // The filters of the current resource, when it is a calendar resource.
    const QString resource = dm ? dm->DatabaseState.CurrentResourceID : QString();
    // A filled resource implies a data module, so dm needs no further test here.
    if (!resource.isEmpty() && dm->FindResourceData(resource)) {
        try {
            TTaskFilterFile file;
            for (const TTaskFilterEntry& entry : file.ListFilters(resource)) {
                QAction* item = menu->addAction(entry.Name);
                item->setCheckable(true);
                // While all tasks are shown no filter is ticked, even if its number is still
                // remembered.
                item->setChecked(entry.Number == FSelectedFilter && !actShowAllTasks->isChecked());
                item->setData(entry.Number);
                const int number = entry.Number;
                connect(item, &QAction::triggered, this, [this, number] { SelectFilter(number); });
            }
        } catch (const std::exception& error) {
            qWarning("The task filters could not be read: %s", error.what());
        }
    }
    menu->addSeparator();
    menu->addActions({actIncludeOverdueTasks, actHighlightOverdueTasks});
    menu->addSeparator();
    menu->addAction(QStringLiteral("&Cancel"));
}

// Number 0 is allowed and stands for the default filter, as LoadTaskPadFilter reads a stored one
// only above 0. Numbers outside the range change nothing.
void TCalendarTaskPad::SelectFilter(int Number)
{
    if (Number < 0 || Number > kMaxTaskFilterNumber)
        return;
    // With this tick left on, FillTaskPad would pass over the filter.
    actShowAllTasks->setChecked(false);
    FSelectedFilter = Number;
    const QString resource = dm ? dm->DatabaseState.CurrentResourceID : QString();
    if (!resource.isEmpty()) {
        try {
            // Saved before the fill, which reads the selected number back from the file.
            TTaskFilterFile().SetSelectedFilter(resource, Number);
        } catch (const std::exception& error) {
            DynaMessOK(mkError, QString::fromLocal8Bit(error.what()));
        }
    }
    FillTaskPad();
}

void TCalendarTaskPad::actShowTasksExecute()
{
    if (!dm || !dm->Connected() || !dm->SignedIn())
        return;
    const QString resource = dm->DatabaseState.CurrentResourceID;
    TFilterTasks dialog(FForm);
    // The dialog's inputs are set before FormShow, which is called here by hand ahead of showing
    // the window.
    dialog.SelectedFilter = FSelectedFilter;
    dialog.ResourceID = resource;
    dialog.ShowListFilters = true;
    dialog.AllResources = false;
    dialog.FormShow();
    // When a presenter is set, it stands in for the modal window and its result counts as the
    // user's answer. It gets the prepared dialog and can set SelectedFilter on it.
    const bool accepted = FilterDialogPresenter ? FilterDialogPresenter(dialog) : dialog.exec() == QDialog::Accepted;
    // The window's place is saved after a cancel as well.
    dialog.SavePlacement();
    if (!accepted)
        return;
    FSelectedFilter = dialog.SelectedFilter;
    if (!resource.isEmpty()) {
        try {
            TTaskFilterFile().SetSelectedFilter(resource, FSelectedFilter);
        } catch (const std::exception& error) {
            DynaMessOK(mkError, QString::fromLocal8Bit(error.what()));
        }
    }
    // A chosen filter ends the "All Tasks" mode; number 0 leaves the tick as it was.
    if (FSelectedFilter > 0)
        actShowAllTasks->setChecked(false);
    FillTaskPad();
}

// ---- The folder menu.

void TCalendarTaskPad::BuildFolderMenu()
{
    QMenu* menu = FolderMenu;
    menu->clear();
    connect(menu->addAction(QStringLiteral("Choose and Select a Task Folder...")), &QAction::triggered, this,
            [this] { ChooseTaskPadFolder(); });
    QAction* all = menu->addAction(QStringLiteral("All Folders"));
    all->setCheckable(true);
    all->setChecked(FTaskPadFolder < 0);
    connect(all, &QAction::triggered, this, [this] { SetTaskPadFolder(-1); });
    menu->addSeparator();
    for (const QString& entry : FoldersMRU) {
        // An entry holds the id, a backslash and the name: 17\Home shows as "Home". Without a
        // backslash the search gives -1, the cut starts at 0 and the whole text is shown.
        QAction* item = menu->addAction(entry.mid(entry.indexOf(QLatin1Char('\\')) + 1));
        item->setCheckable(true);
        // The tick goes by the id alone. The second test keeps all entries unticked while "All
        // Folders" is in force.
        item->setChecked(entry.section(QLatin1Char('\\'), 0, 0).toInt() == FTaskPadFolder && FTaskPadFolder >= 0);
        // The entry is copied into the handler, because choosing a folder or clearing the history
        // changes the list it came from.
        connect(item, &QAction::triggered, this, [this, entry] { TaskPadFoldersMRUClick(entry); });
    }
    if (!FoldersMRU.isEmpty())
        menu->addSeparator();
    QAction* clear = menu->addAction(QStringLiteral("Clear History of Folders"));
    clear->setEnabled(!FoldersMRU.isEmpty());
    connect(clear, &QAction::triggered, this, [this] { ClearFolderHistory(); });
}

void TCalendarTaskPad::ChooseTaskPadFolder()
{
    if (!dm || !dm->Connected())
        return;
    const int chosen = dm->ChooseFolder(TFolderType(300), FTaskPadFolder, TFolderType(301));
    // A negative answer means that no folder was chosen; folder, history and list stay as they
    // are.
    if (chosen < 0)
        return;
    const QString entry = QString::number(chosen) + QLatin1Char('\\') + folderName(chosen);
    // Removing the entry before putting it in front moves a known folder to the top without
    // listing it twice.
    FoldersMRU.removeAll(entry);
    FoldersMRU.prepend(entry);
    while (FoldersMRU.size() > kMaxFolderEntries)
        FoldersMRU.removeLast();
    SetTaskPadFolder(chosen);
}

void TCalendarTaskPad::SetTaskPadFolder(int FolderId)
{
    // Any negative id becomes -1, the single value for "all folders" that the menu and the saved
    // settings use.
    FTaskPadFolder = FolderId < 0 ? -1 : FolderId;
    FolderButton->setText(FTaskPadFolder < 0 ? QStringLiteral("Folder...") : folderName(FTaskPadFolder) + QStringLiteral("..."));
    FillTaskPad();
}

void TCalendarTaskPad::ClearFolderHistory()
{
    if (!dm)
        return;
    // Clears the history only; the folder in use and the listed tasks stay.
    if (DynaMessCustom2DontShow(dm->Options.ConfirmDeleteItem, mkConfirmation,
                                QStringLiteral("Are you sure you want to clear the history of folders?"), QString(),
                                QStringLiteral("&Clear History"), QStringLiteral("Do &Not Clear")) == mrYesSlot)
        FoldersMRU.clear();
}

void TCalendarTaskPad::TaskPadFoldersMRUClick(const QString& Entry)
{
    bool ok = false;
    // Takes the number before the backslash, 17 from 17\Home. A text that doesn't begin with a
    // number there selects all folders.
    const int id = Entry.section(QLatin1Char('\\'), 0, 0).toInt(&ok);
    SetTaskPadFolder(ok ? id : -1);
}

// ---- The balloon.

void TCalendarTaskPad::HideBalloon()
{
    if (!dm)
        return;
    // The key names the task whose balloon is up. It is cleared before hiding, so the next move
    // over the same row shows the balloon again; with no key there is nothing to do, which keeps
    // repeated calls cheap.
    if (!dm->BalloonItemKey.isEmpty()) {
        dm->BalloonItemKey.clear();
        if (TBalloon* balloon = dm->Balloon())
            balloon->HideBalloon();
    }
}

// Called for each mouse move over the list. Switched off, over empty space or over a row without a
// task it hides the balloon; otherwise it shows the one for the row under the point, given in
// viewport coordinates.
void TCalendarTaskPad::ShowRowBalloon(const QPoint& ListPoint)
{
    if (!dm)
        return;
    if (!actShowTaskBalloon->isChecked()) {
        HideBalloon();
        return;
    }
    const QModelIndex index = vstTaskPad->indexAt(ListPoint);
    TTaskPadItem* item = index.isValid() ? Model->At(index.row()) : nullptr;
    if (!item || item->Id <= 0) {
        HideBalloon();
        return;
    }
    const QString key = QString::number(item->Id);
    // Moving within the same row ends here, so the notes are read from the table once per row and
    // not at each move.
    if (key == dm->BalloonItemKey)
        return;
    dm->BalloonItemKey = key;
    QString notes;
    // The notes are not part of the listed row. If the table is closed or the task is gone, the
    // balloon appears without them.
    if (tasksTableActive() && dm->TaskEvents->Locate("id", TVariant::FromInteger(item->Id)))
        notes = dm->TaskEvents->GetWideMemo("Notes");
    const TTaskPadBalloon text = TaskPadBalloonText(*item, notes, Today());
    LastBalloonTitle = text.Title;
    LastBalloonText = text.Text;
    TBalloon* balloon = dm->Balloon();
    if (!balloon)
        return;
    const QRect row = vstTaskPad->visualRect(index);
    // Points at the list's left edge, at half the row's height.
    const QPoint at = vstTaskPad->viewport()->mapToGlobal(QPoint(0, row.center().y()));
    // With less room left of the list than the balloon is wide, the other placement is used: an
    // edge at 200 with a balloon of 300 gives 1, an edge at 500 gives 0.
    const int placement = at.x() < balloon->width() ? 1 : 0;
    balloon->ShowBalloon(at.x(), at.y(), text.Title, text.Text, 0, 30, placement);
}

// ---- The drop on the scheduler and the list's mouse.

bool TCalendarTaskPad::DropTaskOnScheduler(int TaskId, const QPoint& ViewportPoint)
{
    if (!FForm || !dm || !dm->Connected() || TaskId <= 0 || !tasksTableActive())
        return false;
    TSchedulerControl* scheduler = FForm->cxScheduler1;
    const THitInfo hit = scheduler->HitTest(ViewportPoint);
    if (hit.Part == THitPart::None)
        return false;
    // A task gone meanwhile makes nothing.
    if (!dm->TaskEvents->Locate("id", TVariant::FromInteger(TaskId)))
        return false;
    // Copied now, since the event dialog may move the shared task table to another record.
    const QString subject = dm->TaskEvents->GetAsWideString("Subject");
    // Date-times count days, so a value above 1 carries a date as well as a time and is used as it
    // is; a smaller one has no date, and the day that was hit takes its place.
    const TDateTime start = hit.Time > 1 ? hit.Time : hit.Day;
    // 1/48 of a day is half an hour, so a drop at 10:00 selects 10:00 to 10:30 for the new
    // appointment.
    scheduler->SetSelection(start, start + 1.0 / 48, false);
    if (!hit.ResourceID.isEmpty())
        scheduler->SetSelectedResourceID(hit.ResourceID);
    // The new event takes the task's subject before the window's
    // before-editing gate (which asks "Add Appointments" for it) and the
    // event dialog see it.
    auto gate = scheduler->OnBeforeEditing;
    // Puts the window's gate back on every way out, an exception included. The replacement below
    // refers to local variables of this call and must not stay on the control after it.
    struct TRestore {
        TSchedulerControl* Control;
        std::function<bool(TSchedulerEvent&, bool)> Gate;
        ~TRestore() { Control->OnBeforeEditing = Gate; }
    } restore{scheduler, gate};
    scheduler->OnBeforeEditing = [&](TSchedulerEvent& Event, bool InPlace) {
        Event.NewData().Caption = subject;
        // The window's own gate still decides whether the event may be edited; without one it is
        // allowed.
        return !gate || gate(Event, InPlace);
    };
    return scheduler->CreateEventViaDialog(false);
}

// Cuts the ties to the form, for when the form goes before the pad. From then on the checks of
// FForm apply: fills leave the list empty and drops make nothing.
void TCalendarTaskPad::DetachForm()
{
    if (FForm && FForm->cxScheduler1)
        FForm->cxScheduler1->viewport()->removeEventFilter(this);
    FForm = nullptr;
}

bool TCalendarTaskPad::eventFilter(QObject* Watched, QEvent* Event)
{
    if (FForm && FForm->cxScheduler1 && Watched == FForm->cxScheduler1->viewport()) {
        // Both events have to be accepted, or Qt shows the drag as refused and sends no drop. The
        // enter event derives from the move event, so one cast fits both.
        if (Event->type() == QEvent::DragEnter || Event->type() == QEvent::DragMove) {
            auto* drag = static_cast<QDragMoveEvent*>(Event);
            if (drag->mimeData()->hasFormat(QLatin1String(kTaskPadMimeType))) {
                drag->acceptProposedAction();
                // Drags that carry a task are kept from the scheduler; other drags and all other
                // events pass on to it.
                return true;
            }
        } else if (Event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(Event);
            if (drop->mimeData()->hasFormat(QLatin1String(kTaskPadMimeType))) {
                drop->acceptProposedAction();
                // Text that isn't a number reads as 0, which DropTaskOnScheduler turns down.
                const int id = drop->mimeData()->data(QLatin1String(kTaskPadMimeType)).toInt();
                DropTaskOnScheduler(id, drop->position().toPoint());
                // The drop is used up even when it made no appointment, so the scheduler doesn't
                // handle it a second time.
                return true;
            }
        }
        return false;
    }
    if (Watched == vstTaskPad->viewport()) {
        // The mouse is only watched: the event goes on, so selecting and dragging in the list work
        // as usual.
        if (Event->type() == QEvent::MouseMove)
            ShowRowBalloon(static_cast<QMouseEvent*>(Event)->position().toPoint());
        else if (Event->type() == QEvent::Leave)
            HideBalloon();
    }
    return QWidget::eventFilter(Watched, Event);
}

// ---- Settings.

void TCalendarTaskPad::LoadSettings(TvelmRegistry& Registry)
{
    auto has = [&Registry](const QString& Name) { return Registry.ValueExists(Name); };
    // A missing value leaves the tick as it is. setChecked sends no triggered signal, so restoring
    // the ticks starts no fill; the restored state shows at the next one.
    for (const auto& [key, action] : {std::pair{"ShowAllTasks.checked", actShowAllTasks},
                                      std::pair{"tbiIncludeOverdueTasks.checked", actIncludeOverdueTasks},
                                      std::pair{"tbiHighlightOverdueTasks.checked", actHighlightOverdueTasks}})
        if (has(QLatin1String(key)))
            action->setChecked(Registry.ReadBool(QLatin1String(key)));
    if (FForm)
        actShowTaskBalloon->setChecked(FForm->Kept.ShowTaskBalloon);
    if (has(QStringLiteral("TaskPadFolder")))
        FTaskPadFolder = std::max(-1, Registry.ReadInteger(QStringLiteral("TaskPadFolder")));
    FoldersMRU.clear();
    const int count = has(QStringLiteral("TaskPadFoldersMRU.Count")) ? Registry.ReadInteger(QStringLiteral("TaskPadFoldersMRU.Count")) : 0;
    // Read from the last to the first and each put in front, which gives the saved order back: 2,
    // 1, 0 becomes 0, 1, 2. Missing or blank entries are skipped, and a count of 0 or less reads
    // none.
    for (int n = count - 1; n >= 0; --n) {
        const QString key = QStringLiteral("TaskPadFoldersMRU.%1").arg(n);
        const QString entry = has(key) ? Registry.ReadString(key).trimmed() : QString();
        if (!entry.isEmpty())
            FoldersMRU.prepend(entry);
    }
    QHeaderView* header = vstTaskPad->header();
    // Clamped to the existing columns, as the model would ignore a sort by any other.
    if (has(QStringLiteral("TaskPad.Header.SortColumn")))
        FSortColumn = std::clamp(Registry.ReadInteger(QStringLiteral("TaskPad.Header.SortColumn")), 0, kTaskPadColumnCount - 1);
    // Stored as 0 for ascending; any other number reads as descending. SaveSettings writes 0 or 1.
    if (has(QStringLiteral("TaskPad.Header.SortDirection")))
        FSortAscending = Registry.ReadInteger(QStringLiteral("TaskPad.Header.SortDirection")) == 0;
    std::vector<std::pair<int, int>> positions;
    for (int n = 0; n < kTaskPadColumnCount; ++n) {
        const QString suffix = QString::number(n);
        // At least 8 pixels, so that a shown column can still be seen and dragged wider.
        if (has(QStringLiteral("TaskPad.ListViewColWid.") + suffix))
            header->resizeSection(n, std::max(8, Registry.ReadInteger(QStringLiteral("TaskPad.ListViewColWid.") + suffix)));
        if (has(QStringLiteral("TaskPad.ListViewColVis.") + suffix))
            vstTaskPad->setColumnHidden(n, !Registry.ReadBool(QStringLiteral("TaskPad.ListViewColVis.") + suffix));
        if (has(QStringLiteral("TaskPad.ListViewColPos.") + suffix))
            positions.emplace_back(Registry.ReadInteger(QStringLiteral("TaskPad.ListViewColPos.") + suffix), n);
    }
    // Moving a column shifts those between its old and new place, so they are placed from left to
    // right and the finished ones stay put. With A stored at 2, B at 0 and C at 1, B goes first,
    // then C, then A.
    std::sort(positions.begin(), positions.end());
    for (const auto& [position, column] : positions)
        if (position >= 0 && position < header->count())
            header->moveSection(header->visualIndex(column), position);
    header->setSortIndicator(FSortColumn, FSortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
    Model->HighlightOverdue = actHighlightOverdueTasks->isChecked();
    UpdateTaskPadActions();
}

// Writes the names and forms that LoadSettings reads; a change to one needs the same change in the
// other.
void TCalendarTaskPad::SaveSettings(TvelmRegistry& Registry)
{
    Registry.WriteBool(QStringLiteral("ShowAllTasks.checked"), actShowAllTasks->isChecked());
    Registry.WriteBool(QStringLiteral("tbiIncludeOverdueTasks.checked"), actIncludeOverdueTasks->isChecked());
    Registry.WriteBool(QStringLiteral("tbiHighlightOverdueTasks.checked"), actHighlightOverdueTasks->isChecked());
    Registry.WriteInteger(QStringLiteral("TaskPadFolder"), FTaskPadFolder);
    // Loading goes by this count, so entries left over from a longer history are not read again.
    Registry.WriteInteger(QStringLiteral("TaskPadFoldersMRU.Count"), int(FoldersMRU.size()));
    for (int n = 0; n < FoldersMRU.size(); ++n)
        Registry.WriteString(QStringLiteral("TaskPadFoldersMRU.%1").arg(n), FoldersMRU[n]);
    Registry.WriteInteger(QStringLiteral("TaskPad.Header.SortColumn"), FSortColumn);
    Registry.WriteInteger(QStringLiteral("TaskPad.Header.SortDirection"), FSortAscending ? 0 : 1);
    QHeaderView* header = vstTaskPad->header();
    for (int n = 0; n < kTaskPadColumnCount; ++n) {
        const QString suffix = QString::number(n);
        Registry.WriteInteger(QStringLiteral("TaskPad.ListViewColWid.") + suffix, header->sectionSize(n));
        // The place on screen, not the column's own number; LoadSettings hands it to moveSection
        // as the target.
        Registry.WriteInteger(QStringLiteral("TaskPad.ListViewColPos.") + suffix, header->visualIndex(n));
        Registry.WriteBool(QStringLiteral("TaskPad.ListViewColVis.") + suffix, !vstTaskPad->isColumnHidden(n));
    }
}
