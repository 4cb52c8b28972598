// The tasks window's commands on the selected tasks beyond their progress
// (see tasks_form.h): colours and text styles, the start and due dates with
// the day palettes, the Flag drop-down, linking, locating a task in its
// folder, printing and exporting the list, and the imports (a CSV file
// through the shared CSV dialog, Outlook through the wizard). The rules of
// each change are the plain ones of sections/tasks/list; this file reads
// the window, runs them and copies what they wrote back into the rows.
#include "sections/tasks/window/tasks_form.h"

#include "app/datamodule/dm.h"
#include "app/links/link_schemes.h"
#include "app/links/link_types.h"
#include "app/navigator/navigator_tree.h"
#include "app/sections/window_helpers.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "base/datetime/datetime.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/file_dialog.h"
#include "sections/tasks/list/task_changes.h"
#include "sections/tasks/list/task_rows.h"
#include "sections/tasks/window/task_date_palette.h"
#include "sections/tasks/window/task_flag_menu.h"
#include "sections/tasks/window/task_list_model.h"
#include "sections/tasks/window/task_window_action.h"
#include "app/csv/csv_import_kinds.h"
#include "platform/outlook/outlook.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QWidgetAction>

#include <cmath>
#include <stdexcept>

namespace {

// The numbers are passed to holds(). In this file kEditTasksRight is asked only by the colour and
// style actions; the date menus and the flags go by canEdit() alone.
constexpr int kEditTasksRight = 29;
constexpr int kImportRight = 13;
constexpr int kExportRight = 14;
constexpr int kPrintRight = 19;

// Without a data module no right is held, so a command asking here does nothing instead of
// reaching through a null pointer.
bool holds(int Permission) { return dm && dm->HasPermission(Permission); }

QAction* commandAction(QWidget* Owner, const char* Name, const char* Caption, const char* Shortcut = nullptr)
{
    return TaskWindowAction(Owner, Name, QString::fromLatin1(Caption), Shortcut);
}

// A menu's bold caption line (the palettes' "Adjust ... to:").
QWidgetAction* captionLine(QMenu* Menu, const QString& Caption, const char* Name)
{
    // The caption sits on the action and on the label, but the object name goes to the label
    // alone. The action takes ownership of the label through setDefaultWidget, and
    // makeScheduleMenu fetches it back with defaultWidget().
    auto* action = new QWidgetAction(Menu);
    action->setText(Caption);
    auto* label = new QLabel(Caption, Menu);
    label->setObjectName(QString::fromLatin1(Name));
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setContentsMargins(6, 3, 6, 3);
    action->setDefaultWidget(label);
    Menu->addAction(action);
    return action;
}

// The server answers a refused write with False and its text.
[[noreturn]] void refused()
{
    // LastError keeps its text until someone clears it, so a caller empties it just before the
    // call it checks; otherwise an older message would be thrown here. With no text at all the
    // general sentence is used.
    const std::string text = dm && dm->Zentv ? dm->Zentv->LastError : std::string();
    throw std::runtime_error(text.empty() ? std::string("The task could not be written to the database.") : text);
}

// Menus can be nested, and closing one makes the popup beneath it the active one, so the loop goes
// on until none is left.
void closeOpenMenus()
{
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
}

}  // namespace

// Goes by the current index, not the selection, and returns null both for no row and for a row
// whose id is not positive. Callers must test the result.
TTaskRow* TTasksForm::focusedTask() const
{
    TTaskRow* row = FModel->RowAt(vstTasksList->currentIndex());
    return row && row->Data.Id > 0 ? row : nullptr;
}

