// The appointment editor in full, offscreen on a local database: the edge
// cases as one table with the rows read back by ztsql; every value from the
// editor to the row and back into the editor; conflicts with overlaps not
// allowed and with the store's default; the flag, type and sound menus with
// their editors and the recent sounds; the resources list moving the
// appointment; opening attachments through the link launcher; and the
// pictures of the filled editor and its attachments.
#include "app/datamodule/tool_windows.h"
#include "app/dialogs/edit_category_list.h"
#include "foundation/controls/palette.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/dialogs/file_dialog.h"
#include "foundation/launch/launch_test_support.h"
#include "foundation/settings/velm_registry.h"
#include "testing/support/python_reference.h"
#include "foundation/folders/folders.h"
#include "platform/richtext/actions/rich_actions.h"
#include "platform/scheduler/scheduler_conflicts.h"
#include "platform/sound/sound_player.h"
#include "sections/calendar/window/calendar_window_test_support.h"
#include "sections/notes/editor/note_edit_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeWidget>

#include <map>

namespace {

// The open dialogs answer Path while it lives.
struct AnswerFileDialogs {
    // Installs a presenter that answers each open dialog and keeps the one it replaces, so that
    // several of these objects in one scope unwind in reverse order. Path is captured by value, so
    // a temporary string can be passed in, as the pictures test does with the result of WriteFile.
    explicit AnswerFileDialogs(const QString& Path)
        : old(SetFileDialogPresenter([Path](TFileDialog& Dialog) {
              // Setting the name and returning true stands for the user picking the file and
              // pressing Open. No window appears, so the caller goes straight on with Path.
              Dialog.FileName = Path;
              return true;
          }))
    {
    }
    ~AnswerFileDialogs() { SetFileDialogPresenter(old); }
    TFileDialogPresenter old;
};

// The flag markers editor as a modal dialog that only counts its runs.
class CountedFlagEditor : public QDialog {
public:
    // Returns at once without calling QDialog::exec, so no nested event loop starts and the test
    // cannot hang waiting for someone to close the window.
    int exec() override
    {
        ++Runs;
        return 6;
    }
    // Static because the registered factory makes a new object for each run and the test never
    // holds one. The count outlives the windows, so a test must set it to 0 before it relies on
    // it.
    static inline int Runs = 0;
};

// Fixture that runs the real editor without a user. Sounds and colours are redirected in SetUp,
// New and Edit install a presenter that hands the open editor to a lambda, and Ztsql reads the
// saved rows back from outside. Assertions inside those lambdas end only the lambda, not the test.
class AppointmentEditor : public CalendarWindow {
protected:
    void SetUp() override
    {
        CalendarWindow::SetUp();
        // Records the path in place of playing it and reports Playing, so the editor sees a sound
        // that started. The tests compare played_ with the files they expect.
        SetSoundOutput([this](const QString& File) {
            played_ << File;
            return TSoundResult::Playing;
        });
        // Each run of the colour dialog takes the front of colors_, so a test queues its colours
        // in the order it asks for them. With an empty queue the result is false, as if the dialog
        // had been cancelled, and Color stays untouched.
        module_->RunColorDialog = [this](int32_t& Color) {
            if (colors_.empty())
                return false;
            Color = int32_t(colors_.front());
            colors_.erase(colors_.begin());
            return true;
        };
        // The times are fractions of a day: 8.0 / 24 is 8:00 and 17.0 / 24 is 17:00.
        control().SetWorkTime(0x3E, 8.0 / 24, 17.0 / 24);
        control().SetTimeScale(30);
    }
    void TearDown() override
    {
        // The sound lambda captures this fixture, so it has to be taken out before the fixture is
        // destroyed. Otherwise a later sound would write into a dead object.
        SetSoundOutput({});
        module_->NewItemSeedText.clear();
        CalendarWindow::TearDown();
    }
    // The file lands in the test's own directory, and a second call with the same name overwrites
    // the first. QFile closes and flushes when it goes out of scope on return, so the bytes are on
    // disk by the time the caller uses the path.
    QString WriteFile(const QString& Name, const QByteArray& Bytes)
    {
        const QString path = dir_.path() + QLatin1Char('/') + Name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Bytes);
        return path;
    }
    // Opens the editor on a new appointment of the selection (Fill runs in
    // it); the id it saved, or -1.
    int New(TDateTime Start, TDateTime Finish, const std::function<void(TCalendarEventEditor&)>& Fill,
            bool AllDay = false)
    {
        // The selection comes first because the triggered action takes its times from it. The
        // actions are updated afterwards and before the trigger, since a disabled QAction ignores
        // trigger.
        control().SetSelection(Start, Finish, AllDay);
        // Stays -1 when Fill closes the editor itself, for example through Cancel, so callers test
        // for an id above 0.
        int id = -1;
        TCalendarEventEditor::SetPresenter([&](TCalendarEventEditor& editor) {
            Fill(editor);
            // A Fill that cancelled leaves the editor hidden, and saving is skipped then. In all
            // other cases New saves on its own, so Fill must leave the editor in a state that can
            // be stored, with no conflict when overlaps are refused.
            if (editor.isVisible()) {
                editor.Save();
                id = editor.SavedItemId();
            }
        });
        form_->UpdateCalendarActions();
        (AllDay ? form_->actAddAllDayAppointment : form_->AddNewAppointment)->trigger();
        // The presenter refers to Fill and id, which live only in this call, so it must be removed
        // before returning.
        TCalendarEventEditor::SetPresenter({});
        return id;
    }
    // Opens the editor on the stored appointment Subject; Fill drives it.
    void Edit(const QString& Subject, const std::function<void(TCalendarEventEditor&)>& Fill)
    {
        // The event is looked up in the scheduler, not in the table. A row changed by SQL has to
        // be loaded again before Edit can show the change.
        TSchedulerEvent* event = Find(Subject);
        ASSERT_NE(event, nullptr) << Subject.toStdString();
        bool shown = false;
        TCalendarEventEditor::SetPresenter([&](TCalendarEventEditor& editor) {
            shown = true;
            // Unlike New, nothing is saved afterwards. Fill has to call Save or Cancel itself.
            Fill(editor);
        });
        control().EditEventViaDialog(event);
        TCalendarEventEditor::SetPresenter({});
        // Without this check a test would pass without running any expectation in Fill if the
        // editor never opened.
        EXPECT_TRUE(shown);
    }
    // The rows as ztsql prints them (the database closed first).
    std::string Ztsql(const std::string& Sql)
    {
        // The file is read by another process, so the test's own connection is closed first.
        // Query, Exec and the editor are therefore used before the first call to this method, and
        // the tests keep it for their last step.
        Close();
        const ProgramResult result = RunProgram({ZT_ZTSQL, "-c", Sql, file_});
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return result.output;
    }

