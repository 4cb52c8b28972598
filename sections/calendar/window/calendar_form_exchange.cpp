// The calendar window's commands that leave the scheduler (see the block of
// calendar_form.h): the resource editor and "Add New Resource", links from
// the current appointment, resource or contact to any item, appointments
// imported from comma- or tab-separated files (the CSV dialog) and from
// iCalendar or vCalendar files (libical), the wizard's Outlook pages, and the
// previews and prints of the details card, the comments, the task pad and the
// calendar as it is shown. The rules are calendar_exchange_commands.h's.
//
// The Outlook exchange actions of the data module's scheduler are not made:
// there is no Outlook here to hand the store to. The export items stay hidden
// and write nothing.
#include "sections/calendar/window/calendar_form.h"

#include "app/datamodule/calendar_slice.h"
#include "app/datamodule/dm.h"
#include "app/sections/task_pad_host.h"
#include "data/front/velm_db_table.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/file_dialog.h"
#include "platform/scheduler/scheduler_storage.h"
#include "sections/calendar/data/calendar_data.h"
#include "sections/calendar/ical/ical_appointment_import.h"
#include "sections/calendar/ical/vcalendar_text.h"
#include "sections/calendar/ical/ical_appointment_export.h"
#include "foundation/filesaving/file_saving.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/xml/rich_xml.h"
#include "sections/calendar/window/calendar_exchange_commands.h"
#include "sections/tasks/editor/task_store.h"
#include "app/csv/csv_import_kinds.h"
#include "app/printing/print_prev.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "sections/notes/editor/note_edit_form.h"
#include "platform/outlook/outlook.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>

namespace {


// The data module's linking actions of the "Add Other Linked Item" submenu,
// in its order.
constexpr const char* kLinkedItemActions[] = {
    "actAddLinkedNote",     "actAddLinkedContact",  "actAddLinkedJournal",     "actAddLinkedMindscape",
    "actAddLinkedAppointment", "actAddLinkedTask",  "actAddLinkedMail",        "actAddLinkedBookmark",
    "actAddLinkedResource", "actAddLinkedTransaction", "actAddLinkedFile",     "actAddLinkedLocalFolder"};

// The position is the meaning: makeExchangeCommands casts the index to TPrintSubject, so the
// captions must stay in the order of that enumeration.
constexpr const char* kPrintCaptions[] = {"Appointment Details...", "Appointment Comments...", "List of Tasks...",
                                          "Calendar (as you see it)"};

}  // namespace