// Must run before buildCommandMenus, which hangs these actions and the two menus made here into
// the window's menus. The flag button and the navigator's Properties action must exist already.
void TTasksForm::buildCommandActions()
{
    // Each entry holds the address of the member to fill, so the loop below can create, connect
    // and store all the actions alike.
    const std::pair<QAction**, std::tuple<const char*, const char*, const char*>> looks[] = {
        {&smiBackColor, {"smiBackColor", "Change Background Color", nullptr}},
        {&smiTextColor, {"smiTextColor", "Change Text Color", nullptr}},
        {&smiResetColors, {"smiResetColors", "Reset Colors", nullptr}},
        {&smiBold, {"smiBold", "Bold", "Ctrl+B"}},
        {&smiItalic, {"smiItalic", "Italic", "Ctrl+I"}},
        {&smiStrikeOut, {"smiStrikeOut", "Strike-Through", "Ctrl+R"}},
        {&smiResetStyle, {"smiResetStyle", "Reset Style", nullptr}},
    };
    // Runs parallel to the table above by position: entry 3 there is smiBold and entry 3 here is
    // tckBold. A new or moved entry has to change in both, or an action would perform its
    // neighbour's change.
    const int kinds[] = {tckBackColor, tckTextColor, tckResetColors, tckBold, tckItalic, tckStrikeOut, tckResetStyle};
    for (size_t i = 0; i < std::size(looks); ++i) {
        const auto& [name, caption, shortcut] = looks[i].second;
        QAction* action = commandAction(this, name, caption, shortcut);
        action->setData(kinds[i]);
        // The right is asked at the moment of the click, so a change of rights takes effect
        // without building the actions again. The kind is captured by value because the loop
        // variable is gone by then.
        connect(action, &QAction::triggered, this, [this, kind = kinds[i]] {
            if (holds(kEditTasksRight))
                ChangeSelectedTasks(kind);
        });
        *looks[i].first = action;
    }
    // Ctrl+R is the navigator's "Properties..." too: each answers in its own
    // panel, the strike-through in the list.
    removeAction(smiStrikeOut);
    // A widget shortcut fires only while a widget carrying the action has the focus, so the action
    // has to be on the list itself and no longer on the window.
    vstTasksList->addAction(smiStrikeOut);
    smiStrikeOut->setShortcutContext(Qt::WidgetShortcut);
    removeAction(actNavProperties);
    PanelTasksNav->addAction(actNavProperties);

    actLinkTo = commandAction(this, "actLinkTo", "Link Current Task to...");
    actLocateTask = commandAction(this, "actLocateTask", "Locate Task in Folders", "Ctrl+G");
    actPrintPreviewTaskList = commandAction(this, "actPrintPreviewTaskList", "List of Tasks");
    actPrintListofTasks = commandAction(this, "actPrintListofTasks", "List of Tasks");
    actExportListofTasks = commandAction(this, "actExportListofTasks", "Export List of Tasks...");
    SpTBXItem71 = commandAction(this, "SpTBXItem71", "Import from File...");
    SpTBXItem72 = commandAction(this, "SpTBXItem72", "Import from Outlook...");
    SpTBXItem125 = commandAction(this, "SpTBXItem125", "Export Tasks to Outlook...");
    connect(actLinkTo, &QAction::triggered, this, [this] { actLinkToExecute(); });
    connect(actLocateTask, &QAction::triggered, this, [this] { actLocateTaskExecute(); });
    // Mode 0 is the preview and mode 1 the print; both run the same PrintTaskList.
    connect(actPrintPreviewTaskList, &QAction::triggered, this, [this] { PrintTaskList(0); });
    connect(actPrintListofTasks, &QAction::triggered, this, [this] { PrintTaskList(1); });
    connect(actExportListofTasks, &QAction::triggered, this, [this] { ExportTaskList(); });
    connect(SpTBXItem71, &QAction::triggered, this, [this] { ImportTasksFromFile(); });
    connect(SpTBXItem72, &QAction::triggered, this, [this] { RunOutlookWizard(11); });
    connect(SpTBXItem125, &QAction::triggered, this, [this] { RunOutlookWizard(21); });

    // The menu starts empty and is filled each time it is about to show, so it follows the flags
    // as they stand in the database at that moment.
    tbcFlagMenu = new QMenu(QStringLiteral("Flag"), this);
    tbcFlagMenu->setObjectName(QStringLiteral("tbcFlagMenu"));
    connect(tbcFlagMenu, &QMenu::aboutToShow, this, [this] { tbiFlagMarkerPopup(); });
    tbiFlagMarker->setMenu(tbcFlagMenu);

    smAddOtherLinkedItem = new QMenu(QStringLiteral("Add Other Linked Item"), this);
    smAddOtherLinkedItem->setObjectName(QStringLiteral("smAddOtherLinkedItem"));
    // The actions come from the data module and are looked up by name. A name it does not know is
    // skipped, and without a data module the menu stays empty.
    for (const char* name : {"actAddLinkedNote", "actAddLinkedContact", "actAddLinkedJournal", "actAddLinkedMindscape",
                             "actAddLinkedAppointment", "actAddLinkedTask", "actAddLinkedMail", "actAddLinkedBookmark",
                             "actAddLinkedResource", "actAddLinkedTransaction", "actAddLinkedFile",
                             "actAddLinkedLocalFolder"})
        if (QAction* action = dm ? dm->Action(QString::fromLatin1(name)) : nullptr)
            smAddOtherLinkedItem->addAction(action);
    connect(smAddOtherLinkedItem, &QMenu::aboutToShow, this, [] {
        if (dm)
            dm->UpdateActions();
    });
}

