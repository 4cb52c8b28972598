// A data module with a database for the reports window's tests: the
// program's pictures, a private home folder (its data folder holds the
// report settings file), the administrator session on a fresh local file
// with a few tasks and contacts, the test clock on Wednesday 16 December
// 2026, and the window made as the data module makes it.
#pragma once

#include "app/datamodule/dm.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/schema/schema_engine.h"
#include "engine/components/session.h"
#include "base/datetime/datetime.h"
#include "foundation/dialogs/dyna_mess.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/scoped_environment.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "platform/richtext/document/document_text.h"
#include "tools/reports/report_test_support.h"
#include "tools/reports/window/reports_form.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// The settings file of the fixture: "Due This Week" (1), "All Tasks" (2),
// "People" (3, contacts).
inline QByteArray ReportsFixtureSettings()
{
    // The counts must agree with the numbered sections after them: report 1 says NumOfColumns=3
    // and NumOfConditions=1 and has sections Column_1 to Column_3 and Condition_1. A report added
    // here also needs NumOfReports raised above 3.
    return "[ReportsConfig]\r\nNumOfReports=3\r\n"
           "[ReportsDefs_1]\r\nReportName=Due This Week\r\nReportTable=Tasks\r\nReportTitle=Tasks due this week\r\n"
           "ReportDescription=What must be done by Sunday\r\nReportSortColumn=DueDate\r\n"
           "HeaderText=[CurrentDate] [CurrentTime] - [ReportTitle]\r\nFooterText=Page [PageNumber] of [PageCount]\r\n"
           "LeftMargin=25\r\nRightMargin=15\r\nTopMargin=20\r\nBottomMargin=20\r\n"
           "NumOfColumns=3\r\nNumOfConditions=1\r\n"
           "[ReportsDefs_1_Column_1]\r\nDataField=Subject\r\nColumnTitle=Subject\r\n"
           "[ReportsDefs_1_Column_2]\r\nDataField=DueDate\r\nColumnTitle=Due\r\n"
           "[ReportsDefs_1_Column_3]\r\nDataField=Priority\r\nColumnTitle=Priority\r\n"
           "[ReportsDefs_1_Condition_1]\r\nFieldName=DueDate\r\nConditionOperator=2\r\nConditionValue=End of Week\r\n"
           "[ReportsDefs_2]\r\nReportName=All Tasks\r\nReportTable=Tasks\r\nReportTitle=Every task\r\n"
           "ReportSortColumn=Subject\r\nNumOfColumns=1\r\n"
           "[ReportsDefs_2_Column_1]\r\nDataField=Subject\r\nColumnTitle=Subject\r\n"
           "[ReportsDefs_3]\r\nReportName=People\r\nReportTable=Contacts\r\nReportSortColumn=FileAs\r\nNumOfColumns=1\r\n"
           "[ReportsDefs_3_Column_1]\r\nDataField=FileAs\r\nColumnTitle=Name\r\n";
}

// Each test gets its own temporary folder, database file and data module from SetUp. The window is
// not made there: a test calls open() when it wants one, and may first change the settings or the
// rows.
class ReportsWindowTest : public ::testing::Test {
protected:
    // The order matters: the home folder and the clock are set before the module exists, the
    // engine runs before the template file is written, and the tables are open before the session
    // starts and rows go in.
    void SetUp() override
    {
        UseProgramResources(ZentavoArtwork());
        // A failed assertion here skips the test body, but googletest still runs TearDown, which
        // therefore meets a null window_ and an empty module_.
        ASSERT_TRUE(dir_.isValid());
        environment_.Set("ZENTAVO_HOME", dir_.path().toStdString());
        SetTestClock(EncodeDate(2026, 12, 16) + EncodeTime(10, 0, 0, 0));
        ruv::StartDatabaseEngine();
        const std::string file = (dir_.path() + "/reports.zt3").toStdString();
        schema::WriteTemplate(file);
        module_ = std::make_unique<Tdm>();
        TVelmDB& db = *module_->Zentv;
        db.UseLocalEngine("Zentv");
        db.SetDatabaseFileName(file);
        db.SetConnected(true);
        ASSERT_TRUE(module_->OpenTables());
        module_->StartAdministratorSession();
        module_->Options.ConfirmDeleteItem = true;
        module_->Options.CurrentReportsFileName = SettingsFile();
        const TDateTime today = EncodeDate(2026, 12, 16);
        // Due dates are days plus a fraction of a day: +1 + 0.5 is Thursday 17 December at 12:00,
        // +3 + 0.375 is Saturday 19 December at 09:00, +30 is 15 January 2027. So two open tasks
        // fall before Sunday, one long after it, and one is done and past.
        addTask("Pay the rent", today + 1 + 0.5, false, 2);
        addTask("Call the plumber", today + 3 + 0.375, false, 1);
        addTask("Renew the passport", today + 30, false, 1);
        addTask("Water the plants", today - 1, true, 0);
        run("INSERT INTO Contacts (FileAs, Folder) VALUES ('Ann Able', 7)");
        // Makes both missing levels, "Data Files" and "Reports". QFile does not create folders, so
        // without this WriteSettings could not open its file.
        QDir().mkpath(ReportsFolder());
        WriteSettings(ReportsFixtureSettings());
    }
    void TearDown() override
    {
        // The window goes before the module it works on, and the module before the engine.
        // Deleting null does nothing, so a test that opened no window ends the same way.
        delete window_;
        module_.reset();
        ruv::StopDatabaseEngine();
        ClearTestClock();
    }

