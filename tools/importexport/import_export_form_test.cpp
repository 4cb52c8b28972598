// The wizard offscreen: the start actions and choice pages by rights, Next
// and Back through the pages, the roads this system cannot travel, the
// export page's range captions and formats, Start's checks and what a
// finished export leaves, the error of a file that cannot be written; the
// device window; the screenshots.
#include "tools/importexport/importexport_test_support.h"

#include "tools/importexport/import_export_form.h"
#include "tools/importexport/list_window_stand_in.h"
#include "tools/importexport/pocketpc_info_form.h"
#include "testing/support/outside_reference.h"

#include <QAction>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Identifies the shown page by the object name of the stack's current widget, so the expectations
// hold whatever order the pages were added in.
QString pageOf(const TImportExportForm& Form) { return Form.PageControl1->currentWidget()->objectName(); }

} // namespace

using TWizard = TImportExportFixture;

TEST_F(TWizard, TheStartPageAndTheChoicePagesFollowTheRights)
{
    struct Case {
        const char* Name;
        std::vector<int> Rights;
        bool Import;
        bool Export;
        bool ContactsImport;
        bool ContactsExport;
    };
    // "no Import" lacks only right 13 of the first row and loses the import side alone. "no
    // contacts" lacks 2, 9, 12 and 103: both start actions stay enabled, while the contact buttons
    // of both roads are disabled.
    const Case cases[] = {
        {"everything", {1, 2, 3, 9, 12, 103, 13, 14}, true, true, true, true},
        {"no Import", {1, 2, 3, 9, 12, 103, 14}, false, true, false, true},
        {"no contacts", {1, 3, 13, 14}, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The administrator flag is cleared so that the row's list of rights is what the
        // expectations depend on.
        module->CurrentUser.IsAdministrator = false;
        SignIn(c.Rights);
        // Built after the sign-in and anew for each row, so no button state is carried over from
        // the row before.
        TImportExportForm form(*module);
        EXPECT_EQ(pageOf(form), "tsBegin");
        EXPECT_EQ(form.actBeginImport->isEnabled(), c.Import);
        EXPECT_EQ(form.actBeginExport->isEnabled(), c.Export);
        EXPECT_FALSE(form.actBeginSyncOutlook->isEnabled());
        EXPECT_EQ(form.actBeginSyncOutlook->toolTip(), "Outlook is not available on this system.");
        EXPECT_FALSE(form.actBeginSyncPPC->isEnabled());
        EXPECT_EQ(form.actBeginSyncPPC->toolTip(), "Pocket PC devices are not available on this system.");
        EXPECT_FALSE(form.actBack->isEnabled());
        EXPECT_FALSE(form.actNext->isEnabled());
        EXPECT_EQ(form.ChoiceButton("rbImportContactsFile")->isEnabled(), c.ContactsImport);
        EXPECT_EQ(form.ChoiceButton("rbExportContactsFile")->isEnabled(), c.ContactsExport);
        // Without the import right the whole general import page must be disabled, not just its
        // contacts button. The names come from the page's own table, so a button added there is
        // checked too.
        if (!c.Import) {
            for (const TChoiceButton& button : ChoiceButtons(TChoicePage::GenImport))
                EXPECT_FALSE(form.ChoiceButton(button.Name)->isEnabled()) << button.Name;
        }
        // These four are expected disabled in every row, the one with the fullest rights included:
        // the tooltip gives unavailability as the reason, not a missing right.
        for (const char* name : {"rbExportBookmarksFile", "rbExportScribeFile", "rbExportJournalFile",
                                 "rbExportSpreadsheetFile"}) {
            EXPECT_FALSE(form.ChoiceButton(name)->isEnabled()) << name;
            EXPECT_EQ(form.ChoiceButton(name)->toolTip(), "This export is not available.");
        }
        // The Outlook and device choices are likewise disabled whatever the rights are.
        for (const char* name : {"rbImportOutlookApps", "rbExportOutlookContacts", "rbImportPPCApps",
                                 "rbExportPPCContacts"})
            EXPECT_FALSE(form.ChoiceButton(name)->isEnabled()) << name;
    }
}

TEST_F(TWizard, NextAndBackThroughThePages)
{
    TImportExportForm form(*module);
    // The form already exists when the user signs in here, so ShowStep(0) follows to show the
    // start page again under the new rights. The order matters: triggering a disabled QAction does
    // nothing.
    SignIn({1, 2, 3, 9, 12, 103, 13, 14});
    form.ShowStep(0);
    form.actBeginImport->trigger();
    EXPECT_EQ(pageOf(form), "tsGenImport");
    EXPECT_EQ(form.HeaderLabel->text(), "This will enable you to import data into Zentavo from a file on a disk.");
    // No import button is checked at first: Next shows the same page.
    form.actNext->trigger();
    EXPECT_EQ(pageOf(form), "tsGenImport");
    // Next without a choice keeps the step as well as the page: 42 is the step of the general
    // import choice page.
    EXPECT_EQ(form.CurrentStep, 42);
    form.ChoiceButton("rbImportTasksFile")->setChecked(true);
    form.actNext->trigger();
    EXPECT_EQ(pageOf(form), "tsGenImportFile");
    EXPECT_EQ(form.CurrentStep, 44);
    // Two Backs undo the two moves forward, from the file page at step 44 to the choice page at 42
    // and then to the start page.
    form.actBack->trigger();
    form.actBack->trigger();
    EXPECT_EQ(pageOf(form), "tsBegin");
    // The export page of contacts is the one checked at first.
    form.actBeginExport->trigger();
    form.actNext->trigger();
    EXPECT_EQ(form.CurrentStep, 62);
    EXPECT_EQ(pageOf(form), "tsGenExportFile");
    // The export page is left forwards only by a finished Start, so Next is disabled here while
    // Back still leads to the choice page.
    EXPECT_FALSE(form.actNext->isEnabled());
    EXPECT_TRUE(form.actBack->isEnabled());
}

TEST_F(TWizard, StepsWithoutAPageAndTheRoadsOfOtherSystems)
{
    struct Case {
        int Step;
        const char* Message;
    };
    // 15 and 17 are steps the table does not list, so they pass silently; the others belong to the
    // Outlook road (13, 21) or the device road (3, 30, 40) and must each tell the user so.
    const Case cases[] = {{15, ""},
                          {17, ""},
                          {13, "Outlook is not available on this system."},
                          {21, "Outlook is not available on this system."},
                          {30, "Pocket PC devices are not available on this system."},
                          {40, "Pocket PC devices are not available on this system."},
                          {3, "Pocket PC devices are not available on this system."}};
    for (const Case& c : cases) {
        // Messages gather in the fixture's list, so it is emptied for each step; otherwise the
        // count of exactly one would fail from the second message on.
        asked.clear();
        TImportExportForm form(*module);
        form.ShowStep(c.Step);
        EXPECT_EQ(pageOf(form), "tsBegin") << c.Step;
        EXPECT_FALSE(form.actBack->isEnabled()) << c.Step;
        EXPECT_FALSE(form.actNext->isEnabled()) << c.Step;
        // An empty text, tested by its first character, stands for "no message expected". The
        // ASSERT on the size guards the access to the first entry.
        if (*c.Message) {
            ASSERT_EQ(asked.size(), 1u) << c.Step;
            EXPECT_EQ(asked[0].Message, c.Message);
        } else {
            EXPECT_TRUE(asked.empty()) << c.Step;
        }
    }
}

TEST_F(TWizard, RangeCaptionsFollowTheTableAndTheSectionList)
{
    {
        // This block checks the captions while no list window is registered for contacts; its form
        // is gone before the second part registers one.
        TImportExportForm form(*module);
        form.ShowStep(61);  // no tasks in the fixture
        // With no records the caption carries no number and the option is disabled. One record
        // gives the singular "The 1 Resource", three give "All 3 Contacts".
        EXPECT_EQ(form.rbExportAllRecords->text(), "All Records");
        EXPECT_FALSE(form.rbExportAllRecords->isEnabled());
        EXPECT_EQ(form.rbExportSelectedRecords->text(), "Only The Selected Tasks");
        form.ShowStep(63);
        EXPECT_EQ(form.rbExportAllRecords->text(), "The 1 Resource");
        form.ShowStep(62);
        EXPECT_EQ(form.rbExportAllRecords->text(), "All 3 Contacts");
        EXPECT_EQ(form.rbExportSelectedRecords->text(), "Only The Selected Records");
        EXPECT_FALSE(form.rbExportShownRecords->isEnabled());
    }
    // A contacts list (section 2) that shows three contacts with one selected. This enables both
    // list options, and the single selection turns the caption into the singular "Contact".
    TListWindowStandIn list(2, {ann, boris, walter}, {boris});
    module->SectionWindows[2] = &list;
    TImportExportForm form(*module);
    form.ShowStep(62);
    EXPECT_EQ(form.rbExportSelectedRecords->text(), "Only The Selected Contact");
    EXPECT_TRUE(form.rbExportSelectedRecords->isEnabled());
    EXPECT_EQ(form.rbExportShownRecords->text(), "All 3 Contacts in the List Grid");
    EXPECT_TRUE(form.rbExportShownRecords->isEnabled());
    // The module holds the address of a local list, and it is cleared here before the list goes
    // out of scope.
    module->SectionWindows[2] = nullptr;
}

TEST_F(TWizard, AppointmentsOfAnEmptyCalendarAndTheResourceChooser)
{
    // The fixture's calendar holds one appointment for each of these two resources; with both rows
    // gone, the caption for no records can be checked.
    ASSERT_TRUE(module->DayViewEvents->LocateAndDelete("ResourceID", TVariant::FromWideString(u"ann")));
    ASSERT_TRUE(module->DayViewEvents->LocateAndDelete("ResourceID", TVariant::FromWideString(u"bob")));
    module->CalendarResources.push_back({});
    module->CalendarResources.back().ResourceID = "room";
    module->CalendarResources.back().Caption = "Room";
    TImportExportForm form(*module);
    form.ShowStep(60);
    EXPECT_EQ(form.rbExportAllRecords->text(), "All Appointments");
    EXPECT_FALSE(form.rbExportAllRecords->isEnabled());
    EXPECT_EQ(form.rbExportSpecificFolder->text(), "All Appointments for a Specific Resource");
    // The form is never shown in this test, so isVisible would be false for every control.
    // isHidden tells whether the toolbar itself was hidden, which is what the step changes.
    EXPECT_FALSE(form.SpTBXToolbar3->isHidden());
    EXPECT_EQ(form.cbUser->text(), "Room");
    // The chooser shows the resource's caption and keeps its id in the "Hint" property, hence
    // "Room" beside "room".
    EXPECT_EQ(form.cbUser->property("Hint").toString(), "room");
    form.ShowStep(62);
    EXPECT_TRUE(form.SpTBXToolbar3->isHidden());

    // The calendar window's selected resource comes first.
    module->CalendarResources.push_back({});
    // The hall is added behind the room, so the chooser can only show it because the calendar
    // window names it, not because it is first in the list.
    module->CalendarResources.back().ResourceID = "hall";
    module->CalendarResources.back().Caption = "Hall";
    struct TCalendarStandIn : TListWindowStandIn {
        TCalendarStandIn() : TListWindowStandIn(1, {}, {}) {}
        QString SelectedResourceID() const override { return QStringLiteral("hall"); }
    } calendar;
    module->SectionWindows[1] = &calendar;
    form.ShowStep(60);
    EXPECT_EQ(form.cbUser->text(), "Hall");
    module->SectionWindows[1] = nullptr;
}

TEST_F(TWizard, ChoosingTheMailboxFormatChangesTheExtension)
{
    TImportExportForm form(*module);
    form.ShowStep(64);
    ASSERT_EQ(form.vstExportFormat->topLevelItemCount(), 2);
    EXPECT_EQ(form.vstExportFormat->currentItem()->text(0), "EML Message");
    form.edExportFile->setText(QString::fromStdString(scratch.file("mail.eml")));
    // The index is 1-based, so 2 is the mailbox entry below "EML Message". Choosing it swaps the
    // extension of the name already entered, mail.eml to mail.mbx, and keeps the folder and base
    // name.
    ASSERT_TRUE(form.SelectExportFormat(2));
    EXPECT_EQ(form.edExportFile->text(), QString::fromStdString(scratch.file("mail.mbx")));
}

TEST_F(TWizard, StartChecksWhatIsMissingAndAFinishedExportLeadsBackAndOn)
{
    TImportExportForm form(*module);
    form.ShowStep(62);
    // A Tag of 0 means that no folder is chosen. The file name is missing too, yet the first Start
    // reports only the folder: the checks stop at the first failure.
    form.eb_ItemExportFolder->setProperty("Tag", 0);
    form.velmButton4->click();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Message, "Please choose a Zentavo Folder or change the option of which items to export.");
    // Exporting all records needs no folder, so the next Start gets past that check and reaches
    // the one for the file name.
    form.rbExportAllRecords->setChecked(true);
    form.velmButton4->click();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].Message, "Please choose or browse to a filename to save the data in.");
    // The directories do not exist, so the write itself fails. The error becomes a message and the
    // wizard stays on the export page, ready for another name.
    form.edExportFile->setText(QString::fromStdString(scratch.file("none/at/all/contacts.txt")));
    form.velmButton4->click();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_TRUE(asked[2].Message.startsWith("The data could not be exported.")) << asked[2].Message.toStdString();
    EXPECT_EQ(pageOf(form), "tsGenExportFile");
    form.edExportFile->setText(QString::fromStdString(scratch.file("contacts.txt")));
    form.velmButton4->click();
    // The extension follows the CSV format: contacts.txt is written as contacts.csv, and the edit
    // shows the name really used.
    EXPECT_EQ(form.edExportFile->text(), QString::fromStdString(scratch.file("contacts.csv")));
    EXPECT_EQ(form.LastExportCount, 3);
    EXPECT_EQ(pageOf(form), "tsImportFinished");
    EXPECT_EQ(form.ProgressBarExport->value(), form.ProgressBarExport->maximum());
    form.actBack->trigger();
    EXPECT_EQ(form.CurrentStep, 62);
    EXPECT_EQ(pageOf(form), "tsGenExportFile");
    // Back has left the finished page, so a second export is needed to reach it again and try its
    // other exit, Next, which returns to step 0.
    form.velmButton4->click();
    form.actNext->trigger();
    EXPECT_EQ(form.CurrentStep, 0);
    EXPECT_EQ(pageOf(form), "tsBegin");
}

