// The calendar's resource, link, import and print commands: their enabled
// and visible rules case by case; the resource editor opened once per
// resource and a vanished resource told; a link from an appointment stored
// and shown at once; a CSV file written by Python's csv module and an
// iCalendar file written by python3-icalendar imported for the current
// resource and shown at once; and the calendar as shown in the preview.
#include "sections/calendar/window/calendar_exchange_commands.h"
#include "sections/calendar/window/calendar_window_test_support.h"
#include "sections/calendar/ical/ical_test_files.h"

#include "app/links/related_links_list.h"
#include "app/sections/item_editor.h"
#include "app/sections/task_pad_host.h"
#include "app/printing/print_prev.h"
#include "foundation/dialogs/file_dialog.h"
#include "foundation/winutils/desktop_checks.h"
#include "app/csv/csv_dialog_test_support.h"
#include "testing/support/modal_answer.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(CalendarExchangeRules, TheCommandsFollowTheirRights)
{
    // Left at its defaults to stand for a user with nothing open and no rights.
    TCalendarRights none;
    TCalendarRights all;
    all.Connected = all.FoldersOpen = all.AddLinks = true;
    TResourceRights resources{true, true};
    const TCommandState on{true, true}, off{false, false};
    EXPECT_EQ(AddResourceCommand(all, resources), on);
    EXPECT_EQ(AddResourceCommand(none, resources), off);
    // Only the add right is withdrawn while the edit right stays, which shows that one does not
    // stand in for the other.
    EXPECT_EQ(AddResourceCommand(all, {false, true}), off);
    EXPECT_EQ(EditResourceCommand(all, resources, 0), on);
    // Shown with the right alone, enabled with a current resource.
    EXPECT_EQ(EditResourceCommand(all, resources, -1), (TCommandState{false, true}));
    // Id 4 is a usable resource, so it is the missing connection alone that disables the command
    // while it stays visible.
    EXPECT_EQ(EditResourceCommand(none, resources, 4), (TCommandState{false, true}));
    EXPECT_EQ(EditResourceCommand(all, {true, false}, 4), off);
    EXPECT_EQ(DeleteResourceCommand(), off);
    EXPECT_EQ(LinkAppointmentCommand(all, 5, 1), on);
    EXPECT_EQ(LinkAppointmentCommand(all, -1, 1), off);
    EXPECT_EQ(LinkAppointmentCommand(all, 5, 0), off);
    // Resource id 0 is accepted, while contact id 0 below is refused: the resource rule tests for
    // -1, the contact rule for values above 0.
    EXPECT_EQ(LinkResourceCommand(all, 0), on);
    EXPECT_EQ(LinkResourceCommand(all, -1), off);
    EXPECT_EQ(LinkContactCommand(all, 3), on);
    EXPECT_EQ(LinkContactCommand(all, 0), off);
    TCalendarRights noLinks = all;
    noLinks.AddLinks = false;
    // The ids and the selection count would all pass, so the missing link right is the only thing
    // that can turn the three commands off.
    for (TCommandState state : {LinkAppointmentCommand(noLinks, 5, 1), LinkResourceCommand(noLinks, 1),
                                LinkContactCommand(noLinks, 3)})
        EXPECT_EQ(state, off);
    EXPECT_EQ(AppointmentFileKind(1), TAppointmentFileKind::Comma);
    EXPECT_EQ(AppointmentFileKind(2), TAppointmentFileKind::Tab);
    EXPECT_EQ(AppointmentFileKind(3), TAppointmentFileKind::Calendar);
    EXPECT_EQ(AppointmentFileKind(4), TAppointmentFileKind::Calendar);
    EXPECT_EQ(ImportResourceId(QStringLiteral("R-1"), QStringLiteral("R-2")), QStringLiteral("R-1"));
    EXPECT_EQ(ImportResourceId(QString(), QStringLiteral("R-2")), QStringLiteral("R-2"));
}