// Builds the due menu or the start menu from one body. Due is captured by value in each handler,
// and the label and palette are stored in the members that SchedulePopup later fills.
QMenu* TTasksForm::makeScheduleMenu(bool Due)
{
    auto* menu = new QMenu(Due ? QStringLiteral("Schedule Task Due Date") : QStringLiteral("Schedule Task Start Date"),
                           this);
    menu->setObjectName(Due ? QStringLiteral("SpTBXSubmenuItem24") : QStringLiteral("SpTBXSubmenuItem25"));
    QWidgetAction* label = captionLine(menu, Due ? QStringLiteral("Adjust Due Date to:")
                                                 : QStringLiteral("Adjust Start Date to:"),
                                       Due ? "labAdjustDueDate" : "labAdjustStartDate");
    (Due ? labAdjustDueDate : labAdjustStartDate) = label->defaultWidget();
    auto* cells = new QWidgetAction(menu);
    auto* palette = new TTaskDatePalette(menu);
    palette->setObjectName(Due ? QStringLiteral("TBXToolPalette1") : QStringLiteral("TBXToolPalette2"));
    cells->setDefaultWidget(palette);
    menu->addAction(cells);
    // A click in an embedded widget does not close the menu around it, so the open menus are
    // closed first. The days go out under the palette kinds, which are distinct from the "from
    // today" kinds of the plain items below.
    palette->OnChoose = [this, Due](int Days) {
        closeOpenMenus();
        ChangeSelectedTasks(Due ? tckDueFromPalette : tckStartFromPalette, Days);
    };
    (Due ? TBXToolPalette1 : TBXToolPalette2) = palette;
    menu->addSeparator();
    // The number is the offset handed on as Days: "Today+7 Days" sends 7 with tckDueFromToday or
    // tckStartFromToday.
    const std::pair<const char*, int> items[] = {{"Today", 0}, {"Tomorrow", 1}, {"Today+7 Days", 7},
                                                 {"Today+28 Days", 28}};
    for (const auto& [caption, days] : items) {
        QAction* item = menu->addAction(QString::fromLatin1(caption));
        item->setData(days);
        connect(item, &QAction::triggered, this, [this, Due, days] {
            ChangeSelectedTasks(Due ? tckDueFromToday : tckStartFromToday, days);
        });
    }
    // The palette dates depend on the focused task and on today, so they are set at each opening
    // and not once here.
    connect(menu, &QMenu::aboutToShow, this, [this, Due] { SchedulePopup(Due); });
    return menu;
}

