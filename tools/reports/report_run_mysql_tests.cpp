// Running reports on a MariaDB server (mariadb_test_server.h) holding the
// schema's MariaDB form: the same rows give the same document as on a local
// file, dates, numbers, yes/no values and texts included, because values are
// written by the data front's type of each result column on both back ends.
#include "app/datamodule/dm_mysql_test_support.h"

#include "data/front/velm_db_table.h"
#include "foundation/utils/locale_dates.h"
#include "foundation/utils/test_support.h"
#include "platform/richtext/document/document_text.h"
#include "tools/reports/report_run.h"
#include "tools/reports/report_settings.h"
#include "tools/reports/report_status_test_support.h"

#include "engine/components/session.h"
#include "program/startup/program/zentavo_artwork.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Says yes to every question, so a run never ends at one, and collects questions and messages in
// one list in the order they come. The other host calls keep their defaults: nothing happens on
// status or busy changes, and EmailGroupNumber is 0.
class YesHost : public TReportRunHost {
public:
    bool Ask(int, const QString& Message, const QString&, const QString&) override
    {
        Asked << Message;
        return true;
    }
    void Tell(int, const QString& Message) override { Asked << Message; }
    QStringList Asked;
};

const TDateTime kToday = EncodeDate(2026, 12, 16);

// Reports 1 and 3 name no layout and come out as tables; report 2 is Vertical. The Body column has
// no title, so its text appears without a label before it. The scenario stores no DueDuration:
// that value has to come from the run.
const char kDefinitions[] =
    "[ReportsConfig]\r\nNumOfReports=3\r\n"
    "[ReportsDefs_1]\r\nReportName=Tasks\r\nReportTable=Tasks\r\nReportSortColumn=Subject\r\nNumOfColumns=5\r\n"
    "StartOfReportText=[Count] tasks\r\nNumOfConditions=1\r\n"
    "[ReportsDefs_1_Column_1]\r\nDataField=Subject\r\nColumnTitle=Task\r\n"
    "[ReportsDefs_1_Column_2]\r\nDataField=DueDate\r\nColumnTitle=Due\r\n"
    "[ReportsDefs_1_Column_3]\r\nDataField=Done\r\nColumnTitle=Done\r\n"
    "[ReportsDefs_1_Column_4]\r\nDataField=PercentComplete\r\nColumnTitle=Percent\r\n"
    "[ReportsDefs_1_Column_5]\r\nDataField=DueDuration\r\nColumnTitle=When\r\n"
    "[ReportsDefs_1_Condition_1]\r\nFieldName=DueDate\r\nConditionOperator=2\r\nConditionValue=End of Week\r\n"
    "[ReportsDefs_2]\r\nReportName=Contacts\r\nReportTable=Contacts\r\nReportSortColumn=FileAs\r\nNumOfColumns=3\r\n"
    "Layout=Vertical\r\nAfterEachRecord=Blank Line\r\n"
    "[ReportsDefs_2_Column_1]\r\nDataField=FileAs\r\nColumnTitle=Name\r\n"
    "[ReportsDefs_2_Column_2]\r\nDataField=Birthday\r\nColumnTitle=Born\r\n"
    "[ReportsDefs_2_Column_3]\r\nDataField=Body\r\n"
    "[ReportsDefs_3]\r\nReportName=Money\r\nReportTable=Finance\r\nReportSortColumn=Description\r\nNumOfColumns=3\r\n"
    "[ReportsDefs_3_Column_1]\r\nDataField=Description\r\nColumnTitle=What\r\n"
    "[ReportsDefs_3_Column_2]\r\nDataField=GrossAmount\r\nColumnTitle=Gross\r\n"
    "[ReportsDefs_3_Column_3]\r\nDataField=TransDate\r\nColumnTitle=On\r\n";

// Every cell of the report's table (when it has one) and every paragraph
// beside it, with the links.
QStringList documentLines(const RichDocument& Document)
{
    QStringList lines;
    for (const RichItem& item : Document.items.items()) {
        // Outside a table each item gives a line of its own, so in the Vertical layout a label and
        // its value are two lines, "text Name" with its tab and then "text Max".
        if (item.kind != ItemKind::Table) {
            lines << QStringLiteral("text ") + item.text;
            continue;
        }
        for (int row = 0; row < item.table->rows(); ++row) {
            QStringList cells;
            for (int column = 0; column < item.table->cols(); ++column) {
                const RichItems& items = item.table->cell(row, column).items;
                // The first item's tag decides for the whole cell, and isEmpty is tested first so
                // that items[0] is not read in a cell without items. A cell with an empty text can
                // still carry a link and then reads " ->link".
                cells << plainText(items) + (items.isEmpty() || items[0].tag.isEmpty() ? QString() : QStringLiteral(" ->link"));
            }
            lines << QStringLiteral("row ") + cells.join(QLatin1Char('|'));
        }
    }
    return lines;
}

