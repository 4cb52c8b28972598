// The calendar window's tests share this: the section installed beside a
// data module on a new local file in the administrator session, the window
// shown on a test clock, rights narrowed per case, appointments made through
// the editor as a user makes them, and where pictures go.
#pragma once

#include "sections/calendar/data/calendar_test_support.h"
#include "sections/calendar/window/calendar_event_editor.h"
#include "sections/calendar/window/calendar_form.h"
#include "sections/calendar/window/calendar_section.h"
#include "sections/calendar/window/scheduler_reminder_form.h"
#include "foundation/folders/folders.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>

inline QString screenshotPath(const char* name)
{
    const QString folder = QStringLiteral(ZT_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
}

// The whole calendar section installed beside the data module.
class CalendarSectionTest : public CalendarDataTest {
protected:
    void Install() override
    {
        InstallCalendarSection(*module_, {});
        data_ = CalendarData();
    }
};

class CalendarWindow : public CalendarSectionTest {
protected:
    void SetUp() override
    {
        CalendarSectionTest::SetUp();
        // The build's program folder, with the detail pane's card templates.
        SetProgramFolder(QStringLiteral(ZT_BINARY_DIR "/bin"));
        SetTestClock(CalAt(2026, 2, 10, 8));
        Open();
        form_ = new TCalendarForm;
        form_->resize(900, 700);
        form_->show();
    }
    void TearDown() override
    {
        TCalendarEventEditor::SetPresenter({});
        delete form_;
        if (TSchedulerReminderForm* window = SchedulerReminderWindow())
            delete window;
        SetProgramFolder(QString());
        CalendarDataTest::TearDown();
    }
    void Grant(std::initializer_list<int> Permissions)
    {
        QByteArray block(308, '\0');
        block[0] = 1;
        for (int p : Permissions)
            block[3 + p] = 1;
        module_->CurrentUser.Permissions = block;
        form_->UpdateCalendarActions();
    }
    TSchedulerControl& control() { return *form_->cxScheduler1; }
    // An appointment made through the editor as a user makes it.
    int AddThroughEditor(const QString& Subject, TDateTime Start, TDateTime Finish, bool AllDay = false)
    {
        control().SetSelection(Start, Finish, AllDay);
        int id = -1;
        TCalendarEventEditor::SetPresenter([&](TCalendarEventEditor& editor) {
            editor.teSubject->setText(Subject);
            editor.Save();
            id = editor.SavedItemId();
        });
        form_->UpdateCalendarActions();
        (AllDay ? form_->actAddAllDayAppointment : form_->AddNewAppointment)->trigger();
        TCalendarEventEditor::SetPresenter({});
        return id;
    }

    TCalendarForm* form_ = nullptr;
};