// Makes the actions, then the menus, then puts both into the File menu and the appointment
// toolbar. The File menu may be missing, but FAppToolbar is used without a test and must exist
// before this runs. Enabled and visible states come later from updateExchangeActions.
void TCalendarForm::makeExchangeCommands()
{
    actAddUser = makeAction("actAddUser", QStringLiteral("Add a New Resource"));
    actEditSelectedUser = makeAction("actEditSelectedUser", QStringLiteral("Edit Resource Details"));
    actDeleteSelectedUser = makeAction("actDeleteSelectedUser", QStringLiteral("Delete Selected Resource"));
    actLinkAppointment = makeAction("actLinkAppointment", QStringLiteral("Link Appointment to a Database Item"));
    actLinkResource = makeAction("actLinkResource", QStringLiteral("Link Resource to a Database Item"));
    actLinkContact = makeAction("actLinkContact", QStringLiteral("Link Contact to..."));
    // The data module's action is looked up at each click, not when the menu is made, so nothing
    // happens, and nothing breaks, while there is no data module or no such action.
    connect(actAddUser, &QAction::triggered, this, [] {
        if (QAction* add = dm ? dm->Action(QStringLiteral("actAddNewResource")) : nullptr)
            add->trigger();
    });
    connect(actEditSelectedUser, &QAction::triggered, this, [this] { actEditSelectedUserExecute(); });
    // The id is read when the command runs, so it is the current appointment of that moment.
    // Without a data module it is -1, which LinkCurrentItem turns away.
    connect(actLinkAppointment, &QAction::triggered, this,
            [this] { LinkCurrentItem(ckAppointment, dm ? dm->CurrentAppointmentID : -1); });
    connect(actLinkResource, &QAction::triggered, this, [this] { LinkCurrentItem(ckResource, FResourceId); });
    connect(actLinkContact, &QAction::triggered, this, [this] { LinkCurrentItem(ckBirthday, FContactId); });

    AddOtherLinkedItemMenu = new QMenu(QStringLiteral("Add Other Linked Item"), this);
    AddOtherLinkedItemMenu->setObjectName(QStringLiteral("AddOtherLinkedItemMenu"));
    if (dm)
        for (const char* name : kLinkedItemActions)
            if (QAction* linked = dm->Action(QLatin1String(name)))
                AddOtherLinkedItemMenu->addAction(linked);

    actImportFromOutlook = makeAction("actImportFromOutlook", QStringLiteral("Import Appointments from Outlook..."));
    actExportToOutlook = makeAction("actExportToOutlook", QStringLiteral("Export Appointments to Outlook..."));
    actImportAppointmentsFromFile =
        makeAction("actImportAppointmentsFromFile", QStringLiteral("Import Appointments from File..."));
    connect(actImportFromOutlook, &QAction::triggered, this, [this] { RunOutlookWizard(9); });
    connect(actExportToOutlook, &QAction::triggered, this, [this] { RunOutlookWizard(19); });
    connect(actImportAppointmentsFromFile, &QAction::triggered, this, [this] { ImportAppointmentsFromFile(); });
    actExportAppointmentsToFile = makeAction("actExportAppointmentsToFile", QStringLiteral("Export Appointments to File..."));
    actExportDetails = makeAction("actExportDetails", QStringLiteral("Export Details as..."));
    actExportComments = makeAction("actExportComments", QStringLiteral("Export Comments as..."));
    actExportTaskList = makeAction("actExportTaskList", QStringLiteral("Export Task List as..."));
    connect(actExportAppointmentsToFile, &QAction::triggered, this, [this] { ExportAppointmentsToFile(); });
    // Hidden, as they have nothing to write; reached any other way they say so.
    for (QAction* hidden : {actExportDetails, actExportComments, actExportTaskList}) {
        hidden->setVisible(false);
        connect(hidden, &QAction::triggered, this, [] {
            DynaMessOK(mkInformation, QStringLiteral("Exporting from the calendar to a file is not available in this "
                                                     "version; nothing was written."));
        });
    }

    PrintPreviewMenu = new QMenu(QStringLiteral("Print Preview"), this);
    PrintPreviewMenu->setObjectName(QStringLiteral("PrintPreviewMenu"));
    PrintMenu = new QMenu(QStringLiteral("Print"), this);
    PrintMenu->setObjectName(QStringLiteral("PrintMenu"));
    // The index is the array position, the caption and the subject at once. Each lambda keeps its
    // own copy of subject; the second argument of PrintCalendarItem is 0 for a preview and 1 for a
    // print.
    for (int i = 0; i < 4; ++i) {
        const auto subject = static_cast<TPrintSubject>(i);
        PrintPreviewCommands[static_cast<size_t>(i)] = PrintPreviewMenu->addAction(QLatin1String(kPrintCaptions[i]));
        PrintPreviewCommands[static_cast<size_t>(i)]->setObjectName(QStringLiteral("actPrintPreview%1").arg(i));
        PrintCommands[static_cast<size_t>(i)] = PrintMenu->addAction(QLatin1String(kPrintCaptions[i]));
        PrintCommands[static_cast<size_t>(i)]->setObjectName(QStringLiteral("actPrint%1").arg(i));
        connect(PrintPreviewCommands[static_cast<size_t>(i)], &QAction::triggered, this,
                [this, subject] { PrintCalendarItem(subject, 0); });
        connect(PrintCommands[static_cast<size_t>(i)], &QAction::triggered, this,
                [this, subject] { PrintCalendarItem(subject, 1); });
    }

    // The File menu gets the exchange and the printing; the appointment
    // toolbar the link, resource and linked-item commands.
    if (QMenu* file = tbMainMenu() ? tbMainMenu()->findChild<QMenu*>(QStringLiteral("smFile")) : nullptr) {
        // The new items go before the last two entries: with seven actions the index is 5. With
        // fewer than two the index is out of range, value() gives null, and the inserts below then
        // append at the end.
        QAction* before = file->actions().value(file->actions().size() - 2);
        file->insertSeparator(before);
        file->insertActions(before, {actImportFromOutlook, actExportToOutlook, actImportAppointmentsFromFile,
                                     actExportAppointmentsToFile, actExportDetails, actExportComments,
                                     actExportTaskList});
        // Everything is inserted before the same action, so the entries end up in the order of
        // these calls: exchange items, a separator, the two print menus and a closing separator.
        file->insertSeparator(before);
        file->insertMenu(before, PrintPreviewMenu);
        file->insertMenu(before, PrintMenu);
        file->insertSeparator(before);
    }
    auto* linkedButton = new QToolButton(FAppToolbar);
    linkedButton->setText(QStringLiteral("Add Other Linked Item"));
    linkedButton->setObjectName(QStringLiteral("btnAddOtherLinkedItem"));
    linkedButton->setMenu(AddOtherLinkedItemMenu);
    // The button has no action of its own; with InstantPopup a plain click opens the menu.
    linkedButton->setPopupMode(QToolButton::InstantPopup);
    FAppToolbar->addWidget(linkedButton);
    FAppToolbar->addActions({actLinkAppointment, actLinkResource, actLinkContact, actEditSelectedUser});
}

