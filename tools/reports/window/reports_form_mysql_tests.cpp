// The reports window on a MariaDB server (mariadb_test_server.h) beside a
// local file: the same settings file and rows give the same tree, run and
// document.
#include "app/datamodule/dm_mysql_test_support.h"

#include "data/front/velm_db_table.h"
#include "engine/components/session.h"
#include "program/startup/program/zentavo_artwork.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "platform/richtext/document/document_text.h"
#include "tools/reports/report_status_test_support.h"
#include "tools/reports/window/reports_form.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

// Runs one small tasks report through the real window on both engines and compares the text each
// run leaves behind. The scenario fills the tasks table, writes a settings file, drives the window
// and returns what it shows as lines; the test first compares the two lists, then checks the local
// one against fixed values. The clock is pinned to this date, a Wednesday, so a condition relative
// to the week picks the same rows on every run.
const TDateTime kToday = EncodeDate(2026, 12, 16);

QStringList scenario(Tdm& Module)
{
    Module.StartAdministratorSession();
    SetTestClock(kToday + 0.5);
    const struct {
        const char* Subject;
        double Due;
    } tasks[] = {{"Pay the rent", 1.5}, {"Call the plumber", 3.25}, {"Renew the passport", 30}};
    // Offsets count days from kToday: 1.5 is Thursday noon and 3.25 is Saturday at 06:00, both in
    // the current week, while 30 falls in January and must stay out of the report.
    for (const auto& task : tasks) {
        Module.TaskEvents->Append();
        Module.TaskEvents->SetAsWideString("Subject", QString::fromLatin1(task.Subject));
        Module.TaskEvents->SetAsDateTime("DueDate", kToday + task.Due);
        Module.TaskEvents->SetAsBoolean("Done", false);
        Module.TaskEvents->SetAsInteger("FolderId", 4);
        Module.TaskEvents->Post();
    }
    const QString data = qEnvironmentVariable("ZENTAVO_HOME") + QStringLiteral("/Data Files");
    QDir().mkpath(data + QStringLiteral("/Reports"));
    const QString file = data + QStringLiteral("/Reports/ReportSettings.ztr");
    QFile settings(file);
    settings.open(QIODevice::WriteOnly);
    settings.write("[ReportsConfig]\r\nNumOfReports=1\r\n"
                   "[ReportsDefs_1]\r\nReportName=Due This Week\r\nReportTable=Tasks\r\nReportSortColumn=DueDate\r\n"
                   "NumOfColumns=1\r\nNumOfConditions=1\r\n"
                   "[ReportsDefs_1_Column_1]\r\nDataField=Subject\r\nColumnTitle=Subject\r\n"
                   "[ReportsDefs_1_Condition_1]\r\nFieldName=DueDate\r\nConditionOperator=2\r\n"
                   "ConditionValue=End of Week\r\n");
    settings.close();
    Module.Options.CurrentReportsFileName = file;
    QStringList lines;
    {
        TReportsForm window;
        // The window lives on the stack, so closing it must not make Qt delete it as well.
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.show();
        QApplication::processEvents();
        // A group is addressed by its negated kind, so -2 lists the reports under kind 2.
        lines << QStringLiteral("tasks ") + window.TreeCaptions(-2).join(QLatin1Char(','));
        // A failed selection adds a fifth line, which the size check in the test then reports.
        if (!window.SelectReportNode(1))
            lines << QStringLiteral("not selected");
        window.CompileReport();
        // The elapsed time differs between runs, so it is replaced by T before the lines are
        // compared.
        lines << MeasuredTimeAsT({QStringLiteral("status ") + window.StatusBarCaption()->text()});
        lines << QStringLiteral("document ") + plainText(window.tmprve->document()).simplified();
        lines << QStringLiteral("ran ") + QString::number(window.lbLastRun->text().startsWith(QLatin1String("Last Run: ")));
    }
    ClearTestClock();
    return lines;
}

TEST(ReportsWindowMySQL, AReportRunsAndShowsAsOnALocalFile)
{
    REQUIRE_MARIADB_SERVER();
    QStringList local, server;
    RunOnBothEngines(scenario, local, server);
    EXPECT_EQ(server, local);
    // Stops here on a wrong count, since the checks below index up to local[3].
    ASSERT_EQ(local.size(), 4) << local.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(local[0], "tasks Due This Week");
    EXPECT_EQ(local[1], "status Reported 2 matching record(s) in T second(s).");
    EXPECT_TRUE(local[2].contains("Pay the rent") && local[2].contains("Call the plumber")) << local[2].toStdString();
    EXPECT_FALSE(local[2].contains("passport"));
    EXPECT_EQ(local[3], "ran 1");
}

}  // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    UseProgramResources(ZentavoArtwork());
    ruv::StartDatabaseEngine();
    const int result = mariadb_test::RunTestsWithMariaDbServer(argc, argv);
    ruv::StopDatabaseEngine();
    return result;
}