// Expects buildCommandActions to have run. The same action objects go into both menus, so enabling
// or hiding one shows in both places.
void TTasksForm::buildCommandMenus(QMenu* Tasks, QMenu* ListPopup)
{
    SpTBXSubmenuItem24 = makeScheduleMenu(true);
    SpTBXSubmenuItem25 = makeScheduleMenu(false);
    // widgetForAction gives null when the action is not on the toolbar, hence the test. With
    // InstantPopup a click on the button opens the flag menu at once.
    if (auto* button = qobject_cast<QToolButton*>(tbTasksToolbar->widgetForAction(tbiFlagMarker)))
        button->setPopupMode(QToolButton::InstantPopup);

    // Each menu gets its own item, but both open the one tbcFlagMenu, so a single fill on opening
    // serves both and the toolbar button.
    auto flagItem = [this](QMenu* Menu) {
        QAction* item = Menu->addAction(QStringLiteral("Flag Selected Task"));
        item->setObjectName(QStringLiteral("smiFlagSelectedTask"));
        item->setMenu(tbcFlagMenu);
    };
    Tasks->addSeparator();
    flagItem(Tasks);
    Tasks->addAction(actLinkTo);
    Tasks->addMenu(smAddOtherLinkedItem);
    Tasks->addAction(actLocateTask);
    Tasks->addSeparator();
    QMenu* preview = Tasks->addMenu(QStringLiteral("Print Preview"));
    preview->setObjectName(QStringLiteral("smPrintPreview"));
    preview->addAction(actPrintPreviewTaskList);
    QMenu* print = Tasks->addMenu(QStringLiteral("Print"));
    print->setObjectName(QStringLiteral("smPrint"));
    print->addAction(actPrintListofTasks);
    Tasks->addAction(actExportListofTasks);
    Tasks->addSeparator();
    for (QAction* action : {SpTBXItem71, SpTBXItem72, SpTBXItem125})
        Tasks->addAction(action);

    ListPopup->addSeparator();
    flagItem(ListPopup);
    ListPopup->addMenu(SpTBXSubmenuItem24);
    ListPopup->addMenu(SpTBXSubmenuItem25);
    ListPopup->addSeparator();
    ListPopup->addAction(actLinkTo);
    ListPopup->addMenu(smAddOtherLinkedItem);
    ListPopup->addAction(actLocateTask);
}

// Focused comes from the caller; the folder and the rights are read afresh here, so this has to
// run again after any of them changes.
void TTasksForm::updateCommandActions(bool Focused)
{
    actLinkTo->setEnabled(Focused);
    // Locating is offered only while the focused folder has type 300. The node and its data can
    // both be null, and either case counts as not being there. A disabled action also ignores its
    // Ctrl+G.
    TNavNode* node = vstTasksTree->FocusedNode();
    const bool top = node && node->Data() && node->Data()->FolderType == 300;
    actLocateTask->setEnabled(Focused && top);
    actLocateTask->setVisible(Focused && top);
    const bool print = holds(kPrintRight), exportRight = holds(kExportRight);
    for (QAction* action : {actPrintPreviewTaskList, actPrintListofTasks})
        action->setVisible(print);
    actExportListofTasks->setVisible(exportRight);
}

// ---- Changes of the selected tasks