    QStringList played_;
    // Answers waiting for the colour dialog, used from the front. ChangeSubjectColor(true) asks
    // for the background and ChangeSubjectColor(false) for the text, so the order of the entries
    // has to match the order of those calls.
    std::vector<TColor> colors_;
};

// ---- The edge cases, as one table.

TEST_F(AppointmentEditor, TheEdgeCasesReadBackByZtsql)
{
    // A new appointment from a two-line selection.
    module_->NewItemSeedText = QStringLiteral("Call the plumber\r\nAbout the leak");
    // The seed is split at its line break: the first line becomes the subject and the rest goes to
    // the notes, which is checked at the end. Filling in the seed must not count as an edit, yet
    // New still saves the row.
    const int seeded = New(CalAt(2026, 2, 10, 9), CalAt(2026, 2, 10, 9, 30), [](TCalendarEventEditor& editor) {
        EXPECT_EQ(editor.teSubject->text(), "Call the plumber");
        EXPECT_FALSE(editor.Modified());
    });
    // Cleared so that the appointments that follow do not start with the seeded text.
    module_->NewItemSeedText.clear();
    // An all-day event from 3 to 4 March, saved unchanged.
    const int allDay = New(CalAt(2026, 3, 3), CalAt(2026, 3, 5), [](TCalendarEventEditor& editor) {
        editor.teSubject->setText("Trade fair");
    }, true);
    Edit("Trade fair", [](TCalendarEventEditor& editor) {
        // The stored finish is the midnight after the last day. The selection runs from 3 to 5
        // March, the editor shows 4 March as the end, and Save has to put 5 March back. If the day
        // were not added again, each save would shorten the event by one day, and the 3/5/2026 in
        // the table below would catch it.
        EXPECT_EQ(editor.deEnd->date(), QDate(2026, 3, 4));
        EXPECT_FALSE(editor.teEnd->isVisible());
        editor.Save();
    });
    // All-day switched on a Busy and on a Tentative event.
    const int busy = New(CalAt(2026, 2, 11, 9), CalAt(2026, 2, 11, 10), [](TCalendarEventEditor& editor) {
        editor.teSubject->setText("Workshop");
        EXPECT_EQ(editor.cbShowTimeAs->currentText(), "Busy");
        // Only Busy gives way to Free when the event becomes an all-day one. The next case picks
        // Tentative before it ticks the box and expects that choice to survive.
        editor.cbAllDayEvent->setChecked(true);
        EXPECT_EQ(editor.cbShowTimeAs->currentText(), "Free");
    });
    const int tentative = New(CalAt(2026, 2, 12, 9), CalAt(2026, 2, 12, 10), [](TCalendarEventEditor& editor) {
        editor.teSubject->setText("Maybe lunch");
        editor.cbShowTimeAs->setCurrentIndex(tlsTentative);
        editor.cbAllDayEvent->setChecked(true);
        EXPECT_EQ(editor.cbShowTimeAs->currentText(), "Tentative");
    });
    // A background chosen equal to the palette's window colour.
    colors_ = {ResolveColor(ThemePalette.Window)};
    const int plain = New(CalAt(2026, 2, 13, 9), CalAt(2026, 2, 13, 10), [](TCalendarEventEditor& editor) {
        editor.teSubject->setText("Plain");
        // Takes the one queued colour as the background. A colour equal to the window's is stored
        // as 536870911, the same value that the untouched Trade fair row carries, so it does not
        // count as a colour of its own.
        editor.ChangeSubjectColor(true);
    });
    // An attachment line without a tab.
    Add("Old row", CalAt(2026, 2, 16, 9), CalAt(2026, 2, 16, 10));
    // Written straight into the row because the editor always puts a tab between path and text.
    // The scheduler still holds the old event at this point, hence the reload on the next line.
    Exec("UPDATE DayViewEvents SET Attachments = 'just a note, no tab' WHERE Subject = 'Old row'");
    data_->LoadAppointmentsIntoScheduler();
    Edit("Old row", [](TCalendarEventEditor& editor) {
        ASSERT_EQ(editor.Attachments().size(), 1u);
        // With no tab there is nothing to mark a path, so the whole line counts as the extra text.
        // Column 2 shows the file name and is therefore empty.
        EXPECT_EQ(editor.Attachments()[0].Path, "");
        EXPECT_EQ(editor.Attachments()[0].Extra, "just a note, no tab");
        EXPECT_EQ(editor.vstExtra->topLevelItem(0)->text(2), "");
        editor.Save();
    });
    // A failed save would give -1 and turn the search strings below into nonsense, so the ids are
    // checked first.
    for (int id : {seeded, allDay, busy, tentative, plain})
        EXPECT_GT(id, 0);
    const auto id = [](int Id) { return std::to_string(Id); };
    const std::string rows =
        Ztsql("SELECT id, Subject, State, BackColor, EndDate, Attachments FROM DayViewEvents ORDER BY id");
    const std::string notes = Ztsql("SELECT Notes FROM DayViewEvents WHERE id = " + id(seeded));
    EXPECT_NE(notes.find("About the leak"), std::string::npos) << notes;
    // The line used as the subject must not be repeated in the notes.
    EXPECT_EQ(notes.find("Call the plumber"), std::string::npos) << notes;
    // The search strings follow the column order of the SELECT, with a tab between columns. ztsql
    // prints a tab inside a value as a backslash and a t, so the last string reads: the end of
    // EndDate, the column break, an empty path, the stored tab, the text and the stored line end.
    // The State column shows 0 for Free, 1 for Tentative and 2 for Busy.
    const struct {
        const char* name;
        std::string needle;
    } expected[] = {
        {"the seed's first line is the subject", id(seeded) + "\tCall the plumber\t"},
        {"the all-day finish is kept", id(allDay) + "\tTrade fair\t0\t536870911\t3/5/2026\t"},
        {"busy became free", id(busy) + "\tWorkshop\t0\t"},
        {"tentative stayed", id(tentative) + "\tMaybe lunch\t1\t"},
        {"the palette's window colour is no colour", id(plain) + "\tPlain\t2\t536870911\t"},
        {"the line without a tab is kept as its text", "\tOld row\t2\t"},
        {"... written with an empty path", "AM\t\\tjust a note, no tab\\r\\n\n"},
    };
    for (const auto& e : expected)
        EXPECT_NE(rows.find(e.needle), std::string::npos) << e.name << "\n" << rows;
}

