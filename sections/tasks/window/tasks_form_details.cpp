// The tasks window's details pane: the focused task's preview card (the
// program folder's template filled by TTaskPreviewCard and imported into a
// read-only view whose links open through the data module), its comments in
// the embedded note editor, written back to Notes, and the count of its
// links on the third tab. Also the print previews of the selected tasks'
// cards or comments, one task per page. The row change of the list runs
// through vstTasksListChange; closing the window offers unsaved comments
// (FormCloseQuery in tasks_form.cpp).
#include "sections/tasks/window/tasks_form.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/item_comments.h"
#include "app/links/link_types.h"
#include "data/front/velm_db_table.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/controls/tabset/tabset.h"
#include "base/datetime/datetime.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/winutils/desktop_checks.h"
#include "platform/richtext/htmlimport/html_import.h"
#include "sections/finance/frame/preview_card.h"
#include "sections/finance/frame/record_card_view.h"
#include "sections/notes/editor/note_edit_form.h"
#include "sections/tasks/details/task_preview_card.h"
#include "sections/tasks/list/task_rows.h"
#include "sections/tasks/window/task_list_model.h"
#include "sections/tasks/window/task_window_action.h"
#include "app/printing/print_prev.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QFileInfo>
#include <QMenu>
#include <QToolBar>
#include <QTreeView>

#include <stdexcept>

namespace {

// The numbers of the rights asked for through HasPermission: the first lets comments be edited,
// the second shows the print commands.
constexpr int kDetailsEditRight = 29;
constexpr int kDetailsPrintRight = 19;

// Without a data module no right is held, so callers need no null check of their own.
bool holdsRight(int Permission) { return dm && dm->HasPermission(Permission); }

bool tasksOpen() { return dm && dm->TaskEvents && dm->TaskEvents->GetActive(); }

// Built afresh for each rendering, so Now is the time of that rendering. The two callbacks turn
// ids into names and give an empty text for an id of 0 or below.
TTaskPreviewCard taskCard()
{
    TTaskPreviewCard card;
    card.Now = Now();
    card.TypeName = [](int Id) {
        QString name;
        if (dm && Id > 0)
            dm->GetTypeName(dm->TaskTypes.get(), Id, name, false);
        return name;
    };
    card.CategoryName = [](int Id) {
        QString name;
        if (dm && Id > 0)
            dm->GetTypeName(dm->TaskCategories.get(), Id, name, false);
        return name;
    };
    return card;
}

}  // namespace