void TTasksForm::ChangeSelectedTasks(int Kind, int Days)
{
    // A closed table, no current row or no right to edit ends the command silently, before any
    // dialog appears.
    if (!dm || !TableOpen(dm->TaskEvents) || !vstTasksList->currentIndex().isValid() || !canEdit())
        return;
    // A kind belonging to none of the four families is dropped here, so the loop below can treat
    // whatever is not progress as a look or date change.
    const bool progress = IsTaskProgressChange(Kind);
    if (!progress && !IsTaskColorChange(Kind) && !IsTaskStyleChange(Kind) && !IsTaskDateChange(Kind))
        return;
    // Rows without a positive id have no task record to write and are left out.
    std::vector<TTaskRow*> rows;
    for (const QModelIndex& index : vstTasksList->selectionModel()->selectedRows(0))
        if (TTaskRow* row = FModel->RowAt(index); row && row->Data.Id > 0)
            rows.push_back(row);
    if (rows.empty())
        return;
    // The whole part of a date is the day and the fraction the time, so 45000.75 becomes 45000.
    const TDateTime today = std::floor(ListToday());
    int color = 0;
    // The colour is asked once, ahead of the loop, so all the rows get the same one, and
    // cancelling leaves before anything is written.
    if (Kind == tckBackColor || Kind == tckTextColor) {
        // The dialog starts from the focused task's colour as stored.
        TTaskRow* focused = focusedTask();
        TVelmDBTable& tasks = *dm->TaskEvents;
        // BackColor goes through a 64-bit integer before it is narrowed, so a stored value beyond
        // the int range keeps its low 32 bits: 4294967295 becomes -1. If there is no focused task
        // or its record is not found, the dialog starts from 0.
        if (focused && tasks.Locate("id", TVariant::FromInteger(focused->Data.Id)))
            color = Kind == tckBackColor ? int(int64_t(tasks.GetAsFloat("BackColor"))) : tasks.GetAsInteger("FontColor");
        int32_t chosen = color;
        if (!dm->ExecuteColorDialog(chosen, this))
            return;
        color = chosen;
    }
    // One try surrounds the whole loop and no transaction is opened here. An exception stops at
    // the row that failed; rows before it keep what was written, and the rest are not attempted.
    try {
        for (TTaskRow* row : rows) {
            if (progress) {
                TTaskProgress written;
                // False means there is nothing to copy back for this task, so its row keeps the
                // values it showed.
                if (!WriteTaskProgress(*dm->TaskEvents, row->Data.Id, Kind, dm->Options.TaskAutoClosedOnComplete,
                                       today, written))
                    continue;
                // All four values are copied from what was written, because one progress change
                // can move the others along with it.
                row->Data.Done = written.Done;
                row->Data.Status = written.Status;
                row->Data.PercentComplete = written.PercentComplete;
                row->Data.CompletedDate = written.CompletedDate;
                continue;
            }
            TTaskLook look;
            if (!WriteTaskLook(*dm->TaskEvents, row->Data.Id, Kind, color, Days, today, look))
                continue;
            // All five fields are copied whatever the kind was, so WriteTaskLook must return the
            // untouched ones too; a field it left at its default would overwrite the row.
            row->Data.BackColor = look.BackColor;
            row->Data.FontColor = look.FontColor;
            row->Data.FontStyle = look.FontStyle;
            row->Data.StartDate = look.StartDate;
            row->Data.DueDate = look.DueDate;
        }
    } catch (const std::exception& e) {
        DynaMessOK(mkError, QString::fromLocal8Bit(e.what()));
    }
    // Runs after a failure as well, since earlier rows may already have changed.
    FModel->Repaint();
}

// The focused task alone decides the dates on offer, though the choice is applied to every
// selected task. With no focused task a date of 0 is passed to TaskPaletteBase.
void TTasksForm::SchedulePopup(bool Due)
{
    const TDateTime today = std::floor(ListToday());
    TTaskRow* row = focusedTask();
    const TDateTime base = TaskPaletteBase(row ? (Due ? row->Data.DueDate : row->Data.StartDate) : 0, today);
    (Due ? labAdjustDueDate : labAdjustStartDate)->setProperty("Tag", base);
    (Due ? TBXToolPalette1 : TBXToolPalette2)->SetDates(base, today);
}

// ---- Flags

void TTasksForm::tbiFlagMarkerPopup()
{
    // The setup is built anew for each opening and handed to FillTaskFlagMenu. Without the right
    // to edit or a connection the menu is still filled, but with no flags.
    TTaskFlagMenuSetup setup;
    setup.MayEdit = canEdit();
    setup.FlagMarkersAction = dm ? dm->actLaunchFlagMarkers : nullptr;
    setup.DefaultFlagId = FlagMarkerTag;
    setup.Choose = [this](int FlagId) { AssignFlagToSelectedTasks(FlagId); };
    if (setup.MayEdit && dm && dm->Connected()) {
        dm->UpdateActions();
        try {
            TVelmDBQuery query(dm->Zentv.get());
            query.GetSQL()->SetText("SELECT * FROM FlagMarkers ORDER BY Position;");
            query.Open();
            // The entries keep the order of Position from the query. If reading fails midway, the
            // error is shown and the flags read so far still go into the menu.
            for (query.First(); !query.GetEof(); query.Next()) {
                TTaskFlagEntry flag;
                flag.Id = query.GetAsInteger("id");
                flag.Name = query.GetAsWideString("Name");
                flag.OnHomePage = query.GetAsInteger("ShowOnHomePage") != 0;
                setup.Flags.push_back(flag);
            }
            query.Close();
        } catch (const std::exception& e) {
            DynaMessOK(mkError, QString::fromLocal8Bit(e.what()));
        }
        // The icons are added after the query has been closed. An index outside the image list
        // leaves the flag without an icon: with 5 images, 0 to 4 are used while -1 and 5 are
        // skipped.
        for (TTaskFlagEntry& flag : setup.Flags) {
            const int image = dm->GetFlagImageIndex(flag.Id);
            if (image < 0 || image >= dm->ImageListFlagMarkers->Count())
                continue;
            flag.Icon = dm->ImageListFlagMarkers->Icon(image);
            QSize size;
            dm->ImageListFlagMarkers->GetImageSize(image, size);
            flag.ImageHeight = size.height();
        }
    }
    FillTaskFlagMenu(tbcFlagMenu, setup);
}