// ---- Every value from the editor to the row and back.

TEST_F(AppointmentEditor, EveryValueGoesToTheRowAndComesBack)
{
    Exec("INSERT INTO AppTypes (Name, Color, Position) VALUES ('Client meeting', 255, 1);"
         "INSERT INTO AppCategories (Name, Color, Position) VALUES ('Sales & marketing', 65280, 1);"
         "INSERT INTO FlagMarkers (Name, Position, ShowOnHomePage, ImageIndex) VALUES ('Urgent', 1, FALSE, 0);");
    // The marker was inserted by SQL, behind the module's back, so the cache is filled again
    // before the editor has to offer it.
    module_->FillFlagCache();
    const int type = Query("SELECT id FROM AppTypes WHERE Name = 'Client meeting'")->GetAsInteger("id");
    const int category = Query("SELECT id FROM AppCategories")->GetAsInteger("id");
    const int flag = Query("SELECT id FROM FlagMarkers WHERE Name = 'Urgent'")->GetAsInteger("id");
    // The length is given because the bytes contain zeros; without it QByteArray would stop after
    // RIFF. It is 4 letters, 4 zeros and 4 letters, 12 in all.
    const QString sound = WriteFile("Gong.wav", QByteArray("RIFF\0\0\0\0WAVE", 12));
    const QString agenda = WriteFile("agenda.odt", "agenda");
    colors_ = {RGBColor(255, 255, 0), RGBColor(200, 0, 0)};
    const int id = New(CalAt(2026, 2, 10, 14), CalAt(2026, 2, 10, 15), [&](TCalendarEventEditor& editor) {
        editor.teSubject->setText("Budget review");
        editor.teLocation->setText("Room 4");
        editor.FillTypeMenu(false);
        // Index 2 is the first type: the entry that opens the types editor is at 0 and a separator
        // at 1. The category menu is built the same way, with FillTypeMenu(true).
        editor.TypeMenu->actions().at(2)->trigger();
        editor.FillTypeMenu(true);
        editor.CategoryMenu->actions().at(2)->trigger();
        editor.ChooseFlag(flag);
        editor.ChangeSubjectColor(true);
        editor.ChangeSubjectColor(false);
        // The letters are switched on as I, U, B, while the row is expected to hold BUI. The
        // stored order is fixed and does not depend on the order of the clicks.
        for (QChar letter : {u'I', u'U', u'B'})
            editor.ToggleSubjectStyle(letter);
        editor.cbxContact->setText("Ann Smith");
        editor.ChooseSound(sound, false);
        AnswerFileDialogs files(agenda);
        editor.AttachAdd();
        editor.NoteEditor->rve->insertText("Bring the figures");
        // Bold applies to the selection, so the inserted text is selected first, and the action
        // list is pointed at this editor's control before the action runs.
        editor.NoteEditor->rve->selectAll();
        editor.NoteEditor->RichEditActionList->setTarget(editor.NoteEditor->rve);
        EXPECT_EQ(editor.NoteEditor->RichEditActionList->trigger("FontBold"), RichEditActions::Result::Done);
        EXPECT_EQ(editor.cbType->text(), "Client meeting");
        // A single ampersand in a Qt caption marks a shortcut letter and would vanish, so the
        // control shows it doubled while the table keeps one.
        EXPECT_EQ(editor.cbClass->text(), "Sales && marketing");
        EXPECT_EQ(editor.cbFlagMarker->text(), "Urgent");
        EXPECT_EQ(editor.cbSoundFile->text(), "Gong");
        EXPECT_TRUE(editor.teSubject->font().bold());
        EXPECT_TRUE(editor.teSubject->font().italic());
        EXPECT_TRUE(editor.teSubject->font().underline());
    });
    ASSERT_GT(id, 0);
    auto row = Query("SELECT * FROM DayViewEvents WHERE id = " + std::to_string(id));
    EXPECT_EQ(row->GetAsInteger("GenericType"), type);
    EXPECT_EQ(row->GetAsInteger("GenericCategory"), category);
    EXPECT_EQ(row->GetAsInteger("flag1"), flag);
    EXPECT_EQ(std::llround(row->GetAsFloat("BackColor")), RGBColor(255, 255, 0));
    EXPECT_EQ(row->GetAsInteger("FontColor"), int(RGBColor(200, 0, 0)));
    EXPECT_EQ(row->GetAsWideString("FontStyle"), "BUI");
    EXPECT_EQ(row->GetAsWideString("Contact"), "Ann Smith");
    EXPECT_EQ(row->GetAsWideString("AlarmFileName"), sound);
    // Each attachment is one line of path, tab and extra text, closed by a carriage return and
    // line feed. Here the extra text is empty, so the tab is followed directly by the line end.
    EXPECT_EQ(row->GetAsWideString("Attachments"), agenda + "\t\r\n");
    const QString notes = row->GetAsWideString("Notes");
    EXPECT_TRUE(notes.startsWith("<?xml")) << notes.toStdString();
    EXPECT_TRUE(notes.contains("Bring the figures"));
    EXPECT_TRUE(notes.contains("bold")) << notes.toStdString();
    row.reset();
    // The style letters in another order read the same.
    Exec("UPDATE DayViewEvents SET FontStyle = 'UIB' WHERE id = " + std::to_string(id));
    data_->LoadAppointmentsIntoScheduler();
    Edit("Budget review", [&](TCalendarEventEditor& editor) {
        EXPECT_EQ(editor.teLocation->text(), "Room 4");
        EXPECT_EQ(editor.cbType->text(), "Client meeting");
        EXPECT_EQ(editor.cbClass->text(), "Sales && marketing");
        EXPECT_EQ(editor.cbFlagMarker->text(), "Urgent");
        EXPECT_EQ(editor.cbxContact->text(), "Ann Smith");
        EXPECT_EQ(editor.cbSoundFile->text(), "Gong");
        EXPECT_EQ(editor.cbSoundFile->toolTip(), sound);
        EXPECT_TRUE(editor.btnPlaySound->isEnabled());
        // value(0) gives an empty string on an empty list, so a lost history fails this comparison
        // instead of stopping the program.
        EXPECT_EQ(editor.SoundHistory.Entries().value(0), sound);
        EXPECT_EQ(editor.teSubject->palette().color(QPalette::Base), QColor(255, 255, 0));
        EXPECT_EQ(editor.teSubject->palette().color(QPalette::Text), QColor(200, 0, 0));
        EXPECT_TRUE(editor.teSubject->font().bold() && editor.teSubject->font().italic()
                    && editor.teSubject->font().underline());
        ASSERT_EQ(editor.Attachments().size(), 1u);
        EXPECT_EQ(editor.vstExtra->topLevelItem(0)->text(0), "1");
        EXPECT_EQ(editor.vstExtra->topLevelItem(0)->text(2), "agenda.odt");
        QString xml;
        editor.NoteEditor->SaveToXMLString(xml);
        EXPECT_TRUE(xml.contains("Bring the figures"));
        EXPECT_TRUE(xml.contains("bold"));
        // Loading fills nearly every control, and none of that may count as a change by the user.
        // Reading the notes out as XML must not either.
        EXPECT_FALSE(editor.Modified());
        // Reset, then every value cleared through its control.
        editor.ResetSubjectLook();
        // An id of 0 means none: the button goes back to its prompt, and the row gets 0, as the
        // last check of this test shows.
        editor.ChooseType(0);
        editor.ChooseCategory(0);
        editor.ChooseFlag(0);
        editor.NoSound();
        EXPECT_EQ(editor.cbType->text(), "Choose Type");
        EXPECT_EQ(editor.cbClass->text(), "Choose Category");
        EXPECT_EQ(editor.cbFlagMarker->text(), "Not Flagged");
        EXPECT_EQ(editor.cbSoundFile->text(), "Choose Sound");
        editor.Save();
    });
    // There is only one row, so no WHERE is needed. Cleared ids come back as 0, both colours as
    // 536870911, and the style and sound as empty text, which leaves just the tabs at the end.
    EXPECT_EQ(Ztsql("SELECT GenericType, GenericCategory, flag1, BackColor, FontColor, FontStyle, AlarmFileName "
                    "FROM DayViewEvents"),
              "GenericType\tGenericCategory\tflag1\tBackColor\tFontColor\tFontStyle\tAlarmFileName\n"
              "0\t0\t0\t536870911\t536870911\t\t\n");
}