// The work done once per engine: rows are posted through the module's tables, the three reports
// run over the same connection, and all comes back as text lines, so two engines can be compared
// as plain lists.
QStringList scenario(Tdm& Module)
{
    // Due counts in days from midnight of kToday: -2.25 is 13 December 18:00, 1.5 is 17 December
    // 12:00 and 40 is 25 January 2027. The last one must be kept out by report 1's End of Week
    // condition.
    const struct {
        const char* Subject;
        double Due;
        bool Done;
        double Percent;
    } tasks[] = {{"Call Ann", -2.25, false, 50}, {"File taxes", 1.5, true, 100}, {"Next month", 40, false, 0}};
    for (const auto& task : tasks) {
        Module.TaskEvents->Append();
        Module.TaskEvents->SetAsWideString("Subject", QString::fromLatin1(task.Subject));
        Module.TaskEvents->SetAsDateTime("DueDate", kToday + task.Due);
        Module.TaskEvents->SetAsBoolean("Done", task.Done);
        Module.TaskEvents->SetAsFloat("PercentComplete", task.Percent);
        Module.TaskEvents->SetAsInteger("FolderId", 4);
        Module.TaskEvents->Post();
    }
    // Zoë goes in before Max, so the expected order, Max first, can only come from the sort
    // column. The number only tells whether a birthday is set; Max's 0.0 leaves the field unset,
    // which tests an empty date.
    for (const auto& [name, born, body] : {std::tuple{"Zoë", 1990.0, "Zoë's plain notes"}, std::tuple{"Max", 0.0, ""}}) {
        Module.Contacts->Append();
        Module.Contacts->SetAsWideString("FileAs", QString::fromUtf8(name));
        if (born > 0)
            Module.Contacts->SetAsDateTime("Birthday", EncodeDate(1990, 5, 17));
        Module.Contacts->SetWideMemo("Body", QString::fromUtf8(body));
        Module.Contacts->Post();
    }
    Module.FinanceTrans->Append();
    Module.FinanceTrans->SetAsWideString("Description", QStringLiteral("Rent"));
    Module.FinanceTrans->SetAsFloat("GrossAmount", 1234.5);
    Module.FinanceTrans->SetAsDateTime("TransDate", EncodeDate(2026, 12, 1) + EncodeTime(9, 30, 0, 0));
    Module.FinanceTrans->Post();

    const QString data = qEnvironmentVariable("ZENTAVO_HOME") + QStringLiteral("/Data Files");
    QDir().mkpath(data + QStringLiteral("/Reports"));
    const QString file = data + QStringLiteral("/Reports/ReportSettings.ztr");
    QFile settingsFile(file);
    settingsFile.open(QIODevice::WriteOnly);
    // Written as a C string, so the array's closing zero byte stays out of the file.
    settingsFile.write(kDefinitions);
    settingsFile.close();
    TReportSettings settings(file, data);
    QStringList lines;
    for (int number = 1; number <= 3; ++number) {
        YesHost host;
        TReportRunOptions options;
        // Noon of the fixed day, so the date words don't depend on the clock. "Call Ann" is then
        // 2.75 days past but three calendar days back, and the expected text says 3 days.
        options.Now = kToday + 0.5;
        const TReportRunResult result = RunReport(*Module.Zentv, settings, data, number, host, options);
        lines << QStringLiteral("status ") + result.Status;
        lines << documentLines(result.Document);
    }
    // The seconds a run takes differ between engines and runs; they are replaced by T so that the
    // status lines can be compared.
    return MeasuredTimeAsT(lines);
}

TEST(ReportRunMySQL, ValuesAreWrittenAsOnALocalFile)
{
    REQUIRE_MARIADB_SERVER();
    QStringList local, server;
    RunOnBothEngines(scenario, local, server);
    // The server is held to the local result and the local result to the literal list below, so
    // together they pin both engines. The first check doesn't stop the test, and the list is still
    // compared when the engines differ.
    EXPECT_EQ(server, local);
    // The expected dates go through the formatter with the current locale settings, so no date
    // order is fixed here. Due and transaction dates show their time; the birthday is a date
    // alone.
    const QString due = FormatDateTimeText(QStringLiteral("tt, ddddd"), kToday - 2.25);
    const QString taxes = FormatDateTimeText(QStringLiteral("tt, ddddd"), kToday + 1.5);
    const QString born = FormatDateTimeText(QStringLiteral("ddddd"), EncodeDate(1990, 5, 17));
    const QString paid = FormatDateTimeText(QStringLiteral("tt, ddddd"), EncodeDate(2026, 12, 1) + EncodeTime(9, 30, 0, 0));
    // Two of three tasks pass the condition, and [Count] becomes the same 2. "File taxes" is done,
    // so its When cell is empty yet still linked, while the Finance row has no links at all.
    EXPECT_EQ(local, QStringList({
                         QStringLiteral("status Reported 2 matching record(s) in T second(s)."),
                         QStringLiteral("text 2 tasks"),
                         QStringLiteral("row Task\t|Due\t|Done\t|Percent\t|When\t"),
                         QStringLiteral("row Call Ann ->link|") + due +
                             QStringLiteral(" ->link|False ->link|50 ->link|Overdue by 3 days. ->link"),
                         QStringLiteral("row File taxes ->link|") + taxes + QStringLiteral(" ->link|True ->link|100 ->link| ->link"),
                         QStringLiteral("status Reported 2 matching record(s) in T second(s)."),
                         QStringLiteral("text Name\t"), QStringLiteral("text Max"), QStringLiteral("text Born\t"),
                         QStringLiteral("text "),
                         QStringLiteral("text Name\t"), QStringLiteral("text Zoë"), QStringLiteral("text Born\t"),
                         QStringLiteral("text ") + born, QStringLiteral("text Zoë's plain notes"),
                         QStringLiteral("text "),
                         QStringLiteral("status Reported 1 matching record(s) in T second(s)."),
                         QStringLiteral("row What\t|Gross\t|On\t"),
                         QStringLiteral("row Rent|1234.5|") + paid,
                     }))
        << local.join(QLatin1Char('\n')).toStdString();
}

}  // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin when the application object is built, so this must be set
    // before the next line for the tests to run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    UseProgramResources(ZentavoArtwork());
    ruv::StartDatabaseEngine();
    // The result is kept rather than returned at once, so the engine is stopped only after the
    // last test has finished with it.
    const int result = mariadb_test::RunTestsWithMariaDbServer(argc, argv);
    ruv::StopDatabaseEngine();
    return result;
}