    QString DataFolder() const { return dir_.path() + QStringLiteral("/Data Files"); }
    QString ReportsFolder() const { return DataFolder() + QStringLiteral("/Reports"); }
    QString SettingsFile() const { return ReportsFolder() + QStringLiteral("/ReportSettings.ztr"); }
    QString Path(const QString& Name) const { return dir_.path() + QLatin1Char('/') + Name; }
    void WriteSettings(const QByteArray& Text) const
    {
        // WriteOnly empties an existing file, so a second call replaces the settings as a whole.
        // Without the Text flag the bytes, line ends included, go out as given.
        QFile file(SettingsFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Text);
    }
    QString ReadBack(const QString& Script) const { return ReadWithConfigParser(SettingsFile(), Script); }

    void run(const QString& Sql, const std::function<void(TVelmDBQuery&)>& Bind = {})
    {
        TVelmDBQuery query(module_->Zentv.get());
        query.GetSQL()->SetText(Sql.toStdString());
        // Bind runs after the SQL text is set, because it looks up parameters by the names in that
        // text. A statement without parameters leaves it empty.
        if (Bind)
            Bind(query);
        query.ExecSQL();
    }
    void addTask(const QString& Subject, TDateTime Due, bool Done, int Priority)
    {
        run(QStringLiteral("INSERT INTO TaskEvents (Subject, DueDate, Done, Priority, FolderId) VALUES (:S, :D, :F, :P, 3)"),
            [&](TVelmDBQuery& q) {
                q.ParamByName("S").SetAsWideString(Subject.toStdU16String());
                q.ParamByName("D").SetAsDateTime(Due);
                q.ParamByName("F").SetAsBoolean(Done);
                q.ParamByName("P").SetAsInteger(Priority);
            });
    }

    // A window as the data module makes one, shown.
    TReportsForm* open()
    {
        // A second call replaces the first window, so a test can reopen it to see what was stored.
        delete window_;
        window_ = new TReportsForm;
        // Closing the window in a test must not delete it: window_ would dangle, and TearDown or
        // the next open() would delete it again.
        window_->setAttribute(Qt::WA_DeleteOnClose, false);
        module_->SectionWindows[8] = window_;
        window_->resize(1280, 800);
        window_->show();
        // Delivers the pending show and resize events before the test looks at the window.
        QApplication::processEvents();
        return window_;
    }
    // Needs an earlier open(), since window_ is null until then.
    QString DocumentText() const { return plainText(window_->tmprve->document()); }

    // Declared first and so destroyed last, after the environment is restored.
    QTemporaryDir dir_;
    ScopedEnvironment environment_;
    std::unique_ptr<Tdm> module_;
    TReportsForm* window_ = nullptr;
};

// Answers every message dialog with Answer and keeps their texts.
class TReportMessages {
public:
    explicit TReportMessages(int Answer = mrYesSlot)
        : FPresenter([this, Answer](TteDynaMess& Dialog) {
              Texts << Dialog.MessageLabel->text();
              return Answer;
          })
    {
    }
    // Declared before FPresenter, whose callback writes to it, so it is built earlier and
    // destroyed later than the presenter.
    QStringList Texts;

private:
    TScopedDynaMessPresenter FPresenter;
};