// ---- Conflicts.

TEST_F(AppointmentEditor, AConflictIsShownAndTheNextFreeHalfHourOffered)
{
    New(CalAt(2026, 2, 10, 10), CalAt(2026, 2, 10, 11), [](TCalendarEventEditor& editor) { editor.teSubject->setText("Board"); });
    // With the store's default nothing is refused.
    int id = New(CalAt(2026, 2, 10, 10), CalAt(2026, 2, 10, 10, 30), [](TCalendarEventEditor& editor) {
        editor.teSubject->setText("Double booked");
        EXPECT_FALSE(editor.HasConflict());
        EXPECT_FALSE(editor.pnlInformation->isVisible());
        EXPECT_TRUE(editor.btnSave->isEnabled());
    });
    EXPECT_GT(id, 0);
    // Switched off only now, because the two overlapping appointments above had to be stored
    // first.
    Storage().SetAllowOverlaps(false);
    id = New(CalAt(2026, 2, 10, 10, 30), CalAt(2026, 2, 10, 11), [&](TCalendarEventEditor& editor) {
        editor.teSubject->setText("Call with Ann");
        EXPECT_TRUE(editor.HasConflict());
        EXPECT_TRUE(editor.pnlInformation->isVisible());
        EXPECT_EQ(editor.lbInformation->text(), "Conflicts with another event in your schedule.");
        EXPECT_FALSE(editor.btnSave->isEnabled());
        // Board fills 10:00 to 11:00, so the first free start is 11:00. The half hour of the
        // selection is kept, which gives 11:30 as the end. Starting exactly when another event
        // finishes is no conflict.
        editor.FindAvailableTime();
        EXPECT_EQ(editor.teStart->time(), QTime(11, 0));
        EXPECT_EQ(editor.teEnd->time(), QTime(11, 30));
        EXPECT_FALSE(editor.pnlInformation->isVisible());
        EXPECT_TRUE(editor.btnSave->isEnabled());
        // Moving it back shows the conflict again; Cancel then closes at once.
        editor.teStart->setTime(QTime(10, 45));
        EXPECT_TRUE(editor.HasConflict());
        // Put back on the free time because New saves when this lambda returns, and the row is
        // then expected to start at 11:00.
        editor.teStart->setTime(QTime(11, 0));
    });
    ASSERT_GT(id, 0);
    // Dates are floating-point days, so they are compared with a tolerance: 1e-6 of a day is less
    // than a tenth of a second.
    EXPECT_NEAR(Query("SELECT StartDate FROM DayViewEvents WHERE id = " + std::to_string(id))->GetAsDateTime("StartDate"),
                CalAt(2026, 2, 10, 11), 1e-6);
    // Cancel while "&Save" is disabled closes without a question.
    dialogs_.clear();
    New(CalAt(2026, 2, 10, 10), CalAt(2026, 2, 10, 10, 30), [](TCalendarEventEditor& editor) {
        editor.teSubject->setText("Another");
        ASSERT_FALSE(editor.btnSave->isEnabled());
        editor.Cancel();
        EXPECT_FALSE(editor.isVisible());
    });
    EXPECT_TRUE(dialogs_.isEmpty()) << dialogs_.join('\n').toStdString();
    // A fully booked year: no free time.
    New(CalAt(2026, 2, 11), CalAt(2027, 3, 1), [](TCalendarEventEditor& editor) {
        editor.teSubject->setText("Expedition");
        // A new all-day appointment starts as Free, so it is given another state to make it occupy
        // its time.
        editor.cbShowTimeAs->setCurrentIndex(tlsOutOfOffice);
    }, true);
    New(CalAt(2026, 2, 12, 9), CalAt(2026, 2, 12, 10), [](TCalendarEventEditor& editor) {
        editor.teSubject->setText("Unplaceable");
        ASSERT_TRUE(editor.HasConflict());
        // The search starts on 12 February 2026, and the expedition blocks everything up to 1
        // March 2027, 382 days later. It gives up before reaching that date, leaves the times as
        // they were and shows one message.
        editor.FindAvailableTime();
        EXPECT_TRUE(editor.HasConflict());
        editor.Cancel();
    });
    EXPECT_EQ(dialogs_, QStringList{"No free time is available."});
}

