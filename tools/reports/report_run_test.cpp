// Running reports: report_probe run on a fixture database, the written
// document read back by richdoc_probe and by the native reader, and the run's
// record in the settings file read by configparser.
#include "tools/reports/report_run.h"

#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/schema/schema_engine.h"
#include "engine/components/session.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/native/rich_native.h"
#include "platform/richtext/xml/rich_xml.h"
#include "tools/reports/report_settings.h"
#include "tools/reports/report_test_support.h"

#include <QFileInfo>

#include <sys/stat.h>
#include <utime.h>

namespace {

// 16 December 2026, the day the runs count from.
const TDateTime kToday = EncodeDate(2026, 12, 16);

// Gives a Body in the form of a rich-text document, one paragraph in style 0, so that the fixture
// has such a note beside a plain one and an empty one.
QByteArray noteXml(const QString& Text)
{
    RichDocument note;
    note.items.addParagraph(Text, 0);
    return saveRichXml(note);
}

// A template database with a few contacts, tasks and bookmarks.
class TReportDatabase {
public:
    // WithoutBookmarks: the Bookmarks table dropped, so a bookmarks report fails.
    explicit TReportDatabase(const QString& Folder, bool WithoutBookmarks = false)
        : FFile(Folder + QStringLiteral("/fixture.zt3"))
    {
        ruv::StartDatabaseEngine();
        schema::WriteTemplate(FFile.toStdString());
        TVelmDB db("Fixture");
        db.UseLocalEngine("Fixture");
        db.SetDatabaseFileName(FFile.toStdString());
        db.SetConnected(true);
        // Each statement gets a query of its own. Bind runs after the text is set and before
        // ExecSQL, because the parameters it fills by name are those of that text.
        auto run = [&db](const QString& Sql, const std::function<void(TVelmDBQuery&)>& Bind = {}) {
            TVelmDBQuery query(&db);
            query.GetSQL()->SetText(Sql.toStdString());
            if (Bind)
                Bind(query);
            query.ExecSQL();
        };
        // The fixture's own texts, as literals.
        const auto literal = [](const QByteArray& Text) {
            // A quote inside the text is doubled, as SQL wants it: it's becomes 'it''s'. Without
            // this a quote in a note's XML would end the literal early.
            return QLatin1Char('\'') + QString::fromLatin1(Text).replace(QLatin1Char('\''), QStringLiteral("''")) +
                   QLatin1Char('\'');
        };
        // All contacts go into folder 7, the number the link check of the contacts test looks for.
        // The three texts are put in by a single arg call, so a percent sign with a digit inside a
        // note is not taken for a placeholder.
        const auto contact = [&](const char* Name, const char* Company, const QByteArray& Body) {
            run(QStringLiteral("INSERT INTO Contacts (FileAs, CompanyName, Body, Folder) VALUES (%1, %2, %3, 7)")
                    .arg(literal(Name), literal(Company), literal(Body)));
        };
        contact("Ann", "", noteXml(QStringLiteral("Ann likes tea")));
        contact("Bob", "Acme", "Bob plain note");
        contact("Cid", "Acme", "");
        // The date and the yes/no value are bound as parameters, so the fixture needs no SQL
        // spelling for either.
        const auto task = [&](const char* Subject, double DaysFromToday, bool Done) {
            run(QStringLiteral("INSERT INTO TaskEvents (Subject, DueDate, Done, FolderId) VALUES (%1, :D, :F, 3)")
                    .arg(literal(Subject)),
                [&](TVelmDBQuery& q) {
                    q.ParamByName("D").SetAsDateTime(kToday + DaysFromToday);
                    q.ParamByName("F").SetAsBoolean(Done);
                });
        };
        // "Late" falls due at noon on 14 December and "Finished" at midnight the same day, so the
        // two differ in Done for the duration test. "Soon" is 19 December at midnight, which is
        // why its date is expected without a time.
        task("Late", -2 + 0.5, false);
        task("Finished", -2, true);
        task("Soon", 3, false);
        // The password is a text found nowhere else in the fixture, so a search of the written
        // document shows whether the stored value got into it.
        run(QStringLiteral("INSERT INTO Bookmarks (Title, URL, Password) VALUES ('Bank', 'https://bank.example', "
                           "'hunter2-stored')"));
        // A user who may see the tasks section only (permission 3).
        QByteArray rights(308, '\0');
        // Permission 3 has its byte at index 6; the rest stay 0, which leaves this user the tasks
        // section alone.
        rights[3 + 3] = 1;
        // The rights are mostly zero bytes, so they travel as hex digits, two for each byte, and
        // TOBLOB turns them back into binary in the statement.
        run(QStringLiteral("INSERT INTO Resources (Caption, Status, ItemSettings) VALUES ('Tess', 3, TOBLOB('%1', HEX))")
                .arg(QString::fromLatin1(rights.toHex())));
        run(QStringLiteral("INSERT INTO Resources (Caption, Status) VALUES ('Boss', 1)"));
        {
            // The block ends the query's life before the table may be dropped and the connection
            // closed.
            TVelmDBQuery query(&db);
            // The ids are given by the database, so they are read back by caption. The conditional
            // below picks which of the two fields receives the id.
            query.GetSQL()->SetText("SELECT id, Caption FROM Resources WHERE Caption = 'Tess' OR Caption = 'Boss'");
            query.Open();
            for (query.First(); !query.GetEof(); query.Next())
                (query.GetAsWideString("Caption") == QLatin1String("Tess") ? TessId : BossId) = query.GetAsInteger("id");
        }
        // Dropped last, since the insert above still needs the table.
        if (WithoutBookmarks)
            run(QStringLiteral("DROP TABLE Bookmarks"));
        // The connection is closed here, before a test hands the file to report_probe, which opens
        // it for itself.
        db.SetConnected(false);
    }
    const QString& File() const { return FFile; }
    int TessId = 0, BossId = 0;  // the Resources rows of a tasks-only user and an administrator

private:
    QString FFile;
};

// Each test gets a fresh folder and database. A test calls Run first and then looks at the result
// in up to three places: the document at Out, the report's own copy at Saved, and the record in
// the settings file.
class ReportRun : public testing::Test {
protected:
    void SetUp() override { database = std::make_unique<TReportDatabase>(folder.Root()); }