// Within a few steps of each channel (a gradient fill starts at the colour).
bool closeTo(const QColor& A, const QColor& B)
{
    // The limit is on the sum of the three differences, not on each one: 8 + 8 + 7 = 23 passes,
    // and so does a single channel that is off by 23, but 8 + 8 + 8 = 24 fails.
    return std::abs(A.red() - B.red()) + std::abs(A.green() - B.green()) + std::abs(A.blue() - B.blue()) < 24;
}

// Takes the place of the resource editor so that a test can tell an editor that was opened from
// one that was only raised. It keeps the record id it is given and counts loads, and reads nothing
// from the database.
class TResourceEditorStandIn : public QWidget, public TItemEditor {
public:
    int RecordId() const override { return FId; }
    void SetRecordId(int Id) override { FId = Id; }
    void InitNewItem() override {}
    void LoadItem() override { ++Loads; }
    // Shared by all instances, so a load by a second editor is counted too. It outlives each test,
    // which is why SetUp sets it back to 0.
    static inline int Loads = 0;

private:
    // Stays -1 until SetRecordId is called.
    int FId = -1;
};

// The open dialog answered with File under filter FilterIndex, for one scope.
class TImportFileAnswer {
public:
    // The file name and index are copied into the presenter, but Title is kept as a pointer, so
    // the string behind it must live as long as this object. Pass nullptr when the title does not
    // matter.
    TImportFileAnswer(const QString& File, int FilterIndex, QString* Title)
    {
        // Setting a presenter hands back the one before it, which the destructor puts back.
        // Without that, later dialogs would go on getting this answer.
        FOld = SetFileDialogPresenter([File, FilterIndex, Title](TFileDialog& Dialog) {
            // Title and filter are joined with '|' so that the caller can check both in one
            // comparison.
            if (Title)
                *Title = Dialog.Title + QLatin1Char('|') + Dialog.Filter;
            Dialog.FileName = File;
            Dialog.FilterIndex = FilterIndex;
            // Returning true stands for the user accepting the dialog.
            return true;
        });
    }
    ~TImportFileAnswer() { SetFileDialogPresenter(FOld); }

private:
    TFileDialogPresenter FOld;
};

class CalendarExchange : public CalendarWindow {
protected:
    void SetUp() override
    {
        CalendarWindow::SetUp();
        TResourceEditorStandIn::Loads = 0;
        RegisterItemEditor(QStringLiteral("TResourceItemEditor2Form"), [] { return new TResourceEditorStandIn; });
        Exec("INSERT INTO Resources (Caption, ResourceID, Visible) VALUES ('Ada Fox', 'R-ADA', TRUE);"
             "INSERT INTO Resources (Caption, ResourceID, Visible) VALUES ('Sam Lee', 'R-SAM', TRUE);");
        // The rows were inserted with plain SQL, so the scheduler's resources have to be loaded
        // again before a test can select them.
        data_->LoadSchedulerResources();
    }
    void TearDown() override
    {
        // Clean-up runs in the reverse order of SetUp: open editors go first, then their factory
        // and the item chooser, and the base fixture last.
        for (QWidget* editor : ItemEditorsOf(QStringLiteral("TResourceItemEditor2Form")))
            delete editor;
        RegisterItemEditor(QStringLiteral("TResourceItemEditor2Form"), {});
        module_->ChooseItemDialog = {};
        CalendarWindow::TearDown();
    }
    // Looks up the row id behind a resource's text id, as the database assigns the ids and the
    // form and the editors work with the number. The text goes into the SQL unescaped, so pass
    // plain literals only.
    int ResourceRow(const char* ResourceId)
    {
        return Query(std::string("SELECT id FROM Resources WHERE ResourceID = '") + ResourceId + "'")->GetAsInteger("id");
    }
    // Events are deselected first so that the resource alone is the selection. The form's
    // selection handler and the action update are then called directly, in that order, so that
    // FResourceId and the enabled states are current when the test reads them.
    void MakeCurrent(const QString& ResourceId)
    {
        control().ClearEventSelection();
        control().SetSelectedResourceID(ResourceId);
        form_->cxScheduler1SelectionChanged();
        form_->UpdateCalendarActions();
    }
};