// ---- Menus and sounds.

TEST_F(AppointmentEditor, TheFlagAndTypeMenusAndTheirEditors)
{
    // Later is inserted first but has Position 2, so the menu order checked below can only come
    // from Position and not from the order of insertion.
    Exec("INSERT INTO FlagMarkers (Name, Position, ShowOnHomePage, ImageIndex) VALUES ('Later', 2, FALSE, 0);"
         "INSERT INTO FlagMarkers (Name, Position, ShowOnHomePage, ImageIndex) VALUES ('Now & here', 1, TRUE, 0);"
         "INSERT INTO AppTypes (Name, Color, Position) VALUES ('Call', 255, 1);");
    module_->FillFlagCache();
    // The editor opens its flag window by this name, so the counting dialog takes its place. The
    // entry is emptied after the editor closes so that the dialog does not stay registered.
    RegisterToolWindow(QStringLiteral("TFlagMarkersForm"), [] { return new CountedFlagEditor; });
    CountedFlagEditor::Runs = 0;
    New(CalAt(2026, 2, 10, 9), CalAt(2026, 2, 10, 10), [&](TCalendarEventEditor& editor) {
        editor.FillFlagMenu();
        QStringList items;
        for (QAction* item : editor.FlagMenu->actions())
            items << item->text();
        EXPECT_TRUE(items.contains("Not Flagged")) << items.join('|').toStdString();
        const qsizetype first = items.indexOf("Now && here [On Home Page]");
        const qsizetype second = items.indexOf("Later");
        // indexOf gives -1 for a missing text. The first index being at least 0 and the second
        // being larger proves both that the two markers are present and that they are in order.
        EXPECT_GE(first, 0) << items.join('|').toStdString();
        EXPECT_GT(second, first);
        EXPECT_EQ(items.last(), "Cancel");
        editor.FlagMenu->actions().at(int(second))->trigger();
        EXPECT_EQ(editor.cbFlagMarker->text(), "Later");
        editor.EditFlagMarkers();
        EXPECT_EQ(CountedFlagEditor::Runs, 1);
        // The types editor adds a type that the menu shows at once.
        const TCategoryEditorRunner old = SetCategoryEditorRunner([this](QDialog& Dialog) {
            EXPECT_EQ(Dialog.windowTitle(), "Zentavo - Appointment Types");
            // Stands for the user adding a type and pressing OK. The new row goes into the table
            // while the editor stays open, and the menu filled next has to show it.
            Exec("INSERT INTO AppTypes (Name, Color, Position) VALUES ('Client meeting', 65280, 2);");
            return int(QDialog::Accepted);
        });
        editor.FillTypeMenu(false);
        EXPECT_EQ(editor.TypeMenu->actions().value(0)->text(), "Add or Edit Appointment Types");
        editor.TypeMenu->actions().value(0)->trigger();
        SetCategoryEditorRunner(old);
        editor.FillTypeMenu(false);
        QStringList types;
        for (QAction* item : editor.TypeMenu->actions())
            types << item->text();
        // The empty texts are separators. Client meeting is at index 3, after Call, because its
        // Position is 2.
        EXPECT_EQ(types, (QStringList{"Add or Edit Appointment Types", "", "Call", "Client meeting", "", "Cancel"}));
        editor.TypeMenu->actions().at(3)->trigger();
        EXPECT_EQ(editor.cbType->text(), "Client meeting");
        editor.FillTypeMenu(true);
        EXPECT_EQ(editor.CategoryMenu->actions().value(0)->text(), "Add or Edit Appointment Categories");
        editor.teSubject->setText("Flagged");
    });
    RegisterToolWindow(QStringLiteral("TFlagMarkersForm"), {});
    // The row has to hold the marker's id, not its place in the menu.
    EXPECT_EQ(Query("SELECT flag1 FROM DayViewEvents")->GetAsInteger("flag1"),
              Query("SELECT id FROM FlagMarkers WHERE Name = 'Later'")->GetAsInteger("id"));
}