    // report_probe run of report 1 with the definition written first.
    TProbeResult Run(const QByteArray& Definition, const QString& Layout = QString(), const QString& Dates = QString())
    {
        // An empty Definition leaves the settings file as the last run left it, record included.
        // Otherwise the text continues the [ReportsDefs_1] section opened here, so it must start
        // with the report's own keys and put the column sections after them.
        if (!Definition.isEmpty())
            folder.Write("[ReportsConfig]\r\nNumOfReports=1\r\n[ReportsDefs_1]\r\nReportName=Report One\r\n" +
                         Definition);
        // The day is fixed to match kToday, from which the fixture's due dates are counted; with
        // the real date the overdue texts would change daily.
        QStringList args{QStringLiteral("run"), folder.File(), QStringLiteral("1"), database->File(), Out(),
                         QStringLiteral("--today"), QStringLiteral("2026-12-16")};
        if (!Layout.isEmpty())
            args << QStringLiteral("--layout") << Layout;
        if (!Dates.isEmpty())
            args << QStringLiteral("--dates") << Dates;
        return RunReportProbe(args);
    }
    QString Out() const { return folder.Root() + QStringLiteral("/out.ztn"); }
    RichDocument Written() const
    {
        QFile file(Out());
        // EXPECT rather than ASSERT, because a gtest ASSERT can't be used in a function that
        // returns a value. On failure the caller gets an empty or partly read document.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        RichDocument document;
        EXPECT_TRUE(loadRichNative(file.readAll(), document));
        return document;
    }
    // The written document's text as richdoc_probe prints it, lines ending in LF.
    QString WrittenText() const
    {
        return RunProgram(QStringLiteral(RICHDOC_PROBE), {QStringLiteral("text"), Out()})
            .Out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }
    QString Saved() const { return folder.Reports() + QStringLiteral("/Report One_Report_1.ztn"); }