// Fills the first two tabs and creates the commands that belong to them. The tab panels and the
// tab toolbar must exist by now, and so must the menus, which are looked up by object name; one
// that is not found is passed over.
void TTasksForm::buildDetailsPane()
{
    rveTasksDet = AddRecordCardView(PanelTabs[0], QStringLiteral("rveTasksDet"));

    FCommentsEditor = EmbedSectionCommentsEditor(PanelTabs[1], holdsRight(kDetailsEditRight));
    FCommentsEditor->setObjectName(QStringLiteral("FCommentsEditor"));
    // The editor starts locked because no task's comments are in it yet. RenderTaskPreview unlocks
    // it once it has loaded some.
    if (TvelmRichViewEdit* editor = GetCommentsEditor())
        editor->setReadOnly(true);

    actSaveComments = TaskWindowAction(this, "actSaveComments", QStringLiteral("Save"), "Ctrl+S");
    actSaveComments->setToolTip(QStringLiteral("Save Comments"));
    connect(actSaveComments, &QAction::triggered, this, [this] { SaveComments(); });
    actSaveAndFocusList =
        TaskWindowAction(this, "actSaveAndFocusList", QStringLiteral("Save Comments then Focus List"), "Shift+Ctrl+T");
    connect(actSaveAndFocusList, &QAction::triggered, this, [this] {
        // Saves before moving the focus. The focus goes to the list even if nothing was written.
        SaveComments();
        vstTasksList->setFocus(Qt::OtherFocusReason);
    });
    actEditTaskComments = TaskWindowAction(this, "actEditTaskComments", QStringLiteral("Edit Comments"), "Ctrl+F2");
    connect(actEditTaskComments, &QAction::triggered, this, [this] { editTaskComments(); });
    // value(0) gives null on an empty toolbar, and inserting before null appends, so the button
    // comes first either way.
    tbRecordTabsToolbar->insertAction(tbRecordTabsToolbar->actions().value(0), actSaveComments);

    actPrintPreviewTaskDetails =
        TaskWindowAction(this, "actPrintPreviewTaskDetails", QStringLiteral("Selected Task Details"));
    actPrintPreviewTaskComments =
        TaskWindowAction(this, "actPrintPreviewTaskComments", QStringLiteral("Selected Task Comments"));
    actPrintTaskDetails = TaskWindowAction(this, "actPrintTaskDetails", QStringLiteral("Selected Task Details"));
    actPrintTaskComments = TaskWindowAction(this, "actPrintTaskComments", QStringLiteral("Selected Task Comments"));
    // Mode 0 is the preview and mode 1 the printout; both commands of a pair run the same code.
    for (int mode = 0; mode < 2; ++mode) {
        connect(mode == 0 ? actPrintPreviewTaskDetails : actPrintTaskDetails, &QAction::triggered, this, [this, mode] {
            // The tab is switched before printing because RenderTaskPreview decides by the current
            // tab whether it fills the card or the comments.
            RecordTabs->SetTabIndex(0);
            PrintSelectedTaskViews(rveTasksDet, mode);
        });
        connect(mode == 0 ? actPrintPreviewTaskComments : actPrintTaskComments, &QAction::triggered, this,
                [this, mode] {
                    RecordTabs->SetTabIndex(1);
                    PrintSelectedTaskViews(GetCommentsEditor(), mode);
                });
    }
    // The "Edit" menu names the command in full.
    if (auto* edit = findChild<QMenu*>(QStringLiteral("smEdit"))) {
        // A second action is needed because the toolbar shows the short text Save and one action
        // has one text. It passes its trigger on and copies the enabled and visible state whenever
        // the toolbar's action changes.
        QAction* saveItem = new QAction(QStringLiteral("Save Comments"), edit);
        saveItem->setObjectName(QStringLiteral("smiSaveComments"));
        connect(saveItem, &QAction::triggered, actSaveComments, &QAction::trigger);
        connect(actSaveComments, &QAction::changed, saveItem, [this, saveItem] {
            saveItem->setEnabled(actSaveComments->isEnabled());
            saveItem->setVisible(actSaveComments->isVisible());
        });
        edit->addSeparator();
        edit->addAction(saveItem);
        edit->addAction(actSaveAndFocusList);
    }
    if (auto* tasks = findChild<QMenu*>(QStringLiteral("smTasks"))) {
        const QList<QAction*> items = tasks->actions();
        // Goes in before the fourth entry, or at the end if the menu has three or fewer.
        tasks->insertAction(items.size() > 3 ? items[3] : nullptr, actEditTaskComments);
    }
    if (auto* preview = findChild<QMenu*>(QStringLiteral("smPrintPreview"))) {
        preview->addAction(actPrintPreviewTaskDetails);
        preview->addAction(actPrintPreviewTaskComments);
    }
    if (auto* print = findChild<QMenu*>(QStringLiteral("smPrint"))) {
        print->addAction(actPrintTaskDetails);
        print->addAction(actPrintTaskComments);
    }
}

void TTasksForm::updateDetailsActions()
{
    const bool save = CommentsSaveAllowed();
    actSaveComments->setEnabled(save);
    actSaveComments->setVisible(save);
    // This command ends by focusing the list, so it also needs a list that can take the focus.
    actSaveAndFocusList->setEnabled(save && vstTasksList->isVisibleTo(this) && vstTasksList->isEnabled());
    actSaveAndFocusList->setVisible(save);
    const bool focused = vstTasksList->currentIndex().isValid();
    // CurrentTaskID is -2 while a group heading is focused, so the command is off there although a
    // row is current.
    actEditTaskComments->setEnabled(focused && dm && dm->DatabaseState.CurrentTaskID > 0);
    const bool print = holdsRight(kDetailsPrintRight);
    for (QAction* action :
         {actPrintPreviewTaskDetails, actPrintPreviewTaskComments, actPrintTaskDetails, actPrintTaskComments})
        action->setVisible(print);
}