// The "vCalendar/iCalendar" entry: a file named ".vcs" (any case) is
// written as vCalendar 1.0 under that name, any other name as iCalendar with
// the ".ics" extension; python3-vobject reads each back to the rows.
TEST_F(TWizard, TheCalendarFileEntryWritesICalendarOrVCalendarByTheFileName)
{
    if (RunProgram({"/usr/bin/python3", "-c", "import vobject"}).exitCode != 0)
        return MissingReference("python3-vobject");
    // The fixture has no tasks of its own, so this row is the one VTODO that the step 61 cases
    // expect.
    AddRow(*module->TaskEvents, {{"Subject", "Pay the rent"}, {"StartDate", EncodeDate(2026, 12, 1)},
                                 {"DueDate", EncodeDate(2026, 12, 3)}});
    struct TCase {
        int Step;
        const char* Chosen;
        const char* Written;
        const char* Version;
        const char* Rows;
    };
    const TCase cases[] = {
        {60, "calendar.ics", "calendar.ics", "2.0", "VEVENT Ann's meeting\nVEVENT Bob's call\n"},
        {60, "calendar.vcs", "calendar.vcs", "1.0", "VEVENT Ann's meeting\nVEVENT Bob's call\n"},
        {60, "CALENDAR.VCS", "CALENDAR.VCS", "1.0", "VEVENT Ann's meeting\nVEVENT Bob's call\n"},
        {60, "calendar.txt", "calendar.ics", "2.0", "VEVENT Ann's meeting\nVEVENT Bob's call\n"},
        {61, "tasks.vcs", "tasks.vcs", "1.0", "VTODO Pay the rent\n"},
        {61, "tasks", "tasks.ics", "2.0", "VTODO Pay the rent\n"},
    };
    // Prints the version, then one "name summary" line per event or task. Sorting makes the result
    // independent of the order in the file, and other components are left out. For calendar.vcs
    // that gives "1.0", "VEVENT Ann's meeting" and "VEVENT Bob's call".
    const std::string script = R"PY(
import sys, vobject
cal = vobject.readOne(open(sys.argv[1], encoding='utf-8').read())
print(cal.version.value)
for line in sorted(c.name + ' ' + c.summary.value for c in cal.getChildren() if c.name in ('VEVENT', 'VTODO')):
    print(line)
)PY";
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Chosen) + " at step " + std::to_string(c.Step));
        TImportExportForm form(*module);
        form.ShowStep(c.Step);
        ASSERT_TRUE(form.SelectExportFormat(2));
        form.rbExportAllRecords->setChecked(true);
        form.edExportFile->setText(QString::fromStdString(scratch.file(c.Chosen)));
        form.velmButton4->click();
        const std::string target = scratch.file(c.Written);
        EXPECT_EQ(form.edExportFile->text().toStdString(), target);
        QFile written(QString::fromStdString(target));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QByteArray text = written.readAll();
        EXPECT_TRUE(text.startsWith("BEGIN:VCALENDAR")) << text.toStdString();
        // Neither the group nor others may read the exported file, so the masked permissions must
        // be empty.
        EXPECT_EQ(written.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                  QFileDevice::Permissions());
        EXPECT_EQ(Python(script, {target}), std::string(c.Version) + "\n" + c.Rows) << text.toStdString();
        EXPECT_EQ(form.LastExportCount, c.Step == 60 ? 2 : 1);
        written.close();
        // Two cases write calendar.ics, so each file is removed after its check; a leftover could
        // otherwise pass for the output of the later case.
        QFile::remove(written.fileName());
    }
}