// Triggers the edit command twice for one resource and once for another, then again after the
// second resource's row is gone, and counts the editors after each stage.
TEST_F(CalendarExchange, EditResourceDetailsRaisesTheOpenEditorOfThatResourceOnly)
{
    MakeCurrent(QStringLiteral("R-ADA"));
    ASSERT_EQ(form_->FResourceId, ResourceRow("R-ADA"));
    ASSERT_TRUE(form_->actEditSelectedUser->isEnabled());
    form_->actEditSelectedUser->trigger();
    form_->actEditSelectedUser->trigger();
    EXPECT_EQ(ItemEditorsOf(QStringLiteral("TResourceItemEditor2Form")).size(), 1);
    // One load after two triggers shows that the second trigger reused the open editor and did not
    // load it again.
    EXPECT_EQ(TResourceEditorStandIn::Loads, 1);
    MakeCurrent(QStringLiteral("R-SAM"));
    form_->actEditSelectedUser->trigger();
    // The check below counts on the newer editor being second in this list.
    const QList<QWidget*> editors = ItemEditorsOf(QStringLiteral("TResourceItemEditor2Form"));
    ASSERT_EQ(editors.size(), 2);
    EXPECT_EQ(AsItemEditor(editors[1])->RecordId(), ResourceRow("R-SAM"));
    EXPECT_TRUE(editors[1]->isVisible());
    // "Delete Selected Resource" never comes up.
    EXPECT_FALSE(form_->actDeleteSelectedUser->isEnabled());
    EXPECT_FALSE(form_->actDeleteSelectedUser->isVisible());
    // A resource removed meanwhile is told and opens nothing.
    ASSERT_TRUE(module_->Resources->LocateAndDelete("id", TVariant::FromInteger(ResourceRow("R-SAM"))));
    // Both editors are removed so that the empty list expected below can only mean that the next
    // trigger opened none. R-SAM is still the form's current resource, as MakeCurrent has not been
    // called since, so the trigger works on an id whose row no longer exists.
    for (QWidget* editor : ItemEditorsOf(QStringLiteral("TResourceItemEditor2Form")))
        delete editor;
    form_->actEditSelectedUser->trigger();
    EXPECT_EQ(dialogs_.filter("Unable to edit this record because it no longer exists in the database.").size(), 1);
    EXPECT_TRUE(ItemEditorsOf(QStringLiteral("TResourceItemEditor2Form")).isEmpty());
    // Without "Edit Resources" the command is not shown.
    Grant({prCalendar, prAddAppointments});
    // The granted list holds neither resource right. The edit command is shown by its right alone
    // and the add command only when enabled, so both disappear.
    EXPECT_FALSE(form_->actEditSelectedUser->isVisible());
    EXPECT_FALSE(form_->actAddUser->isVisible());
}