// Sets each command's state from the rights, the current ids and the selection. These are read
// only at the moment of the call, so it has to run again after any of them changes.
void TCalendarForm::updateExchangeActions(const TCalendarRights& Rights)
{
    // Without a data module both resource rights keep the defaults of TResourceRights.
    TResourceRights resources;
    if (dm) {
        resources.AddResources = dm->HasPermission(prAddResources);
        resources.EditResources = dm->HasPermission(prEditResources);
    }
    const auto apply = [](QAction* Action, TCommandState State) {
        Action->setEnabled(State.Enabled);
        Action->setVisible(State.Visible);
    };
    const int selected = static_cast<int>(cxScheduler1->SelectedEvents().size());
    apply(actAddUser, AddResourceCommand(Rights, resources));
    apply(actEditSelectedUser, EditResourceCommand(Rights, resources, FResourceId));
    apply(actDeleteSelectedUser, DeleteResourceCommand());
    // Uses the same -1 for no appointment as the action's handler, so the state shown and the
    // command agree on the id.
    apply(actLinkAppointment, LinkAppointmentCommand(Rights, dm ? dm->CurrentAppointmentID : -1, selected));
    apply(actLinkResource, LinkResourceCommand(Rights, FResourceId));
    apply(actLinkContact, LinkContactCommand(Rights, FContactId));
}

// ---- Resources and links.

void TCalendarForm::actEditSelectedUserExecute()
{
    // The data module's edit step: nothing without a database, an id or a
    // signed-in user; the vanished row told; an open editor of the id
    // brought forward; else a new one loaded and shown.
    if (dm)
        dm->EditItem(Tdm::TEditCommand::Resource, FResourceId);
}

void TCalendarForm::LinkCurrentItem(int Kind, int Id)
{
    // A negative id means there is nothing to link. The folders table must also be open before the
    // item chooser is called.
    if (!dm || !dm->Folders || !dm->Folders->GetActive() || Id < 0)
        return;
    // The links on show are refreshed only when ChooseAndLinkItem reports a link made; after a
    // cancel they are left alone.
    if (dm->ChooseAndLinkItem(Kind, Id))
        dm->RefreshAllRelatedLinks();
}