TEST_F(TWizard, Screenshots)
{
    QDir().mkpath(ZT_SCREENSHOT_DIR);
    TImportExportForm form(*module);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QImage start = form.grab().toImage();
    EXPECT_TRUE(start.save(ZT_SCREENSHOT_DIR "/wizard-start.png"));
    EXPECT_EQ(form.HeaderLabel->text(),
              "This will enable you to import or export data into, or out of, your Zentavo database.");
    TListWindowStandIn list(2, {ann, boris, walter}, {ann});
    module->SectionWindows[2] = &list;
    // The current contacts folder is set before ShowStep because the page takes its preset folder
    // from it; the button then reads "Friends".
    module->CurrentFolders[2].Id = friends;
    form.ShowStep(62);
    form.edExportFile->setText("/home/user/Documents/contacts.csv");
    QCoreApplication::processEvents();
    EXPECT_EQ(form.eb_ItemExportFolder->text(), "Friends");
    EXPECT_EQ(form.vstExportFormat->topLevelItem(0)->text(0), "CSV");
    EXPECT_TRUE(form.grab().toImage().save(ZT_SCREENSHOT_DIR "/wizard-export.png"));
    module->SectionWindows[2] = nullptr;
}

TEST(TPocketPCInfo, FiveLinesOnAPictureThatIsSeeThroughAtItsCorners)
{
    TPocketPCInfoForm form;
    form.SetInfoLines({"OS Version : WinCE 5:1", "Total Memory : 64.0 MB", "Available Memory : 12.5 MB",
                       "Battery : 80%", "Backup battery life : 100%"});
    EXPECT_EQ(form.Label(1)->text(), "OS Version : WinCE 5:1");
    EXPECT_EQ(form.Label(5)->text(), "Backup battery life : 100%");
    EXPECT_EQ(form.Label(6)->text(), "Press [Escape] or click here to exit.");
    const QImage image = form.ComposedImage();
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(160, 130)), 255);
    // Text drawn where the picture is transparent stays invisible.
    QImage holed = DefaultDevicePicture();
    // Clears rows 40 to 79 over the full width. Row 60 lies inside that band, so every pixel of it
    // must still have alpha 0 after the lines are drawn.
    for (int y = 40; y < 80; ++y)
        for (int x = 0; x < holed.width(); ++x)
            holed.setPixel(x, y, qRgba(0, 0, 0, 0));
    form.SetPicture(holed);
    const QImage composed = form.ComposedImage();
    for (int x = 0; x < composed.width(); ++x)
        ASSERT_EQ(qAlpha(composed.pixel(x, 60)), 0) << x;
    form.SetPicture(DefaultDevicePicture());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QDir().mkpath(ZT_SCREENSHOT_DIR);
    EXPECT_TRUE(form.ComposedImage().save(ZT_SCREENSHOT_DIR "/device-info.png"));
    // An ordinary key leaves the window open; Escape closes it with the result Rejected. It is
    // then shown again because a click has to close it as well.
    QTest::keyClick(&form, Qt::Key_A);
    EXPECT_TRUE(form.isVisible());
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Rejected);
    form.show();
    QTest::mouseClick(&form, Qt::LeftButton, {}, QPoint(60, 70));
    EXPECT_FALSE(form.isVisible());
}