// Adds an appointment through the editor, links it to an item picked by a canned answer, then
// checks the stored row and the list in the window.
TEST_F(CalendarExchange, ALinkFromAnAppointmentIsStoredAndListedAtOnce)
{
    MakeCurrent(QStringLiteral("R-ADA"));
    const int id = AddThroughEditor(QStringLiteral("Planning"), CalAt(2026, 2, 10, 10), CalAt(2026, 2, 10, 11));
    // An id above 0 means the appointment was saved; otherwise the dialogs shown so far are
    // printed to explain the failure.
    ASSERT_GT(id, 0) << dialogs_.join("\n").toStdString();
    control().GoToDate(CalAt(2026, 2, 10, 0));
    // The link command needs a current appointment and at least one selected event, so the new
    // event is selected before the actions are updated.
    control().SelectEvent(Find(QStringLiteral("Planning")));
    form_->RecordTabsChange(2);
    form_->UpdateCalendarActions();
    ASSERT_TRUE(form_->actLinkAppointment->isEnabled());
    // Answers in place of the item chooser with record 41. The 602 in this answer is not what ends
    // up in the link: the row below is expected to have ToIdType 2000.
    module_->ChooseItemDialog = [](Tdm::TChosenItem& Chosen) {
        Chosen = {41, 602, QStringLiteral("contact://0/41")};
        return true;
    };
    // The program knows the window as the calendar section's.
    module_->SectionWindows[1] = form_;
    form_->actLinkAppointment->trigger();
    ASSERT_EQ(Count("Links"), 1);
    auto row = Query("SELECT * FROM Links");
    EXPECT_EQ(row->GetAsInteger("FromId"), id);
    EXPECT_EQ(row->GetAsInteger("FromIdType"), 3000);
    EXPECT_EQ(row->GetAsInteger("ToId"), 41);
    EXPECT_EQ(row->GetAsInteger("ToIdType"), 2000);
    // The list is read without any reload by the test, so the command itself must have refreshed
    // it.
    EXPECT_EQ(form_->vstAppLinks->model()->rowCount(), 1);
    // Without "Add Related Links" none of the three link commands shows.
    Grant({prCalendar, prAddAppointments, prEditAppointments, prEditContacts});
    // The event is still selected, so the missing link right is what hides the appointment
    // command.
    for (QAction* link : {form_->actLinkAppointment, form_->actLinkResource, form_->actLinkContact})
        EXPECT_FALSE(link->isVisible()) << link->text().toStdString();
}

// Runs an import from end to end: Python writes ten rows, the file dialog and the CSV dialog are
// answered by callbacks, and the result is checked both in the database and in the scheduler's
// store.
TEST_F(CalendarExchange, ACsvFileComesInForTheCurrentResourceAndShowsAtOnce)
{
    MakeCurrent(QStringLiteral("R-ADA"));
    // Python's csv module writes the file: quoted fields, a comma and a
    // line break inside them, a non-Latin subject, dates as the user's
    // short date and time forms ("m/d/yyyy h:nn AMPM" here).
    const std::string script = R"PY(
import csv, sys, datetime
with open(sys.argv[1] + '/last_year.csv', 'w', newline='', encoding='utf-8') as f:
    w = csv.writer(f, quoting=csv.QUOTE_ALL)
    w.writerow(['Title', 'Begins', 'Ends', 'Where', 'What'])
    for i in range(10):
        start = datetime.datetime(2026, 2, 10 + (i % 3), 9 + i % 5, 30)
        end = start + datetime.timedelta(hours=1)
        fmt = lambda d: '%d/%d/%d %d:%02d %s' % (d.month, d.day, d.year, (d.hour - 1) % 12 + 1, d.minute,
                                                  'AM' if d.hour < 12 else 'PM')
        subject = 'Встреча %d' % i if i == 3 else 'Review, round %d' % i
        w.writerow([subject, fmt(start), fmt(end), 'Room "B"', 'Line one\nline two'])
)PY";
    const QString folder = QString::fromStdString(dir_.path().toStdString());
    {
        // The inner scope closes the file, which flushes it to disk before Python is started on
        // it.
        QFile file(folder + "/make_csv.py");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(script.c_str());
    }
    ASSERT_EQ(RunProgram({"/usr/bin/python3", (folder + "/make_csv.py").toStdString(), folder.toStdString()}).exitCode, 0);
    QString title;
    // Starts at -1 so that a CSV dialog that never showed fails the check for 10 instead of
    // passing unseen.
    int imported = -1;
    // Has to be set up before the command is triggered, because the dialog is answered while the
    // trigger call is still running.
    WhenCsvDialogShows([&imported](TImportCSVForm& Form) {
        EXPECT_EQ(Form.ResourceId, QStringLiteral("R-ADA"));
        EXPECT_EQ(Form.FieldCount(), 5);
        // Columns are mapped by position, as headings such as "Begins" and "Where" are not the
        // names of the fields they fill.
        MapCsvColumnsAndImport(Form, {{0, "Subject"}, {1, "StartDate"}, {2, "EndDate"}, {3, "Location"}, {4, "Notes"}});
        imported = Form.ImportedCount();
    });
    {
        // Index 1 selects the comma-separated kind. The scope ends right after the trigger, which
        // puts the former presenter back.
        TImportFileAnswer answer(folder + "/last_year.csv", 1, &title);
        form_->actImportAppointmentsFromFile->trigger();
    }
    EXPECT_EQ(title, QStringLiteral("Velm Zentavo  - Import Appointments from File|Comma Separated Values files(*.csv)"
                                    "|*.csv|Tab Delimited Values files (*.csv)|*.csv|vCalendar files (*.vcs)|*.vcs|"
                                    "iCalendar files (*.ics)|*.ics|"));
    // The folder alone is remembered, without the file name.
    EXPECT_EQ(module_->Options.LastImportTextPath, folder);
    ASSERT_EQ(imported, 10);
    auto rows = Query("SELECT * FROM DayViewEvents ORDER BY id");
    int count = 0;
    // The loop would pass on an empty table, so the rows are counted and the total is checked
    // after it.
    for (; !rows->GetEof(); rows->Next(), ++count) {
        EXPECT_EQ(rows->GetAsWideString("ResourceID"), QStringLiteral("R-ADA"));
        EXPECT_EQ(rows->GetAsInteger("Options"), 2);
        EXPECT_EQ(rows->GetAsInteger("ParentID"), -2);
        EXPECT_EQ(rows->GetAsWideString("Location"), QStringLiteral("Room \"B\""));
    }
    EXPECT_EQ(count, 10);
    // In the store at once, with the first row's times.
    const TSchedulerEvent* first = Find(QStringLiteral("Review, round 0"));
    ASSERT_NE(first, nullptr);
    // Row 0 starts on 10 February at 9:30. Times are counted in days, so the half hour is added as
    // 30 of the day's 1440 minutes.
    EXPECT_DOUBLE_EQ(first->Start(), CalAt(2026, 2, 10, 9) + 30.0 / 1440);
    EXPECT_EQ(first->Data().Message, QStringLiteral("Line one\nline two"));
    // Row 3 carries the non-Latin subject and also the noon case: hour 9 + 3 = 12 is written as
    // "2/10/2026 12:30 PM". Only the subject is checked here.
    EXPECT_NE(Find(QStringLiteral("Встреча 3")), nullptr);
}