TEST_F(AppointmentEditor, SoundsPlayWhenChosenAndTheRecentListKeepsTwenty)
{
    // 22 stored entries: two blank or missing, the rest files that exist.
    QStringList files;
    // The number is padded to two digits, so files[3] is chime03.wav and a failing comparison
    // names the index directly.
    for (int n = 0; n < 22; ++n)
        files << WriteFile(QStringLiteral("chime%1.wav").arg(n, 2, 10, QLatin1Char('0')), QByteArray("RIFF\0\0\0\0WAVE", 12));
    {
        // Kept in its own block so that the settings object is gone before the editor reads the
        // same section.
        TvelmRegistry registry(MainSettingsFile());
        ASSERT_TRUE(registry.OpenKey(QStringLiteral("CalEventEditor"), true));
        // The stored count is larger than the 20 entries the list may hold, so entries 20 and 21
        // must be left out on reading.
        registry.WriteInteger(QStringLiteral("mruAlarms.Count"), 22);
        for (int n = 0; n < 22; ++n)
            registry.WriteString(QStringLiteral("mruAlarm%1").arg(n),
                                 n == 1 ? QStringLiteral("  ") : n == 2 ? dir_.path() + "/gone.wav" : files[n]);
    }
    module_->Options.PlayPreviewSound = true;
    New(CalAt(2026, 2, 10, 9), CalAt(2026, 2, 10, 10), [&](TCalendarEventEditor& editor) {
        const QStringList& recent = editor.SoundHistory.Entries();
        ASSERT_EQ(recent.size(), 18);  // 20 read, the blank and the missing one dropped
        EXPECT_EQ(recent.first(), files[0]);
        // Entries 1 and 2 were dropped, so the sound stored fourth moves up to second place.
        EXPECT_EQ(recent.at(1), files[3]);
        editor.FillSoundMenu();
        QStringList items;
        for (QAction* item : editor.SoundMenu->actions())
            items << item->text();
        EXPECT_EQ(items.mid(0, 2), (QStringList{"Choose a Sound File...", "No Sound"}));
        // The sounds start at index 3 of the menu, which makes index 4 the second recent sound,
        // files[3].
        EXPECT_EQ(items.at(3), "chime00");
        EXPECT_TRUE(items.contains("Clear History"));
        EXPECT_EQ(items.last(), "Cancel");
        editor.SoundMenu->actions().at(4)->trigger();  // chime03, with the preview on
        EXPECT_EQ(played_, QStringList{files[3]});
        EXPECT_EQ(editor.SoundHistory.Entries().first(), files[3]);
        module_->Options.PlayPreviewSound = false;
        editor.ChooseSound(files[5], true);
        // The count is still 1: with the option off, choosing a sound stays silent. The play
        // button on the next line works regardless of the option.
        EXPECT_EQ(played_.size(), 1);
        editor.PlaySelectedSound();
        EXPECT_EQ(played_.last(), files[5]);
        // Chosen from the disk: on top of the list, the list held at 20.
        for (int n = 0; n < 22; ++n)
            editor.ChooseSound(files[n], false);
        // 22 different files were chosen in turn, and the list drops the oldest ones to stay at
        // 20. files[7] is still among them, so picking it again below moves it to the top, and the
        // stored count remains 20.
        EXPECT_EQ(editor.SoundHistory.Entries().size(), 20);
        AnswerFileDialogs answer(files[7]);
        editor.ChooseSoundFromDisk();
        EXPECT_EQ(editor.SoundPath(), files[7]);
        EXPECT_EQ(editor.SoundHistory.Entries().first(), files[7]);
        editor.teSubject->setText("Chimes");
    });
    // Read from the settings file by a separate reader once the editor has closed, so this checks
    // what was really written and not the list in memory.
    EXPECT_EQ(PythonIniSection(MainSettingsFile(), "CalEventEditor").value("mruAlarms.Count"), "20");
    EXPECT_EQ(PythonIniSection(MainSettingsFile(), "CalEventEditor").value("mruAlarm0"), files[7]);
    New(CalAt(2026, 2, 10, 11), CalAt(2026, 2, 10, 12), [&](TCalendarEventEditor& editor) {
        EXPECT_EQ(editor.SoundHistory.Entries().size(), 20);
        editor.FillSoundMenu();
        for (QAction* item : editor.SoundMenu->actions())
            if (item->text() == "Clear History")
                item->trigger();
        EXPECT_TRUE(editor.SoundHistory.Entries().isEmpty());
        // Cancelling drops the appointment but not the cleared history: the count in the settings
        // file is expected to be 0 afterwards.
        editor.Cancel();
    });
    EXPECT_EQ(PythonIniSection(MainSettingsFile(), "CalEventEditor").value("mruAlarms.Count"), "0");
}