    // Declared before the database, so it is built first and destroyed last: the database file
    // lies inside this folder.
    TReportFolder folder;
    std::unique_ptr<TReportDatabase> database;
};

const QByteArray kContactsNotes = "ReportTable=Contacts\r\nReportSortColumn=FileAs\r\nNumOfColumns=2\r\n"
                                  "[ReportsDefs_1_Column_1]\r\nDataField=FileAs\r\nColumnTitle=Name\r\n"
                                  "[ReportsDefs_1_Column_2]\r\nDataField=Body\r\nColumnTitle=Notes\r\n";

TEST_F(ReportRun, ContactsTableHasOneColumnWithTheNotesBeforeIt)
{
    const TProbeResult result = Run(kContactsNotes);
    ASSERT_EQ(result.ExitCode, 0);
    EXPECT_EQ(MeasuredTimeAsT(result.Lines()), QStringList(QStringLiteral("Reported 3 matching record(s) in T second(s).")));
    const QString text = WrittenText();
    // The notes stand as text ahead of the table. "Ann" with a line end finds the name's cell,
    // since in the note the name is followed by a space.
    EXPECT_LT(text.indexOf(QStringLiteral("Ann likes tea")), text.indexOf(QStringLiteral("Bob plain note")));
    EXPECT_LT(text.indexOf(QStringLiteral("Bob plain note")), text.indexOf(QStringLiteral("Ann\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Name\t")));

    const RichDocument document = Written();
    const RichItem& last = document.items[document.items.count() - 1];
    ASSERT_EQ(last.kind, ItemKind::Table);
    // Two columns are defined but the table has one, as the notes column was written out before
    // it. The four rows are the labels and three contacts, so row 1 is Ann, first by FileAs.
    ASSERT_EQ(last.table->cols(), 1);
    ASSERT_EQ(last.table->rows(), 4);
    EXPECT_EQ(plainText(last.table->cell(1, 0).items), QStringLiteral("Ann"));
    // Only the kind and the folder, 7, are compared; the rest of the link is left open.
    EXPECT_TRUE(last.table->cell(1, 0).items[0].tag.startsWith(QStringLiteral("contact://7/")));
    EXPECT_TRUE(document.style.textStyles[size_t(last.table->cell(1, 0).items[0].styleNo)].hyperlink);
    EXPECT_EQ(last.table->borderStyle, TableBorderStyle::Color);
    EXPECT_EQ(last.table->cellPadding, 3);
    EXPECT_EQ(last.table->bestWidth, -100);
    EXPECT_EQ(last.table->cell(0, 0).color, TColor(kDefaultLabelCellColor));
    // The run is saved and recorded.
    EXPECT_TRUE(QFileInfo(Saved()).isFile());
    // Of LastRun only the length is compared, not the moment itself. The count must be the 3
    // records, without the label row.
    EXPECT_EQ(ReadWithConfigParser(folder.File(), QStringLiteral("r = c['ReportsDefs_1']\n"
                                                                 "print(r['NumOfItems'], r['TimeTaken'], len(r['LastRun']))")),
              QStringLiteral("3 1 19"));
}

TEST_F(ReportRun, VerticalPageBreakStartsEveryLaterRecordOnANewPage)
{
    ASSERT_EQ(Run("ReportTable=Contacts\r\nReportSortColumn=FileAs\r\nLayout=Vertical\r\nAfterEachRecord=Page Break\r\n"
                  "NumOfColumns=2\r\n[ReportsDefs_1_Column_1]\r\nDataField=FileAs\r\nColumnTitle=Name\r\n"
                  "[ReportsDefs_1_Column_2]\r\nDataField=CompanyName\r\nColumnTitle=Company\r\n")
                  .ExitCode,
              0);
    // Three contacts must give two breaks, each on the "Name" label that opens a record, and none
    // on the document's first item, which would leave an empty page in front.
    const RichDocument document = Written();
    QStringList breaks;
    for (const RichItem& item : document.items.items())
        if (item.pageBreak)
            breaks << item.text;
    EXPECT_EQ(breaks, QStringList({QStringLiteral("Name\t"), QStringLiteral("Name\t")}));
    EXPECT_FALSE(document.items[0].pageBreak);
    // The same two breaks are looked for through the separate probe. Its dump writes the tab as a
    // backslash and a t, hence the doubled backslash in the literal.
    const QString dump = RunProgram(QStringLiteral(RICHDOC_PROBE), {QStringLiteral("dump"), Out()}).Out;
    EXPECT_EQ(dump.count(QStringLiteral(" page-break text=\"Name\\t\"")), 2) << dump.toStdString();
    EXPECT_TRUE(WrittenText().contains(QStringLiteral("Company\tAcme")));
}

TEST_F(ReportRun, DueDurationSaysOverdueAndNothingForADoneTask)
{
    ASSERT_EQ(Run("ReportTable=Tasks\r\nReportSortColumn=Subject\r\nLayout=Vertical\r\nAfterEachRecord=Nothing\r\n"
                  "NumOfColumns=2\r\n[ReportsDefs_1_Column_1]\r\nDataField=Subject\r\nColumnTitle=Task\r\n"
                  "[ReportsDefs_1_Column_2]\r\nDataField=DueDuration\r\nColumnTitle=Due\r\n")
                  .ExitCode,
              0);
    // Sorted by subject, the order is Finished, Late, Soon. Finished was due the same day as Late
    // but is done, so its label stands with no value. Late, due at noon two days back, counts as 2
    // days.
    const QStringList lines = WrittenText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(lines, QStringList({QStringLiteral("Task\tFinished"), QStringLiteral("Due\t"), QStringLiteral("Task\tLate"),
                                  QStringLiteral("Due\tOverdue by 2 days."), QStringLiteral("Task\tSoon"),
                                  QStringLiteral("Due\tDue in 3 days.")}));
}

// The window's two date options. The probe formats with the program's
// default (English, United States) settings, whose long date names the day
// itself: with "Show Day of Week in Dates" the day is then written once.
TEST_F(ReportRun, DatesFollowTheWindowsOptionsWithTheDayNamedOnce)
{
    const QByteArray definition = "ReportTable=Tasks\r\nReportSortColumn=Subject\r\nLayout=Vertical\r\n"
                                  "AfterEachRecord=Nothing\r\nNumOfColumns=2\r\n[ReportsDefs_1_Column_1]\r\n"
                                  "DataField=Subject\r\nColumnTitle=Task\r\n[ReportsDefs_1_Column_2]\r\n"
                                  "DataField=DueDate\r\nColumnTitle=Due\r\n";
    const struct {
        const char* Dates;
        const char* Soon;  // the due date of "Soon", Saturday 19 December 2026
        int Days;          // how often the day is named
    } cases[] = {
        {"short", "Due\t12/19/2026", 0},
        {"short-day", "Due\tSat 12/19/2026", 1},
        {"long", "Due\tSaturday, December 19, 2026", 1},
        {"long-day", "Due\tSaturday, December 19, 2026", 1},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Run(definition, QString(), QString::fromLatin1(c.Dates)).ExitCode, 0) << c.Dates;
        const QStringList lines = WrittenText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The subject column comes before the due date, so the line after "Task Soon" holds its
        // date. The search matches whole lines.
        const qsizetype soon = lines.indexOf(QStringLiteral("Task\tSoon"));
        ASSERT_GE(soon, 0) << c.Dates;
        EXPECT_EQ(lines.value(soon + 1), QString::fromLatin1(c.Soon)) << c.Dates;
        // "Saturday" holds "Sat" once, so a day written twice, as in "Sat Saturday, December 19",
        // would count 2 and fail the long-day case.
        EXPECT_EQ(lines.value(soon + 1).count(QStringLiteral("Sat")), c.Days) << c.Dates;
    }
}