void TTasksForm::AssignFlagToSelectedTasks(int FlagId)
{
    if (!dm || !TableOpen(dm->Folders) || !TableOpen(dm->TaskEvents) || !vstTasksTree->FocusedNode())
        return;
    // A positive flag becomes the default for the next opening and gives the button its icon. This
    // happens before the selection is read, so it holds even when no task is selected. Zero or
    // less changes neither.
    if (FlagId > 0) {
        FlagMarkerTag = FlagId;
        const int image = dm->GetFlagImageIndex(FlagId);
        if (image >= 0 && image < dm->ImageListFlagMarkers->Count())
            tbiFlagMarker->setIcon(dm->ImageListFlagMarkers->Icon(image));
    }
    std::vector<TTaskRow*> rows;
    for (const QModelIndex& index : vstTasksList->selectionModel()->selectedRows(0))
        if (TTaskRow* row = FModel->RowAt(index); row && row->Data.Id > 0)
            rows.push_back(row);
    if (rows.empty())
        return;
    // Every selected task or none: a refused write rolls them all back.
    TVelmDBTable& tasks = *dm->TaskEvents;
    // Only the rows really written are collected, and they are changed after the commit, so a
    // rollback leaves the list showing what the database still holds.
    std::vector<TTaskRow*> written;
    dm->StartTransaction();
    try {
        for (TTaskRow* row : rows) {
            // Locate answers False both for a missing record and for a failed search. With the
            // text emptied first, any text afterwards means a failure.
            dm->Zentv->LastError.clear();
            if (!tasks.Locate("id", TVariant::FromInteger(row->Data.Id))) {
                if (!dm->Zentv->LastError.empty())
                    refused();
                // A task that is no longer there is passed over and does not undo the others.
                continue;
            }
            tasks.Edit();
            tasks.SetAsInteger("flag1", FlagId);
            // Cleared again so that refused() reports the text of this Post and nothing from an
            // earlier call.
            dm->Zentv->LastError.clear();
            if (!tasks.Post())
                refused();
            written.push_back(row);
        }
        dm->Zentv->LastError.clear();
        // A refused commit throws into the same handler as a refused Post, so both end in a
        // rollback and one message.
        if (!dm->CommitTransaction())
            refused();
    } catch (const std::exception& e) {
        try {
            // The failed record may still be in edit mode, so the edit is dropped before the
            // transaction is rolled back.
            tasks.Cancel();
            dm->RollbackTransaction();
        } catch (const std::exception&) {
            // The first failure is the one the user is told about.
        }
        DynaMessOK(mkError, QString::fromLocal8Bit(e.what()));
        return;
    }
    for (TTaskRow* row : written) {
        row->Data.FlagId = FlagId;
        // The name belongs to the former flag and would otherwise stand beside the new id.
        row->Data.FlagName.clear();
    }
    FModel->Repaint();
}

// ---- Links

void TTasksForm::actLinkToExecute()
{
    // The task to link is the data module's current one, not the focused row of the list; a
    // negative id means there is none.
    const int current = dm ? dm->DatabaseState.CurrentTaskID : -1;
    if (!dm || !TableOpen(dm->Folders) || current < 0)
        return;
    // The links are refreshed only when ChooseAndLinkItem reports success.
    if (dm->ChooseAndLinkItem(ltTask, current))
        dm->RefreshAllRelatedLinks();
}

