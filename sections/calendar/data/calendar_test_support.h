// A data module with the calendar slice on a new local database made from
// the template, opened as the program opens it (the administrator session,
// whose sign-in runs the loaders). Rows are read back through SQL.
#pragma once

#include "app/datamodule/dm.h"
#include "app/fulltext/index_test_support.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema_engine.h"
#include "engine/components/session.h"
#include "base/datetime/datetime.h"
#include "foundation/dialogs/dyna_mess.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/scoped_environment.h"
#include "platform/scheduler/scheduler_reminders.h"
#include "platform/scheduler/scheduler_storage.h"
#include "sections/calendar/data/calendar_data.h"

#include <QLabel>
#include <QMap>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// Gives each test its own database file in a temporary folder, with the data module on top. SetUp
// leaves the database closed; a test calls Open itself, so it can write rows into the file first.
// After that the helpers change the calendar through the storage in data_ and check it through SQL
// on the same connection. Dialogs and status texts land in dialogs_ and statusTexts_, where a test
// can compare them.
inline TDateTime CalAt(int Year, int Month, int Day, int Hour = 0, int Minute = 0, int Second = 0)
{
    return EncodeDateTime({Year, Month, Day}, {Hour, Minute, Second, 0});
}

// The values of one section of an INI file as Python's configparser reads
// them (names keep their case); empty when the section is missing.
inline QMap<QString, QString> PythonIniSection(const QString& File, const QString& Section)
{
    QProcess python;
    // File and Section travel as arguments, not inside the script text, so quotes or backslashes
    // in them cannot alter the Python code.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import configparser,sys\n"
                                 "c=configparser.RawConfigParser(strict=False,interpolation=None)\nc.optionxform=str\n"
                                 "c.read(sys.argv[1],encoding='utf-8')\n"
                                 "if c.has_section(sys.argv[2]):\n"
                                 "  for k,v in c[sys.argv[2]].items(): print(k+'\\t'+v)\n"),
                  File, Section});
    // The output is read only after the process ends; reading earlier could return part of the
    // section.
    python.waitForFinished(30000);
    QMap<QString, QString> values;
    for (const QString& line : QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // The first tab parts name from value, so a value may hold tabs itself. Lines without a
        // tab, such as the further lines of a multi-line value, are dropped.
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab > 0)
            values.insert(line.left(tab), line.mid(tab + 1));
    }
    return values;
}

class CalendarDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseProgramResources(ZentavoArtwork());
        ASSERT_TRUE(dir_.isValid());
        // Set before the module is made, so whatever reads ZENTAVO_HOME from then on finds the
        // temporary folder.
        environment_.Set("ZENTAVO_HOME", dir_.path().toStdString());
        ruv::StartDatabaseEngine();
        file_ = (dir_.path() + "/calendar.zt3").toStdString();
        schema::WriteTemplate(file_);
        module_ = std::make_unique<Tdm>();
        Install();
        // data_ is null until Install has run, so an override of Install must set it too.
        data_->SetStatusText = [this](const QString& text) { statusTexts_ << text; };
        // Every dialog is answered with 6 at once and its text kept in order, so a test can check
        // which questions were asked.
        presenter_ = std::make_unique<TScopedDynaMessPresenter>([this](TteDynaMess& dialog) {
            dialogs_ << dialog.MessageLabel->text();
            return 6;
        });
    }
    void TearDown() override
    {
        // A failed ASSERT leaves a test before its own ClearTestClock, so the clock is reset here
        // for the next one.
        ClearTestClock();
        Close();
        // The module goes while the engine still runs, the reverse of the order in SetUp.
        module_.reset();
        ruv::StopDatabaseEngine();
    }
    // Makes the slice (the window's tests install the whole section).
    virtual void Install() { data_ = &InstallCalendarData(*module_); }
    // Rows written before the file is opened go in here.
    void Open()
    {
        TVelmDB& db = *module_->Zentv;
        db.UseLocalEngine("Zentv");
        db.SetDatabaseFileName(file_);
        db.SetConnected(true);
        // A failing ASSERT returns from Open only; the calling test runs on unless it checks for
        // the failure.
        ASSERT_TRUE(module_->OpenTables());
    }
    void Close()
    {
        // module_ is still null when SetUp stopped at the folder check, since TearDown runs even
        // then.
        if (module_ && module_->Zentv->GetConnected())
            module_->CloseDatabase();
    }
    void Exec(const std::string& sql)
    {
        TVelmDBQuery query(module_->Zentv.get());
        query.GetSQL()->SetText(sql);
        query.ExecSQL();
    }
    // A query opened on its first row.
    std::unique_ptr<TVelmDBQuery> Query(const std::string& sql)
    {
        auto query = std::make_unique<TVelmDBQuery>(module_->Zentv.get());
        query->GetSQL()->SetText(sql);
        query->Open();
        query->First();
        return query;
    }
    int Count(const std::string& table)
    {
        TVelmDBQuery query(module_->Zentv.get());
        // The table text is appended as it stands, so it may carry a WHERE clause as well.
        query.GetSQL()->SetText("SELECT COUNT(*) AS N FROM " + table);
        query.Open();
        query.First();
        return query.GetAsInteger("N");
    }
    TSchedulerStorage& Storage() { return data_->Storage(); }
    TSchedulerEvent* Find(const QString& caption)
    {
        // Of several events with one caption the first in storage order is returned.
        for (int i = 0; i < Storage().EventCount(); ++i)
            if (Storage().Event(i)->Caption() == caption)
                return Storage().Event(i);
        return nullptr;
    }
    // A new appointment as the editor posts it.
    TSchedulerEvent* Add(const QString& caption, TDateTime start, TDateTime finish, int lead = 15)
    {
        // PostEvent takes the event over, and the pointer returned is the storage's. After a
        // reload, look the event up again. With the default lead, a start at 9:00 reminds at 8:45.
        auto event = Storage().CreateEvent();
        TSchedulerEventData& values = event->NewData();
        values.Caption = caption;
        values.Finish = finish;
        values.SetEnabled(true);
        values.SetReminder(true);
        values.SetReminderMinutesBeforeStart(lead);
        values.SetStart(start);
        values.State = tlsBusy;
        values.Extension.ItemKind = ekAppointment;
        return Storage().PostEvent(std::move(event));
    }

    // Declared first and so destroyed last: the folder is removed after all the other members are
    // gone.
    QTemporaryDir dir_;
    ScopedEnvironment environment_;
    std::string file_;
    std::unique_ptr<Tdm> module_;
    TCalendarData* data_ = nullptr;
    std::unique_ptr<TScopedDynaMessPresenter> presenter_;
    QStringList dialogs_;
    QStringList statusTexts_;
    // The appointments' change marker and their rows in the index file.
    QString ChangeMarker()
    {
        QString value;
        module_->ReadDBValue(1, QStringLiteral("LastChangeCalendarEvents"), value);
        return value;
    }
    int IndexRows(int Id) { return CountIndexRows(*module_->VyrFT, 802, Id); }
    // Word is read as Latin-1, so a letter written as two UTF-8 bytes would turn into two
    // characters.
    int IndexedAt(const char* Word, int Id) { return IndexedPosition(*module_->VyrFT, QString::fromLatin1(Word), 802, Id); }
};