// ---- The resources list.

TEST_F(AppointmentEditor, CheckingAnotherResourceMovesTheAppointment)
{
    Exec("INSERT INTO Resources (Caption, ResourceID, Visible, ImageIndex) VALUES ('Ann', 'R-Ann', TRUE, 4);"
         "INSERT INTO Resources (Caption, ResourceID, Visible, ImageIndex) VALUES ('Bob', 'R-Bob', TRUE, 5);");
    // The resources were inserted by SQL, so the scheduler has to load them before one can be
    // selected.
    data_->LoadSchedulerResources();
    control().SetSelectedResourceID("R-Ann");
    New(CalAt(2026, 2, 10, 9), CalAt(2026, 2, 10, 10), [](TCalendarEventEditor& editor) {
        editor.teSubject->setText("Planning");
        editor.ChooseResource("R-Ann");
        EXPECT_TRUE(editor.pnlResources->isVisible());
    });
    Edit("Planning", [](TCalendarEventEditor& editor) {
        editor.FillResourcesList();
        QStringList checked, shown;
        for (QAction* item : editor.ResourcesMenu->actions()) {
            shown << item->text();
            if (item->isChecked())
                checked << item->text();
        }
        EXPECT_EQ(shown, (QStringList{"Ann", "Bob"}));
        EXPECT_EQ(checked, QStringList{"Ann"});
        // Choosing Bob replaces Ann instead of adding to her: both captions show Bob alone, and
        // the row at the end holds only R-Bob.
        editor.ResourcesMenu->actions().at(1)->trigger();
        EXPECT_EQ(editor.cbUser->text(), "Bob");
        EXPECT_EQ(editor.cbResources->text(), "Bob");
        editor.Save();
    });
    // Loads the events again so that the second Edit shows what was stored and not the object the
    // first one changed.
    data_->RefreshCalendar();
    Edit("Planning", [](TCalendarEventEditor& editor) {
        EXPECT_EQ(editor.cbUser->text(), "Bob");
        editor.FillResourcesList();
        for (QAction* item : editor.ResourcesMenu->actions())
            EXPECT_EQ(item->isChecked(), item->text() == "Bob") << item->text().toStdString();
        editor.Cancel();
    });
    EXPECT_EQ(Ztsql("SELECT ResourceID FROM DayViewEvents"), "ResourceID\nR-Bob\n");
}

// ---- Opening attachments.

TEST_F(AppointmentEditor, AttachmentsOpenOnlyThroughTheLinkLauncher)
{
    PrivateDesktop desktop;
    ASSERT_TRUE(desktop.ready);
    QProcess mime;
    // Makes the recording handler the default for PDF files on the private desktop. An opened PDF
    // then shows up in desktop.Calls() and starts no real viewer.
    mime.start("xdg-mime", {"default", "recorder.desktop", "application/pdf"});
    ASSERT_TRUE(mime.waitForFinished(15000) && mime.exitCode() == 0);
    const QString program = WriteFile("setup.sh", "#!/bin/sh\necho hi\n");
    // The execute permission is set on purpose, so that the attachment is a file that could really
    // be run.
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString pdf = WriteFile("agenda.pdf", "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<<>>\nendobj\ntrailer\n<<>>\n%%EOF\n");
    SetAskBeforeLaunchingFile(true);
    New(CalAt(2026, 2, 10, 9), CalAt(2026, 2, 10, 10), [&](TCalendarEventEditor& editor) {
        editor.teSubject->setText("With files");
        for (const QString& path : {program, pdf}) {
            // Made anew in each round, so each AttachAdd gets its own path and the previous
            // presenter is back before the next one.
            AnswerFileDialogs files(path);
            editor.AttachAdd();
        }
        ASSERT_EQ(editor.Attachments().size(), 2u);
        EXPECT_EQ(editor.vstExtra->currentItem(), editor.vstExtra->topLevelItem(1));
        // Answers Yes to whatever is asked, and still nothing may start. The message is therefore
        // a refusal and not a question that Yes could get past.
        DialogRecorder refused(mrYesSlot);
        editor.vstExtra->setCurrentItem(editor.vstExtra->topLevelItem(0));
        editor.AttachOpen();
        ASSERT_EQ(refused.messages.size(), 1);
        EXPECT_TRUE(refused.messages[0].contains("Links never start programs")) << refused.messages[0].toStdString();
        EXPECT_TRUE(desktop.Calls().isEmpty());
        // A fresh recorder keeps this count apart from the message above.
        DialogRecorder asked(mrYesSlot);
        editor.vstExtra->setCurrentItem(editor.vstExtra->topLevelItem(1));
        editor.AttachOpen();
        ASSERT_EQ(asked.messages.size(), 1);
        EXPECT_TRUE(asked.messages[0].contains("agenda.pdf")) << asked.messages[0].toStdString();
        // The handler runs as a process of its own, so its call is waited for instead of being
        // read straight after AttachOpen.
        const QList<QStringList> calls = desktop.WaitForCalls(1);
        ASSERT_EQ(calls.size(), 1);
        EXPECT_EQ(calls[0], QStringList{pdf});
        // Enter opens too; No leaves it shut.
        DialogRecorder declined(mrNoSlot);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // sendEvent delivers the key before it returns, so the recorder can be checked on the next
        // line. The PDF is still the current item, and the number of calls must stay at 1 after
        // the No.
        QApplication::sendEvent(editor.vstExtra, &enter);
        EXPECT_EQ(declined.messages.size(), 1);
        EXPECT_EQ(desktop.Calls().size(), 1);
        // Move Up, then Remove with its question; the neighbour is focused.
        editor.AttachMove(true);
        EXPECT_EQ(editor.Attachments()[0].Path, pdf);
        // The number in column 0 belongs to the position, not to the file, so it is counted afresh
        // after a move.
        EXPECT_EQ(editor.vstExtra->topLevelItem(0)->text(0), "1");
        DialogRecorder remove(mrYesSlot);
        editor.vstExtra->setCurrentItem(editor.vstExtra->topLevelItem(0));
        editor.AttachRemove();
        EXPECT_EQ(remove.messages, QStringList{"Are you sure you want to remove the selected item from the list?"});
        ASSERT_EQ(editor.Attachments().size(), 1u);
        EXPECT_EQ(editor.Attachments()[0].Path, program);
        // With the first line removed, the remaining one slides into its place and becomes
        // current, so the next command has something to act on.
        EXPECT_EQ(editor.vstExtra->currentItem(), editor.vstExtra->topLevelItem(0));
    });
    SetAskBeforeLaunchingFile(true);
}