void TTasksForm::actLocateTaskExecute()
{
    TTaskRow* row = focusedTask();
    if (!dm || !row || !TableOpen(dm->TaskEvents))
        return;
    TVelmDBTable& tasks = *dm->TaskEvents;
    // The same test as in AssignFlagToSelectedTasks: text after a failed Locate is a database
    // error, no text means the record is gone.
    dm->Zentv->LastError.clear();
    if (!tasks.Locate("id", TVariant::FromInteger(row->Data.Id))) {
        if (!dm->Zentv->LastError.empty()) {
            DynaMessOK(mkError, QString::fromStdString(dm->Zentv->LastError));
            return;
        }
        DynaMessOK(mkError,
                   QStringLiteral("Unable to locate this Task record because it no longer exists in the database."));
        return;
    }
    QString link = QStringLiteral("task://~Folder~/~id~");
    link.replace(QStringLiteral("~id~"), QString::number(tasks.GetAsInteger("id")));
    link.replace(QStringLiteral("~Folder~"), QString::number(tasks.GetAsInteger("FolderId")));
    dm->OpenLink(link, true, TLinkSource::Program);
}

// ---- Printing, exporting and importing

void TTasksForm::PrintTaskList(int Mode)
{
    if (!dm || !holds(kPrintRight))
        return;
    // The call below receives the view itself, so the list is loaded before it is handed over.
    LoadWholeList();
    dm->CallPrintTreeList(vstTasksList, Mode);
}

void TTasksForm::ExportTaskList()
{
    if (!dm || !holds(kExportRight))
        return;
    LoadWholeList();
    dm->CallExportTreeListToCSV(vstTasksList, dm->sd.FilterIndex);
}

void TTasksForm::ImportTasksFromFile()
{
    if (!dm || !dm->Connected() || !holds(kImportRight))
        return;
    // The dialog belongs to the data module and is taken by reference, so whatever an earlier use
    // left in it is reset field by field before it opens.
    TFileDialog& dialog = dm->od;
    dialog.Title = QStringLiteral("Velm Zentavo  - Import Tasks from File");
    dialog.InitialDir = dm->Options.LastImportTextPath;
    dialog.Filter = QStringLiteral(
        "Comma Separated Values files(*.csv)|*.csv|Tab Delimited Values files (*.csv)|*.csv");
    dialog.FilterIndex = 1;
    dialog.DefaultExt.clear();
    dialog.FileName.clear();
    dialog.Files.clear();
    dialog.AllowMultiSelect = false;
    dialog.FileMustExist = true;
    dialog.PathMustExist = true;
    if (!dialog.Execute())
        return;
    // The folder is remembered as soon as a file is chosen, so the next import opens there even if
    // this one is abandoned.
    const QString folder = QFileInfo(dialog.FileName).absolutePath();
    dialog.InitialDir = folder;
    dm->Options.LastImportTextPath = folder;
    // Both filters show *.csv, so only the index tells them apart: 1 is comma separated and 2 is
    // tab delimited. Any other value ends the import.
    if (dialog.FilterIndex != 1 && dialog.FilterIndex != 2)
        return;
    // The window offers the task's dates and free texts, each as text; the
    // wizard's import of tasks offers more.
    static const std::vector<TCsvImportField> fields = {
        {"Subject", "", 0},       {"StartDate", "", 0},       {"DueDate", "", 0},         {"CompletedDate", "", 0},
        {"LastActivityDate", "", 0}, {"ReviewDate", "", 0},   {"TickleDate", "", 0},      {"WorkTime", "", 0},
        {"TimeSpent", "", 0},     {"MileageRequired", "", 0}, {"MileageOccurred", "", 0}, {"Billing", "", 0},
        {"Companies", "", 0},     {"Individuals", "", 0},     {"Notes", "", 0}};
    TCsvImportRequest request;
    request.Kind = TCsvImportKind::Tasks;
    request.FileName = dialog.FileName;
    request.FolderId = dm->CurrentFolders[3].Id;
    request.TabSeparated = dialog.FilterIndex == 2;
    request.Fields = fields;
    // The list is read again only on the result 1; any other result leaves it as it is.
    if (RunCsvImport(*dm, request, this) == 1)
        reload();
}

void TTasksForm::RunOutlookWizard(int Step)
{
    // Step 21 sends tasks out and asks for the export right; any other step asks for the import
    // right.
    if (!dm || !dm->Connected() || !holds(Step == 21 ? kExportRight : kImportRight))
        return;
    // The wizard's Outlook road could only say this from its start page.
    DynaMessOK(mkInformation, OutlookUnavailableText());
}