// ---- The row change and the pane

void TTasksForm::vstTasksListChange(TTaskRow* Row)
{
    // Must come first: the question and the save both depend on FCommentsTaskId, which is reset a
    // few lines below. Asked later, the edits would no longer count as belonging to a task.
    AskSaveComments();
    // A group heading has no task, and -2 takes the path for ids of 0 or below, which clears the
    // pane.
    const int current = Row->Data.IsGroup() ? -2 : Row->Data.Id;
    dm->DatabaseState.CurrentTaskID = current;
    // Forgetting the id also forces a reload when the same task is focused again, since
    // RenderTaskPreview skips a task whose comments it already holds.
    FCommentsTaskId = -1;
    if (TvelmRichViewEdit* editor = GetCommentsEditor())
        editor->setReadOnly(true);
    if (RecordTabsTag == 0 || RecordTabsTag == 1)
        ShowTaskPreview(current);
    // The links list stays current on every tab: other windows refresh it.
    loadTaskLinks(current > 0 ? current : -1);
    // Set after the preview, because ShowTaskPreview puts the caption back to one without a count.
    setLinksCaption(current > 0 ? dm->CountLinks(current, ltTask) : 0);
    updateDetailsActions();
}

void TTasksForm::setLinksCaption(int Count)
{
    // Three links give "&Related Links (3)", while none gives the caption without brackets.
    if (TTabCollectionItem* tab = RecordTabs->TabItems()->Items(2))
        tab->SetCaption(Count > 0 ? QStringLiteral("&Related Links (%1)").arg(Count) : QStringLiteral("&Related Links"));
}

void TTasksForm::clearDetails()
{
    ApplyRichViewTheme(*rveTasksDet);
    FCardHtml.clear();
    // Asked while the editor still holds the text; the load below replaces it.
    AskSaveComments();
    if (FCommentsEditor) {
        FCommentsEditor->LoadFromXMLStringClean(std::string());
        // Marks the empty document as unchanged, so it is not offered for saving.
        FCommentsEditor->setIsModified(false);
    }
    // An empty editor never belongs to a task, so it can never overwrite one.
    FCommentsTaskId = -1;
    if (TvelmRichViewEdit* editor = GetCommentsEditor())
        editor->setReadOnly(true);
}

void TTasksForm::ShowTaskPreview(int TaskId)
{
    setLinksCaption(0);
    if (TaskId <= 0) {
        clearDetails();
        return;
    }
    // Places the shared table on the task, since the card is rendered from the table's current
    // row. If the task is gone, the pane keeps what it shows.
    if (!tasksOpen() || !dm->TaskEvents->Locate("id", TVariant::FromInteger(TaskId)))
        return;
    RenderTaskPreview(FPreviewCardPath, TaskId);
    rveTasksDet->format();
}

// Fills whichever of the first two tabs is current. For the card the caller must already have
// placed the table on the task; the comments branch finds the row itself.
void TTasksForm::RenderTaskPreview(const QString& TemplatePath, int TaskId)
{
    if (TaskId <= 0) {
        clearDetails();
        return;
    }
    if (!tasksOpen())
        return;
    TVelmDBTable& tasks = *dm->TaskEvents;
    if (RecordTabsTag == 1) {
        // The editor already holds this task's comments, perhaps with unsaved changes, and loading
        // them again would throw those away.
        if (TaskId == FCommentsTaskId)
            return;
        AskSaveComments();
        // Saving moved the shared table: the task's row is found again.
        if (!tasks.Locate("id", TVariant::FromInteger(TaskId)) || !FCommentsEditor)
            return;
        // From here on a save writes to this task, so the id is set together with the text that
        // belongs to it.
        FCommentsTaskId = TaskId;
        LoadStoredComments(*FCommentsEditor, tasks.GetWideMemo("Notes"));
        if (TvelmRichViewEdit* editor = GetCommentsEditor())
            editor->setReadOnly(FCommentsTaskId == -1 || !canEdit());
        updateDetailsActions();
        return;
    }
    if (RecordTabsTag != 0)
        return;
    if (QFileInfo::exists(TemplatePath)) {
        FCardHtml = taskCard().Render(ReadPreviewTemplateLines(TemplatePath), tasks);
    } else {
        ApplyRichViewTheme(*rveTasksDet);
        FCardHtml = MissingPreviewTemplatePage(TemplatePath);
    }
    // Nothing between here and the restore returns early, so the wait cursor is taken off again
    // even when the import fails.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    // The card names no pictures of its own: any it holds show as missing.
    if (!importHtml(FCardHtml.toUtf8(), rveTasksDet->document(), RecordCardFonts(), {}, &error))
        qWarning("The task's card could not be shown: %s", qPrintable(error));
    rveTasksDet->format();
    QApplication::restoreOverrideCursor();
}