// Imports a generated iCalendar file for R-SAM and checks that a weekly series arrives as a
// pattern row with its exception tied to it.
TEST_F(CalendarExchange, AnICalendarFileComesInWithItsSeries)
{
    MakeCurrent(QStringLiteral("R-SAM"));
    const QString folder = dir_.path();
    ASSERT_FALSE(WriteICalendarShapes(folder).isEmpty());
    {
        // Index 4 leads to the Calendar kind, which takes the file past the CSV dialog.
        TImportFileAnswer answer(folder + "/meetings.ics", 4, nullptr);
        form_->actImportAppointmentsFromFile->trigger();
    }
    // Five is the number of events, not of rows: the left-out occurrence takes a sixth row that is
    // not counted.
    EXPECT_EQ(form_->LastImportCount, 5);
    EXPECT_EQ(dialogs_.filter("Imported 5 appointments from \"meetings.ics\". 1 of them came in without their "
                              "recurrence").size(),
              1)
        << dialogs_.join("\n").toStdString();
    // Five events and the left-out occurrence under the weekly series.
    EXPECT_EQ(Count("DayViewEvents"), 6);
    // EventType 1 picks the row that holds the series itself; the row with type 3 below must name
    // it as its parent.
    auto pattern = Query("SELECT * FROM DayViewEvents WHERE Subject = 'Team sync' AND EventType = 1");
    ASSERT_FALSE(pattern->GetEof());
    EXPECT_EQ(pattern->GetAsWideString("ResourceID"), QStringLiteral("R-SAM"));
    const int patternId = pattern->GetAsInteger("id");
    auto exception = Query("SELECT * FROM DayViewEvents WHERE EventType = 3");
    EXPECT_EQ(exception->GetAsInteger("ParentID"), patternId);
    EXPECT_NE(Find(QString::fromUtf8("Звонок 東京")), nullptr);
}