// ---- Exchange.

void TCalendarForm::RunOutlookWizard(int /*Step*/)
{
    // The step is ignored, so import and export both end in the same message. Without an open
    // database nothing is said.
    if (!dm || !dm->Connected())
        return;
    // The wizard's Outlook road could only say this from its start page.
    DynaMessOK(mkInformation, OutlookUnavailableText());
}

void TCalendarForm::ImportAppointmentsFromFile()
{
    // Asks for the file first, then splits by the chosen filter: calendar files go to
    // ImportCalendarFile, comma- and tab-separated ones to RunCsvImport, which then needs a full
    // reload of the scheduler.
    if (!dm)
        return;
    // The dialog belongs to the data module and keeps its settings between uses, so every setting
    // that matters here is written again and the old file names are cleared.
    TFileDialog& dialog = dm->od;
    dialog.Title = AppointmentImportTitle();
    dialog.InitialDir = dm->Options.LastImportTextPath;
    dialog.Filter = AppointmentImportFilter();
    dialog.FilterIndex = 1;
    dialog.DefaultExt.clear();
    dialog.FileName.clear();
    dialog.Files.clear();
    dialog.AllowMultiSelect = false;
    dialog.ChooseFolder = false;
    dialog.FileMustExist = true;
    dialog.PathMustExist = true;
    if (!dialog.Execute())
        return;
    // The folder is remembered as soon as a file is chosen, even when the import later stops.
    // ExportAppointmentsToFile starts in the same folder.
    const QString folder = QFileInfo(dialog.FileName).absolutePath();
    dialog.InitialDir = folder;
    dm->Options.LastImportTextPath = folder;
    // The chosen filter decides the kind, not the file's name.
    const TAppointmentFileKind kind = AppointmentFileKind(dialog.FilterIndex);
    if (kind == TAppointmentFileKind::None)
        return;
    if (!dm->Connected() || !dm->DayViewEvents || !dm->DayViewEvents->GetActive()) {
        DynaMessOK(mkInformation, QStringLiteral("Please open a database first."));
        return;
    }
    if (kind == TAppointmentFileKind::Calendar) {
        ImportCalendarFile(dialog.FileName);
        return;
    }
    TCsvImportRequest request;
    request.Kind = TCsvImportKind::Appointments;
    request.FileName = dialog.FileName;
    request.FolderId = 0;
    // None and Calendar have left by now, so the file is separated text, and only Tab changes the
    // separator.
    request.TabSeparated = kind == TAppointmentFileKind::Tab;
    // The imported appointments belong to the resource the calendar shows.
    request.ResourceId = ImportResourceId(dm->DatabaseState.CurrentResourceID, cxScheduler1->SelectedResourceID());
    // Reset before the import runs, so that a cancelled or failed one does not leave the count of
    // an earlier import.
    LastImportCount = 0;
    if (RunCsvImport(*dm, request, this) != 1)
        return;
    // The new rows are shown at once, the overlays with them.
    dm->LoadAppointmentsIntoScheduler();
    dm->LoadTasksIntoScheduler();
    dm->LoadBirthdaysIntoScheduler();
    dm->LoadJournalsIntoScheduler();
    dm->LoadExtraItemsIntoScheduler();
    // The layout comes after all five loads because it has to place what they brought. The
    // repaint, the navigator's marks and the command states follow from it.
    cxScheduler1->Relayout();
    cxScheduler1->viewport()->update();
    MarkNavigatorDays();
    UpdateCalendarActions();
}