// Reads the row the shared table happens to stand on, so the caller has to locate the task first.
// Gives an empty text while the table is closed.
QString TTasksForm::GetPreviewFieldValue(const QString& FieldName) const
{
    return tasksOpen() ? taskCard().FieldHtml(*dm->TaskEvents, FieldName) : QString();
}

TvelmRichViewEdit* TTasksForm::GetCommentsEditor() const
{
    return FCommentsEditor ? FCommentsEditor->rve : nullptr;
}

void TTasksForm::editTaskComments()
{
    // The tab comes first, because the editor counts as visible within the window just while its
    // tab is shown, and the focus is set on that condition.
    RecordTabs->SetTabIndex(1);
    if (TvelmRichViewEdit* editor = GetCommentsEditor())
        if (editor->isVisibleTo(this) && editor->isEnabled())
            editor->setFocus(Qt::OtherFocusReason);
}

// ---- Saving the comments

bool TTasksForm::CommentsSaveAllowed() const
{
    // The single test behind the question, the save and the state of the Save commands. An id of
    // -1 means that the editor belongs to no task.
    return FCommentsTaskId >= 0 && FCommentsEditor && FCommentsEditor->IsModified() && canEdit();
}

void TTasksForm::AskSaveComments()
{
    if (!CommentsSaveAllowed())
        return;
    if (DynaMessCustom2(mkConfirmation, QStringLiteral("Do you want to save changes to the Task's Comments"),
                        QString(), QStringLiteral("&Save Comments"), QStringLiteral("Do &Not Save")) == mrYesSlot)
        SaveComments();
    else
        FCommentsEditor->setIsModified(false);
}

void TTasksForm::SaveComments()
{
    if (!CommentsSaveAllowed() || !tasksOpen())
        return;
    QString document, error;
    FCommentsEditor->SaveToXMLString(document);
    // On failure the changed mark is kept, so the comments can be saved again. A failure without
    // an error text ends quietly.
    if (!WriteItemComments(*dm, *dm->TaskEvents, QStringLiteral("TaskEvents"), FCommentsTaskId, "Notes", document, error)) {
        if (!error.isEmpty())
            DynaMessOK(mkError, error);
        return;
    }
    // Cleared after the write succeeded, and then the actions are updated, which hides Save again.
    FCommentsEditor->setIsModified(false);
    updateDetailsActions();
}

// ---- Printing the selected tasks

void TTasksForm::PrintSelectedTaskViews(QWidget* View, int Mode)
{
    if (!dm)
        return;
    TRecordCardPrint print;
    print.Owner = this;
    print.View = View;
    print.Ids = SelectedTaskIds();
    // Each task is brought into the pane and printed from there. On the comments tab this replaces
    // the editor's text, so unsaved edits are asked about before another task is loaded.
    print.ShowItem = [this](int Id) { ShowTaskPreview(Id); };
    print.ItemWord = QStringLiteral("Task");
    PrintRecordCards(print, Mode);
    // The pane shows the focused task again.
    ShowTaskPreview(dm->DatabaseState.CurrentTaskID);
}