TEST_F(CalendarExchange, ADamagedCalendarFileImportsNothingAndSaysWhy)
{
    const QString file = dir_.path() + "/broken.ics";
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // The calendar around it is well formed, but the event has a summary and no DTSTART, so
        // there is no time to place it at.
        out.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nSUMMARY:No start\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    }
    TImportFileAnswer answer(file, 4, nullptr);
    form_->actImportAppointmentsFromFile->trigger();
    EXPECT_EQ(Count("DayViewEvents"), 0);
    EXPECT_EQ(dialogs_.filter("Nothing was imported from \"broken.ics\".").size(), 1) << dialogs_.join("\n").toStdString();
}

TEST_F(CalendarExchange, WithoutAPrinterTheDetailsPrintStopsWithItsMessage)
{
    // The message under test appears only where no default printer exists, so on other machines
    // the test is skipped rather than failed.
    if (DefaultPrinterExists())
        GTEST_SKIP() << "a default printer is installed here";
    MakeCurrent(QStringLiteral("R-ADA"));
    AddThroughEditor(QStringLiteral("Planning"), CalAt(2026, 2, 10, 10), CalAt(2026, 2, 10, 11));
    // PDF printing is switched off so that it cannot serve in place of a printer. The switch
    // reaches beyond this test, so it is turned back on right after the trigger, before any check.
    SetPdfPrintingAvailable(false);
    form_->RecordTabsChange(2);
    form_->PrintCommands[0]->trigger();
    SetPdfPrintingAvailable(true);
    // Tab 2 was chosen above, and the print command is expected to leave the tag at 0 even though
    // it stopped.
    EXPECT_EQ(form_->RecordTabsTag, 0);
    EXPECT_EQ(dialogs_.filter("A default printer must be defined first.").size(), 1);
    // A print that stopped early must not leave the preview marked as open.
    EXPECT_FALSE(module_->PrintPreviewOpen);
    // The task pad's list says plainly while it cannot be printed.
    form_->PrintPreviewCommands[2]->trigger();
    EXPECT_EQ(dialogs_.filter("not available yet").size(), 1) << dialogs_.join("\n").toStdString();
}

TEST_F(CalendarExchange, TheListOfTasksGoesToTheListPrintingWithThePad)
{
    QAbstractItemView* printed = nullptr;
    int mode = -1;
    // The hook receives the list and the mode in place of real printing. It refers to local
    // variables, so it is emptied again before they go out of scope.
    module_->PrintTreeListHook = [&](QAbstractItemView* List, int Mode) {
        printed = List;
        mode = Mode;
    };
    form_->PrintCommands[2]->trigger();
    module_->PrintTreeListHook = {};
    // The form may or may not host a task pad, so both outcomes are checked: with a pad, that very
    // view must reach the hook with mode 1; without one, the hook must stay uncalled and a message
    // must appear.
    auto* host = dynamic_cast<TTaskPadHost*>(form_);
    if (QAbstractItemView* pad = host ? host->TaskPad() : nullptr) {
        EXPECT_EQ(printed, pad);
        EXPECT_EQ(mode, 1);
    } else {
        EXPECT_EQ(printed, nullptr);
        EXPECT_EQ(dialogs_.filter("Printing the task pad is not available yet in this version.").size(), 1);
    }
}