void TCalendarForm::ImportCalendarFile(const QString& File)
{
    // The count stays 0 on every early way out; it is set only after the commit. Reading and
    // parsing are finished before the transaction starts, so a bad file never touches the
    // database.
    LastImportCount = 0;
    TSchedulerStorage* storage = cxScheduler1->Storage();
    if (!dm || !storage)
        return;
    QFile file(File);
    if (!file.open(QIODevice::ReadOnly)) {
        DynaMessOK(mkError, QStringLiteral("The file \"%1\" could not be read: %2").arg(File, file.errorString()));
        return;
    }
    // The size is checked before anything is read into memory. The message gives the limit in
    // whole megabytes.
    if (file.size() > kMaxCalendarFileBytes) {
        DynaMessOK(mkError, QStringLiteral("Nothing was imported from \"%1\".\nThe file is larger than %2 MB, "
                                           "more than a calendar file holds.")
                                .arg(QFileInfo(File).fileName())
                                .arg(kMaxCalendarFileBytes / (1024 * 1024)));
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The read has its own bound, because the file can grow after the size was checked, and some
    // files do not report their size. The extra byte makes an oversized file differ from one
    // exactly at the limit.
    const TICalReadResult read = ReadICalendar(file.read(kMaxCalendarFileBytes + 1));
    QApplication::restoreOverrideCursor();
    if (!read.Error.isEmpty()) {
        DynaMessOK(mkError, QStringLiteral("Nothing was imported from \"%1\".\n%2")
                                .arg(QFileInfo(File).fileName(), read.Error));
        return;
    }
    // The range counts only the appointments; the file's tasks are not part of the progress.
    QProgressDialog progress(QStringLiteral("Importing appointments from %1...").arg(QFileInfo(File).fileName()),
                             QStringLiteral("&Cancel"), 0, static_cast<int>(read.Events.size()), this);
    progress.setWindowTitle(QStringLiteral("Import Appointments"));
    progress.setWindowModality(Qt::WindowModal);
    // Qt shows the dialog only when the work is expected to last longer than this half second, so
    // small files import without a flash.
    progress.setMinimumDuration(500);
    const QString resource = ImportResourceId(dm->DatabaseState.CurrentResourceID, cxScheduler1->SelectedResourceID());
    // One transaction for the whole file: a row at a time each waits for
    // the disk, the whole file once. What was posted before a cancel or a
    // refused row stays, as it did row by row.
    dm->StartTransaction();
    // Declared outside the try block because the report after the commit needs all three.
    TICalImportSummary summary;
    int tasksImported = 0;
    QString tasksRefused;
    try {
        // A category comes back by its name, when the database has one of it.
        const auto categoryId = [](const QString& Name) {
            // Locate moves the table to the matching row and GetAsInteger then reads that row's
            // id, so the order of the tests matters. A closed table or an unknown name gives 0.
            TVelmDBTable* categories = dm ? dm->AppCategories.get() : nullptr;
            return categories && categories->GetActive() && categories->Locate("Name", TVariant::FromWideString(Name.toStdU16String()))
                       ? categories->GetAsInteger("id")
                       : 0;
        };
        summary = ImportICalEvents(
            *storage, read.Events, resource,
            [&progress](int Done, int Total) {
                // For a window-modal dialog setValue also processes events, which is how a click
                // on Cancel gets through. It therefore comes before wasCanceled; returning false
                // asks the import to stop.
                progress.setMaximum(Total);
                progress.setValue(Done);
                return !progress.wasCanceled();
            },
            categoryId);
        // Tasks follow in the same transaction, and only after all appointments went in without a
        // cancel or a refusal.
        if (!summary.Cancelled && !summary.Failed)
            tasksImported = importCalendarTasks(read.Tasks, resource, tasksRefused);
    } catch (...) {
        // After the rollback the scheduler may still hold events whose rows are gone, so it is
        // loaded again from the database. The exception then goes on to the caller.
        dm->RollbackTransaction();
        progress.reset();
        dm->LoadAppointmentsIntoScheduler();
        throw;
    }
    progress.reset();
    // A failed commit needs the same reload. LastImportCount is still 0 from the start of the
    // method, which matches the message.
    if (!dm->CommitTransaction()) {
        dm->LoadAppointmentsIntoScheduler();
        cxScheduler1->Relayout();
        DynaMessOK(mkError, QStringLiteral("The appointments of \"%1\" could not be saved; nothing was imported.")
                                .arg(QFileInfo(File).fileName()));
        return;
    }
    // Only appointments are counted here; tasks appear in the report alone.
    LastImportCount = summary.Imported;
    cxScheduler1->Relayout();
    cxScheduler1->viewport()->update();
    MarkNavigatorDays();
    UpdateCalendarActions();
    // The task overlay is loaded again when tasks came in or when there is no task table yet;
    // otherwise the import did not change it.
    if (!dm->TaskEvents || tasksImported > 0)
        dm->LoadTasksIntoScheduler();
    // A cancel still reports what was kept, but as a warning. Remarks on tasks are added behind
    // the text about appointments.
    if (!summary.Failed) {
        QString report = ICalImportReport(summary, File);
        if (tasksImported > 0)
            report += tasksImported == 1 ? QStringLiteral(" 1 task came in too.")
                                         : QStringLiteral(" %1 tasks came in too.").arg(tasksImported);
        if (!tasksRefused.isEmpty())
            report += QStringLiteral(" ") + tasksRefused;
        DynaMessOK(summary.Cancelled ? mkWarning : mkInformation, report);
    }
}

namespace {
// "Add Tasks" and the tasks' top folder type, as the tasks section has them.
constexpr int kCalendarAddTasksRight = 28;
constexpr int kCalendarTaskTopFolderType = 300;
}  // namespace

// Saves the file's tasks and returns how many went in; Refused is filled only when some did not.
// It uses dm without a test and opens no transaction, so it has to be called as ImportCalendarFile
// does, with both in place.
int TCalendarForm::importCalendarTasks(const std::vector<TICalTask>& Tasks, const QString& Resource, QString& Refused)
{
    if (Tasks.empty())
        return 0;
    // The right is checked once for the whole list, before any row is written. An empty list has
    // already left, so a file without tasks never causes this remark.
    if (!dm->HasPermission(kCalendarAddTasksRight)) {
        Refused = QStringLiteral("The file's %1 tasks were not imported: you do not have the \"Add Tasks\" right.")
                      .arg(Tasks.size());
        return 0;
    }
    // The last used task folder wins when it is set, else the folder of the top type is looked up.
    const int folder = dm->DatabaseState.LastTaskFolderId > 0 ? dm->DatabaseState.LastTaskFolderId
                                                              : dm->GetFolderIdByType(kCalendarTaskTopFolderType);
    int imported = 0;
    for (const TICalTask& task : Tasks) {
        // A new record for each task, so no field carries over from the one before, and fields not
        // set here keep the defaults of TaskRecord.
        TaskRecord record;
        // A lookup that gives a negative id is stored as folder 0.
        record.FolderId = std::max(0, folder);
        record.ResourceID = Resource;
        record.Subject = task.Subject;
        record.Notes = task.Notes;
        record.StartDate = task.Start;
        record.DueDate = task.Due;
        record.CompletedDate = task.Completed;
        record.Status = task.Status;
        record.Priority = task.Priority;
        record.PercentComplete = task.PercentComplete;
        record.Done = task.Done;
        QString error;
        // The first refusal ends the loop but does not undo earlier tasks: if the third of five is
        // refused, the result is 2 and Refused holds the reason.
        if (SaveTaskRecord(*dm, record, {}, {}, error) != TTaskSaveResult::Saved) {
            Refused = QStringLiteral("The import of tasks stopped: %1").arg(error);
            break;
        }
        ++imported;
    }
    return imported;
}

void TCalendarForm::ExportAppointmentsToFile()
{
    // -1 means that no export was finished. The real count is set at the end of ExportCalendarFile
    // and is at least 1, since an empty calendar leaves before that.
    LastExportCount = -1;
    if (!dm)
        return;
    // As with the import, the dialog is shared and its settings are written again. It starts in
    // the import's folder, and the folder chosen here is not remembered.
    TFileDialog& dialog = dm->sd;
    dialog.Title = AppointmentExportTitle();
    dialog.InitialDir = dm->Options.LastImportTextPath;
    dialog.Filter = AppointmentExportFilter();
    dialog.FilterIndex = kAppointmentExportICalendar;
    dialog.DefaultExt = QStringLiteral("ics");
    dialog.FileName.clear();
    dialog.OverwritePrompt = true;
    dialog.FileMustExist = false;
    dialog.PathMustExist = true;
    dialog.AllowMultiSelect = false;
    if (!dialog.Execute())
        return;
    // Only these two filters have a writer. Any other choice is told to the user before a file is
    // touched.
    if (dialog.FilterIndex != kAppointmentExportICalendar && dialog.FilterIndex != kAppointmentExportVCalendar) {
        DynaMessOK(mkInformation, QStringLiteral("The calendar writes iCalendar files (*.ics) and vCalendar files "
                                                 "(*.vcs); choose one of those kinds of file. Nothing was written."));
        return;
    }
    TSchedulerStorage* storage = cxScheduler1->Storage();
    if (!storage || !dm->Connected()) {
        DynaMessOK(mkInformation, QStringLiteral("Please open a database first."));
        return;
    }
    // The kind follows the file's name; a name without one takes the filter's.
    QString target = dialog.FileName;
    // "plan" with the vCalendar filter becomes "plan.vcs". A name with a suffix is kept whatever
    // the filter, and ExportCalendarFile judges by that suffix alone.
    if (QFileInfo(target).suffix().isEmpty())
        target += dialog.FilterIndex == kAppointmentExportVCalendar ? QStringLiteral(".vcs") : QStringLiteral(".ics");
    ExportCalendarFile(target);
}

void TCalendarForm::ExportCalendarFile(const QString& File)
{
    // Collects the appointments, builds the whole file in memory and writes it in one go. It asks
    // nothing, so the choice of the target belongs to the caller.
    LastExportCount = -1;
    TSchedulerStorage* storage = cxScheduler1->Storage();
    if (!dm || !storage)
        return;
    TICalExportNames names;
    // An id of 0 or less, or a missing table, gives an empty category name.
    names.Category = [](int Id) {
        QString name;
        if (dm && Id > 0 && dm->AppCategories)
            dm->GetTypeName(dm->AppCategories.get(), Id, name, false);
        return name;
    };
    // Notes may be rich text in XML or plain text. Only text that looks like XML and also loads is
    // reduced to its plain text; anything else is exported unchanged, so a note is not lost
    // because it cannot be parsed.
    names.PlainNotes = [](const QString& Message) {
        const QByteArray bytes = Message.toUtf8();
        if (!looksLikeXml(bytes))
            return Message;
        RichDocument document;
        return loadRichXml(bytes, document) ? plainText(document) : Message;
    };
    // Qt stacks override cursors, so each way out below restores exactly once, and does so before
    // a message appears.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The file holds every appointment, not only the ranges shown so far.
    storage->EnsureAllLoaded();
    const std::vector<TICalExportEvent> events = AppointmentsForExport(*storage, names);
    if (events.empty()) {
        QApplication::restoreOverrideCursor();
        DynaMessOK(mkInformation, QStringLiteral("The calendar holds no appointments to export; nothing was written."));
        return;
    }
    // A vCalendar file by its name (the "vCalendar files" filter adds .vcs).
    QStringList withoutRecurrence;
    // The case of the suffix does not matter, so "Plan.VCS" is a vCalendar file. Every other
    // suffix gets iCalendar content.
    const bool vcalendar = QFileInfo(File).suffix().compare(QLatin1String("vcs"), Qt::CaseInsensitive) == 0;
    // Only the vCalendar writer gets the list for appointments written without their recurrence.
    // For iCalendar it stays empty, and the note at the end is left out.
    const QByteArray bytes = vcalendar ? WriteVCalendar(events, {}, &withoutRecurrence) : WriteICalendar(events, {});
    const bool saved = writeFileAtomically(File, bytes).saved();
    QApplication::restoreOverrideCursor();
    if (!saved) {
        DynaMessOK(mkError, QStringLiteral("The appointments could not be written to \"%1\"; nothing was written.")
                                .arg(QFileInfo(File).fileName()));
        return;
    }
    // After this only the file's owner can read and write it, on systems with such permissions. It
    // comes after the save because the file must exist first.
    QFile::setPermissions(File, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    LastExportCount = static_cast<int>(events.size());
    QString report = LastExportCount == 1
                         ? QStringLiteral("Exported 1 appointment to \"%1\".").arg(QFileInfo(File).fileName())
                         : QStringLiteral("Exported %1 appointments to \"%2\".")
                               .arg(LastExportCount)
                               .arg(QFileInfo(File).fileName());
    if (!withoutRecurrence.isEmpty())
        report += QLatin1Char('\n') + VCalendarWithoutRecurrenceNote(withoutRecurrence);
    DynaMessOK(mkInformation, report);
}

// ---- Previews and prints.

void TCalendarForm::PrintCalendarItem(TPrintSubject What, int Mode)
{
    // All print and preview commands end here, and Mode is passed on unchanged. The test of dm
    // also covers printCalendarAsShown, which uses it without one.
    if (!dm)
        return;
    switch (What) {
    case TPrintSubject::Tasks: {
        // The task pad is reached through a cast across to TTaskPadHost, which is null when the
        // form's actual class is not such a host. No host and no pad get the same message.
        auto* host = dynamic_cast<TTaskPadHost*>(this);
        QAbstractItemView* pad = host ? host->TaskPad() : nullptr;
        if (!pad) {
            DynaMessOK(mkInformation, QStringLiteral("Printing the task pad is not available yet in this version."));
            return;
        }
        dm->PrintTreeList(pad, Mode);
        return;
    }
    case TPrintSubject::Details:
        // The record's tab is switched before printing, here to the details and below to the
        // comments.
        RecordTabsChange(0);
        dm->PrintRichView(rveAppDet, Mode);
        return;
    case TPrintSubject::Comments:
        RecordTabsChange(1);
        // The editor is read only after the tab change; without one nothing is printed.
        if (FCommentsEditor)
            dm->PrintRichView(FCommentsEditor->rve, Mode);
        return;
    case TPrintSubject::Calendar:
        printCalendarAsShown(Mode);
        return;
    }
}

void TCalendarForm::printCalendarAsShown(int Mode)
{
    // No printer test here: the picture goes to the preview whatever the
    // printer, and its print dialog offers a PDF file.
    TPrintPreviewOpenMark printing(*dm);
    // Made after the mark above, so it is destroyed first and the mark lasts for the preview's
    // whole life.
    TPrintPrev preview(this, *dm);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Takes the wait cursor away exactly once: by the call below in the normal course, or by the
    // destructor when a step before it throws. Done keeps the destructor from removing a second
    // cursor from Qt's stack.
    struct TRestore {
        bool Done = false;
        void operator()()
        {
            if (!Done)
                QApplication::restoreOverrideCursor();
            Done = true;
        }
        ~TRestore() { (*this)(); }
    } restore;
    // Margins first, then the scheduler's picture, then the pages, so that the pages are formatted
    // with both already set.
    preview.SetMarginsFromPageSettings();
    preview.PreviewControl(cxScheduler1);
    preview.FormatPages();
    // Called before the preview opens, or the wait cursor would stay over the dialog for as long
    // as it is shown.
    restore();
    preview.BindPreview();
    preview.TBItem1Click();
    // Mode 0 opens the preview and waits until it is closed. Any other mode never shows the window
    // and goes straight to the print step.
    if (Mode == 0)
        preview.exec();
    else
        preview.TBItem8Click();
}