// ---- Pictures.

TEST_F(AppointmentEditor, PicturesOfTheFilledEditorAndItsAttachments)
{
    Exec("INSERT INTO AppTypes (Name, Color, Position) VALUES ('Client meeting', 255, 1);"
         "INSERT INTO AppCategories (Name, Color, Position) VALUES ('Sales', 65280, 1);"
         "INSERT INTO FlagMarkers (Name, Position, ShowOnHomePage, ImageIndex) VALUES ('Follow up', 1, TRUE, 0);"
         "INSERT INTO Resources (Caption, ResourceID, Visible, ImageIndex) VALUES ('Ann', 'R-Ann', TRUE, 4);"
         "INSERT INTO Resources (Caption, ResourceID, Visible, ImageIndex) VALUES ('Bob', 'R-Bob', TRUE, 5);");
    module_->FillFlagCache();
    data_->LoadSchedulerResources();
    control().SetWorkTime(0x3E, 8.0 / 24, 17.0 / 24);
    control().SetSelectedResourceID("R-Ann");
    New(CalAt(2026, 2, 10, 10), CalAt(2026, 2, 10, 11), [](TCalendarEventEditor& editor) {
        editor.teSubject->setText("Quarterly review");
        editor.cbShowTimeAs->setCurrentIndex(tlsBusy);
    });
    // Switched off after the first appointment is stored. The second one overlaps it from 10:30 to
    // 11:00, which brings the conflict panel into the picture.
    Storage().SetAllowOverlaps(false);
    const QString sound = WriteFile("Fanfare.wav", QByteArray("RIFF\0\0\0\0WAVE", 12));
    colors_ = {RGBColor(255, 240, 160), RGBColor(0, 0, 160)};
    New(CalAt(2026, 2, 10, 10, 30), CalAt(2026, 2, 10, 11, 30), [&](TCalendarEventEditor& editor) {
        // A set height keeps the size of the pictures from depending on the editor's default
        // height.
        editor.resize(editor.width(), 640);
        editor.teSubject->setText("Meet Acme about the contract");
        editor.teLocation->setText("Acme offices, 3rd floor");
        editor.FillTypeMenu(false);
        editor.TypeMenu->actions().at(2)->trigger();
        editor.FillTypeMenu(true);
        editor.CategoryMenu->actions().at(2)->trigger();
        editor.ChooseFlag(Query("SELECT id FROM FlagMarkers")->GetAsInteger("id"));
        editor.ChangeSubjectColor(true);
        editor.ChangeSubjectColor(false);
        editor.ToggleSubjectStyle(u'B');
        editor.cbxContact->setText("John Carter, Acme");
        editor.cbReminder->setChecked(true);
        editor.cbReminderMinutesBeforeStart->setCurrentText("30 minutes");
        editor.ChooseSound(sound, false);
        for (const char* name : {"agenda.pdf", "contract-draft.odt", "figures.ods"}) {
            AnswerFileDialogs files(WriteFile(QLatin1String(name), "x"));
            editor.AttachAdd();
        }
        editor.NoteEditor->rve->insertText("Agenda: renewal terms, delivery dates, the open invoices.");
        // Lets the pending layout and paint events run, so that the checks and the picture see the
        // finished window.
        QApplication::processEvents();
        EXPECT_TRUE(editor.HasConflict());
        EXPECT_TRUE(editor.pnlInformation->isVisible());
        EXPECT_EQ(editor.cbType->text(), "Client meeting");
        EXPECT_EQ(editor.cbUser->text(), "Ann");
        EXPECT_TRUE(editor.grab().save(screenshotPath("appointment-editor-full")));
        editor.SelectTab(1);
        QApplication::processEvents();
        // isVisible is true only for a control on the shown tab, so this also proves that the tab
        // was switched.
        EXPECT_TRUE(editor.vstExtra->isVisible());
        EXPECT_EQ(editor.vstExtra->topLevelItemCount(), 3);
        EXPECT_EQ(editor.vstExtra->topLevelItem(2)->text(2), "figures.ods");
        EXPECT_TRUE(editor.grab().save(screenshotPath("appointment-editor-attachments")));
        // Needed for more than the check: New saves when the lambda returns, and the conflict has
        // to be gone by then. The free time begins at 11:00, when Quarterly review ends, and the
        // count of 2 below confirms that both rows were stored.
        editor.FindAvailableTime();
        EXPECT_EQ(editor.teStart->time(), QTime(11, 0));
    });
    EXPECT_EQ(Count("DayViewEvents"), 2);
}

}  // namespace