TEST_F(ReportRun, AFailingStatementIsShownAndRecordedWithNoItems)
{
    // SetUp has already made a complete database at this path. It is removed so that the second
    // one is written as a new file, this time without the Bookmarks table that a Zire report
    // reads.
    database.reset();
    QFile::remove(folder.Root() + QStringLiteral("/fixture.zt3"));
    database = std::make_unique<TReportDatabase>(folder.Root(), true);
    // NumOfItems starts at 5, so the 0 read back at the end shows that the failed run wrote its
    // own record over the old one.
    const TProbeResult result = Run("ReportTable=Zire\r\nReportSortColumn=Title\r\nNumOfItems=5\r\nNumOfColumns=1\r\n"
                                    "[ReportsDefs_1_Column_1]\r\nDataField=Title\r\n");
    // A failing statement is not a failure of the probe: it still exits with 0, and the error
    // shows in the document and the status.
    ASSERT_EQ(result.ExitCode, 0);
    const QStringList lines = WrittenText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Error in report: "))) << lines[0].toStdString();
    // The prefix is 17 characters long, so a size above 20 means that a real message follows it.
    EXPECT_GT(lines[0].size(), 20);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("SELECT `Title` as \"Title\""))) << lines[1].toStdString();
    // The status printed by the probe must be the document's error without that prefix of 17
    // characters.
    EXPECT_EQ(result.Lines().value(0), lines[0].mid(17));
    EXPECT_EQ(ReadWithConfigParser(folder.File(),
                                   QStringLiteral("r = c['ReportsDefs_1']\nprint(r['NumOfItems'], r['TimeTaken'])")),
              QStringLiteral("0 0"));
}