TEST_F(CalendarExchange, TheLinkedItemMenuAndTheOutlookCommandsAreThere)
{
    QStringList linked;
    for (QAction* item : form_->AddOtherLinkedItemMenu->actions())
        linked << item->objectName();
    // The lists are compared in order, so moving a menu entry fails this check just as removing
    // one does.
    EXPECT_EQ(linked, (QStringList{"actAddLinkedNote", "actAddLinkedContact", "actAddLinkedJournal",
                                   "actAddLinkedMindscape", "actAddLinkedAppointment", "actAddLinkedTask",
                                   "actAddLinkedMail", "actAddLinkedBookmark", "actAddLinkedResource",
                                   "actAddLinkedTransaction", "actAddLinkedFile", "actAddLinkedLocalFolder"}));
    // No Outlook here: the commands say so and open nothing.
    form_->actImportFromOutlook->trigger();
    form_->actExportToOutlook->trigger();
    // One message for each of the two commands.
    EXPECT_EQ(dialogs_.filter("Outlook is not available on this system.").size(), 2);
    for (QAction* hidden : {form_->actExportDetails, form_->actExportComments, form_->actExportTaskList})
        EXPECT_FALSE(hidden->isVisible());
    // The appointments' export writes iCalendar files, so it is offered as the import is.
    EXPECT_TRUE(form_->actExportAppointmentsToFile->isVisible());
}

// Puts a strongly coloured event in a tall calendar, opens the preview and looks for that colour
// in the picture, which shows that the calendar's real content was captured.
TEST_F(CalendarExchange, TheCalendarAsShownGoesIntoThePreviewAsPagesOfItsPicture)
{
    MakeCurrent(QStringLiteral("R-ADA"));
    AddThroughEditor(QStringLiteral("Board meeting"), CalAt(2026, 2, 10, 9), CalAt(2026, 2, 10, 11));
    TSchedulerEvent* event = Find(QStringLiteral("Board meeting"));
    ASSERT_NE(event, nullptr);
    // This is a copy; changing it does nothing to the event until ModifyEvent hands it to the
    // storage.
    TSchedulerEventData values = event->Data();
    values.LabelColor = 0x3050E0;  // a strong red (BGR)
    Storage().ModifyEvent(event, values);
    control().GoToDate(CalAt(2026, 2, 10, 0), TGoToDateMode::WorkWeek);
    control().ClearEventSelection();
    // The height of 1900 is there to make the picture too tall for one page, which the page count
    // at the end relies on. Pending events are then processed so that the new size takes effect
    // before printing.
    form_->resize(900, 1900);
    QApplication::processEvents();
    int pages = 0;
    bool sawColour = false;
    QSize picture;
    // The callback runs while the trigger below is waiting on the modal preview, so it has to be
    // in place first. It copies the page count and picture size into locals because they are
    // checked only after the preview has ended.
    const ModalAnswer answer = AnswerModal<TPrintPrev>([&](TPrintPrev* preview) {
        EXPECT_TRUE(module_->PrintPreviewOpen);
        pages = preview->RVPrint1.pageCount();
        picture = preview->ControlPicture.size();
        // Looks at every second pixel in both directions and stops at the first match. The label
        // 0x3050E0 is in BGR order, so its red is 0xE0, its green 0x50 and its blue 0x30, the
        // reverse of how QColor takes them.
        for (int y = 0; y < picture.height() && !sawColour; y += 2)
            for (int x = 0; x < picture.width() && !sawColour; x += 2)
                sawColour = closeTo(preview->ControlPicture.pixelColor(x, y), QColor(0xE0, 0x50, 0x30));
        preview->grab().save(screenshotPath("calendar-print-preview"));
        // Comes last, as it ends the preview and lets the trigger call return.
        preview->MMButton2->click();
    });
    form_->PrintPreviewCommands[3]->trigger();
    EXPECT_FALSE(module_->PrintPreviewOpen);
    EXPECT_EQ(picture.width(), control().width());
    // The picture may be taller than the control on screen, but never shorter, while its width has
    // to match exactly.
    EXPECT_GE(picture.height(), control().height());
    EXPECT_TRUE(sawColour);
    // A calendar taller than a page runs over as many pages as it needs.
    EXPECT_GE(pages, 2);
}

}  // namespace