TEST_F(ReportRun, ASecondRunAsksNothingButAnEditedDocumentDoes)
{
    // A single line means the status alone, with no question before it.
    ASSERT_EQ(Run(kContactsNotes).Lines().size(), 1);
    // No definition is written, so this run meets the record and the saved document of the first
    // one and must still ask nothing.
    const TProbeResult again = Run(QByteArray());
    EXPECT_EQ(MeasuredTimeAsT(again.Lines()), QStringList(QStringLiteral("Reported 3 matching record(s) in T second(s).")));
    // The user edits the saved document a minute after the run.
    const QFileInfo saved(Saved());
    // Only the file times move, 60 seconds on, and the content stays as it was. The question
    // therefore has to come from the time of the file, not from a changed text.
    struct utimbuf times;
    times.actime = times.modtime = saved.lastModified().toSecsSinceEpoch() + 60;
    ASSERT_EQ(utime(Saved().toLocal8Bit().constData(), &times), 0);
    EXPECT_EQ(Run(QByteArray()).Lines().value(0),
              QStringLiteral("DIALOG: This will overwrite your customized report. Are you sure you want to continue?"));
}

TEST_F(ReportRun, ABookmarksReportShowsNoStoredPassword)
{
    ASSERT_EQ(Run("ReportTable=Zire\r\nReportSortColumn=Title\r\nNumOfColumns=2\r\n"
                  "[ReportsDefs_1_Column_1]\r\nDataField=Title\r\nColumnTitle=Site\r\n"
                  "[ReportsDefs_1_Column_2]\r\nDataField=Password\r\nColumnTitle=Password\r\n")
                  .ExitCode,
              0);
    const QString text = WrittenText();
    // The title must be there first: without it, the two absences checked next would also hold for
    // an empty report.
    EXPECT_TRUE(text.contains(QStringLiteral("Bank")));
    EXPECT_FALSE(text.contains(QStringLiteral("hunter2")));
    EXPECT_FALSE(text.contains(QStringLiteral("Password")));
    const RichDocument document = Written();
    // Two columns were defined and one is left, so the password column is gone as a whole, label
    // included, not just emptied.
    EXPECT_EQ(document.items[document.items.count() - 1].table->cols(), 1);
}

TEST_F(ReportRun, TheListFollowsTheSignedInUsersSectionRights)
{
    // Written directly rather than through Run, which makes settings for one report only. Listing
    // needs no column definitions.
    folder.Write("[ReportsConfig]\r\nNumOfReports=2\r\n[ReportsDefs_1]\r\nReportName=People\r\nReportTable=Contacts\r\n"
                 "[ReportsDefs_2]\r\nReportName=Chores\r\nReportTable=Tasks\r\n");
    const auto list = [&](int User) {
        return RunReportProbe({QStringLiteral("list"), folder.File(), QStringLiteral("--db"), database->File(),
                               QStringLiteral("--user"), QString::number(User)});
    };
    // The report keeps its number 2 although it is the only one listed, so the number still leads
    // to the right definition.
    EXPECT_EQ(list(database->TessId).Lines(), QStringList(QStringLiteral("2\tChores\tTasks\t")));
    EXPECT_EQ(list(database->BossId).Lines(), QStringList({QStringLiteral("1\tPeople\tContacts\t"), QStringLiteral("2\tChores\tTasks\t")}));
    // An id the fixture never creates: the probe must refuse it with exit code 2 rather than list
    // the reports.
    EXPECT_EQ(list(9999).ExitCode, 2);
}

TEST_F(ReportRun, QuestionsEndTheRunWithNothingRecorded)
{
    const TProbeResult none = Run("ReportTable=Contacts\r\nNumOfColumns=0\r\n");
    EXPECT_EQ(none.Lines().value(0), QStringLiteral("DIALOG: You must add at least one data column to the report. "
                                                    "Would you like to add a column now?"));
    // No ReportSortColumn is given, which brings up the question. ReportTitle differs from the
    // "Report One" that Run writes as the name, so "Mine" in the start text shows that the title
    // was used.
    const TProbeResult unsorted = Run("ReportTable=Contacts\r\nStartOfReportText=[Count] contacts of [ReportTitle]\r\n"
                                      "ReportTitle=Mine\r\nNumOfColumns=1\r\n[ReportsDefs_1_Column_1]\r\n"
                                      "DataField=FileAs\r\nColumnTitle=Name\r\n");
    EXPECT_TRUE(unsorted.Lines().value(0).startsWith(QStringLiteral("DIALOG: You havn't selected a Sort Column.")));
    // Continue (the probe's answer) runs it unsorted, the start text first.
    EXPECT_TRUE(WrittenText().startsWith(QStringLiteral("3 contacts of Mine\n")));
}

}  // namespace
